/*
 * Assembles a zip archive in memory from a list of entries. One pass over the entries writes the
 * local headers and data to the output and, in parallel, the central directory records to a second
 * buffer, which is appended at the end with its closing record. Declared sizes and checksums are
 * written as given, even when they contradict the data. The small entry makers only fill in the
 * structure that the builder reads.
 */
#include "tests/mail/twcrypn/zip_builder.h"

#include <zlib.h>

#include <fstream>

namespace {

void Put16(std::vector<BYTE>& out, uint32_t value) {
  out.push_back(static_cast<BYTE>(value));
  out.push_back(static_cast<BYTE>(value >> 8));
}

void Put32(std::vector<BYTE>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Negative window bits (-15) give a bare deflate stream without zlib header or checksum, as zip
// entries need. The buffer is sized by deflateBound, so a single Z_FINISH call can complete the
// stream.
std::vector<BYTE> RawDeflate(const std::vector<BYTE>& data) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::vector<BYTE> out(deflateBound(&stream, data.size()) + 16);
  stream.next_in = const_cast<BYTE*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

std::vector<BYTE> BuildTestZip(const std::vector<TestZipEntry>& entries) {
  std::vector<BYTE> out;
  std::vector<BYTE> central;
  for (const TestZipEntry& entry : entries) {
    std::vector<BYTE> stored = entry.deflate ? RawDeflate(entry.data) : entry.data;
    uint16_t method = entry.method != 0xFFFF ? entry.method : (entry.deflate ? 8 : 0);
    uint32_t crc = entry.declaredCrc.value_or(
        static_cast<uint32_t>(crc32(0, entry.data.data(), static_cast<uInt>(entry.data.size()))));
    uint32_t size = entry.declaredSize.value_or(static_cast<uint32_t>(entry.data.size()));
    // Taken before the local header is appended, because the central record must point at that
    // header's first byte.
    uint32_t offset = static_cast<uint32_t>(out.size());
    auto common = [&](std::vector<BYTE>& to) {
      Put16(to, 0);  // flags
      Put16(to, method);
      Put16(to, 0);     // time
      Put16(to, 0x21);  // date 1980-01-01
      Put32(to, crc);
      Put32(to, static_cast<uint32_t>(stored.size()));
      Put32(to, size);
      Put16(to, static_cast<uint32_t>(entry.name.size()));
      Put16(to, 0);  // extra length
    };
    Put32(out, 0x04034b50);
    Put16(out, 20);
    common(out);
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    out.insert(out.end(), stored.begin(), stored.end());

    Put32(central, 0x02014b50);
    // The high byte names the host system and the low byte the format version: opsys 3 gives
    // 0x0314.
    Put16(central, static_cast<uint32_t>(entry.opsys) << 8 | 20);
    Put16(central, 20);
    common(central);
    Put16(central, 0);  // comment length
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, entry.externalAttributes);
    Put32(central, offset);
    central.insert(central.end(), entry.name.begin(), entry.name.end());
  }
  // Must be read before the central directory is appended, or it would point past it.
  uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, 0);
  return out;
}

TestZipEntry FileEntry(const std::string& name, const std::string& text) {
  TestZipEntry entry;
  entry.name = name;
  entry.data.assign(text.begin(), text.end());
  return entry;
}

TestZipEntry FolderEntry(const std::string& name) {
  TestZipEntry entry;
  entry.name = name;
  // The upper 16 bits hold the Unix mode (folder, 0755) and 0x10 is the DOS folder attribute.
  entry.externalAttributes = (040755u << 16) | 0x10;
  return entry;
}

TestZipEntry LinkEntry(const std::string& name, const std::string& target) {
  TestZipEntry entry = FileEntry(name, target);
  // A link entry stores its target path as the entry's data; only the mode marks it as a link.
  entry.externalAttributes = 0120777u << 16;
  return entry;
}

void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}
