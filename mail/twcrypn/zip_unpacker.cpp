/*
 * Finds the first regular file in a zip archive and extracts it through a partial file. The calls
 * go in order: Open, then FindInnerFile, which records the entry's name, sizes, CRC and methods,
 * then ExtractTo, which relies on those fields. Data is read through libzip, or as raw bytes that
 * are decrypted and inflated here when an AES entry declares a zero CRC. Both routes feed one
 * COutputSink, which limits and sums the output. The partial file is committed only after the size
 * and the CRC or authentication code have been checked.
 */
#include "mail/twcrypn/zip_unpacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "mail/include/twmpm.h"
#include "mail/twcrypn/entry_name.h"
#include "mail/twcrypn/safe_file_writer.h"
#include "mail/twcrypn/twcrypn_errors.h"
#include "mail/twcrypn/winzip_aes_reader.h"

namespace {

constexpr size_t kChunkSize = 64 * 1024;
constexpr zip_uint32_t kDosDirectory = 0x10;

bool StartsWithLocalHeader(int fd) {
  unsigned char magic[4] = {};
  // pread leaves the file offset alone, which the descriptor shares with the FILE given to libzip.
  // A file shorter than four bytes gives a short count and so false.
  return pread(fd, magic, sizeof magic, 0) == 4 && std::memcmp(magic, "PK\3\4", 4) == 0;
}

bool IsFolderName(const char* name) {
  size_t length = std::strlen(name);
  // The empty test comes first, since length - 1 would wrap for an empty name. Nameless entries
  // are thus skipped like folders.
  return length == 0 || name[length - 1] == '/' || name[length - 1] == '\\';
}

// Only regular files are written: an entry made on Unix says its type in the high half of its
// external attributes; every maker sets the DOS folder bit in the low byte for folders.
bool IsRegularFileEntry(zip_t* archive, zip_uint64_t index, const char* name) {
  if (IsFolderName(name)) return false;
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  // An entry whose attributes cannot be read is skipped rather than guessed to be a file.
  if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) return false;
  if (attributes & kDosDirectory) return false;
  if (opsys == ZIP_OPSYS_UNIX) {
    zip_uint32_t mode = attributes >> 16;
    // 0x81A40000 gives mode 0x81A4, a regular file; 0xA1FF0000 gives 0xA1FF, a symbolic link,
    // which is skipped. A mode of 0 means the maker stored none, and the entry is accepted.
    if (mode != 0 && !S_ISREG(mode)) return false;
  }
  return true;
}

}  // namespace

CZipUnpacker::~CZipUnpacker() {
  // Discarding closes without writing and also frees the source and its FILE.
  if (m_pArchive) zip_discard(m_pArchive);
}

int CZipUnpacker::MapOpenError(int zipError, int fd) const {
  switch (zipError) {
    case ZIP_ER_NOZIP:
      // A file that starts like an archive but has no directory at its end was cut short.
      return StartsWithLocalHeader(fd) ? TWCRYPN_ERR_DAMAGED : TWCRYPN_ERR_NOT_ARCHIVE;
    case ZIP_ER_MEMORY:
      return TWCRYPN_ERR_NO_MEMORY;
    case ZIP_ER_OPEN:
    case ZIP_ER_NOENT:
      return TWCRYPN_ERR_CANNOT_OPEN;
    default:
      return TWCRYPN_ERR_DAMAGED;
  }
}

int CZipUnpacker::MapReadError(int zipError) const {
  // Traditional encryption checks one byte of the password, so a wrong one can pass and show up
  // later as a bad CRC or broken data. Those cases get the code that names both causes.
  bool traditional = m_nEncryption == ZIP_EM_TRAD_PKWARE;
  switch (zipError) {
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_NOPASSWD:
      return TWCRYPN_ERR_WRONG_PASSWORD;
    case ZIP_ER_ENCRNOTSUPP:
      return TWCRYPN_ERR_UNSUPPORTED_ENCRYPTION;
    case ZIP_ER_COMPNOTSUPP:
      return TWCRYPN_ERR_UNSUPPORTED_COMPRESSION;
    case ZIP_ER_MEMORY:
      return TWCRYPN_ERR_NO_MEMORY;
    case ZIP_ER_CRC:
      return traditional ? TWCRYPN_ERR_PASSWORD_OR_DAMAGED : TWCRYPN_ERR_CHECKSUM;
    // The file could not be read or ended early, which says nothing about the password, so these
    // stay apart from the default.
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_EOF:
      return TWCRYPN_ERR_READ_FAILED;
    default:
      return traditional ? TWCRYPN_ERR_PASSWORD_OR_DAMAGED : TWCRYPN_ERR_DAMAGED;
  }
}

int CZipUnpacker::Open(const char* archivePath) {
  if (!archivePath || !archivePath[0]) return TWCRYPN_ERR_BAD_CALL;
  // O_NONBLOCK so that a FIFO given as the archive cannot hang the opener.
  int fd = open(archivePath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return TWCRYPN_ERR_CANNOT_OPEN;
  struct stat info {};
  // libzip takes an empty file for an empty archive; for an attachment it is no archive at all.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
    close(fd);
    return TWCRYPN_ERR_NOT_ARCHIVE;
  }
  // Now known to be a regular file, so reads may go back to blocking mode.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // A second descriptor for the same open file, since `fd` is about to belong to the FILE and then
  // to libzip. If dup fails, pread on -1 fails too and MapOpenError answers that the file is no
  // archive.
  int probeFd = dup(fd);
  FILE* file = fdopen(fd, "rb");
  if (!file) {
    close(fd);
    if (probeFd >= 0) close(probeFd);
    return TWCRYPN_ERR_NO_MEMORY;
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
  if (!source) {
    // Closes `fd` as well, which the FILE owns by now.
    fclose(file);
    if (probeFd >= 0) close(probeFd);
    zip_error_fini(&error);
    return TWCRYPN_ERR_NO_MEMORY;
  }
  // Not ZIP_CHECKCONS: it refuses Info-ZIP's streamed archives (data descriptors) in this libzip;
  // each entry's bytes are checked while they are read instead.
  m_pArchive = zip_open_from_source(source, ZIP_RDONLY, &error);
  int result = TWMPM_RESULT_SUCCESS;
  if (!m_pArchive) {
    // Must run before the error is finished and probeFd closed, as it uses both.
    result = MapOpenError(zip_error_code_zip(&error), probeFd);
    // libzip takes the source over only when the open succeeds.
    zip_source_free(source);
  }
  zip_error_fini(&error);
  if (probeFd >= 0) close(probeFd);
  return result;
}

int CZipUnpacker::FindInnerFile(uint64_t maxSize) {
  if (!m_pArchive) return TWCRYPN_ERR_BAD_CALL;
  zip_int64_t count = zip_get_num_entries(m_pArchive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_uint64_t index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Ends the whole search: an entry that cannot be described makes the archive count as damaged.
    if (zip_stat_index(m_pArchive, index, 0, &stat) != 0) return TWCRYPN_ERR_DAMAGED;
    const char* name = (stat.valid & ZIP_STAT_NAME) && stat.name ? stat.name : "";
    // Folders, links and devices are passed over. The first entry that gets beyond this line
    // decides the result, even when it turns out to be unsupported and a later one would not be.
    if (!IsRegularFileEntry(m_pArchive, index, name)) continue;

    m_nIndex = index;
    m_strInnerName = CleanEntryName(name);
    // A missing size counts as 0, so the sink will refuse the first byte such an entry yields.
    m_nDeclaredSize = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    m_bHasCrc = (stat.valid & ZIP_STAT_CRC) != 0;
    m_nDeclaredCrc = stat.crc;
    // Set before the UsesOwnAes call below, which depends on it and on the two CRC fields.
    m_nEncryption =
        (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) ? stat.encryption_method : ZIP_EM_NONE;
    if (m_nEncryption != ZIP_EM_NONE && !zip_encryption_method_supported(m_nEncryption, 0)) {
      return TWCRYPN_ERR_UNSUPPORTED_ENCRYPTION;
    }
    m_nCompressedSize = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
    m_nMethod = (stat.valid & ZIP_STAT_COMP_METHOD) ? stat.comp_method : ZIP_CM_STORE;
    if (!zip_compression_method_supported(m_nMethod, 0)) return TWCRYPN_ERR_UNSUPPORTED_COMPRESSION;
    // libzip may know more methods, but CopyWinZipAes unpacks the data itself and handles just
    // these two.
    if (UsesOwnAes() && m_nMethod != ZIP_CM_STORE && m_nMethod != ZIP_CM_DEFLATE) {
      return TWCRYPN_ERR_UNSUPPORTED_COMPRESSION;
    }
    // A check of the declared size alone; COutputSink holds the real data to that figure during
    // extraction.
    if (m_nDeclaredSize > maxSize) return TWCRYPN_ERR_TOO_LARGE;
    return TWMPM_RESULT_SUCCESS;
  }
  return TWCRYPN_ERR_NO_FILE;
}

// Where unpacked bytes go: checked against the declared size before they are written, and
// summed into a CRC-32.
class COutputSink {
 public:
  COutputSink(CSafeFileWriter& writer, zip_uint64_t declaredSize)
      : m_writer(writer), m_nDeclared(declaredSize) {}
  int Put(const void* data, size_t size) {
    // Checked before writing: a bomb never puts more than its declared size on disk.
    if (size > m_nDeclared - m_nTotal) return TWCRYPN_ERR_SIZE_MISMATCH;
    // Reached only when `size` fits in what is left, so m_nTotal never exceeds m_nDeclared and the
    // subtraction above cannot wrap. With 100 declared and 60 written, 40 more bytes pass and 41
    // are refused.
    m_nTotal += size;
    // The cast to uInt loses nothing, because callers pass at most one chunk of 64 KiB.
    m_crc = crc32(m_crc, static_cast<const Bytef*>(data), static_cast<uInt>(size));
    return m_writer.Write(data, size) ? int{TWMPM_RESULT_SUCCESS} : int{TWCRYPN_ERR_CANNOT_WRITE};
  }
  zip_uint64_t Total() const { return m_nTotal; }
  uint32_t Crc() const { return static_cast<uint32_t>(m_crc); }

 private:
  CSafeFileWriter& m_writer;
  zip_uint64_t m_nDeclared;
  zip_uint64_t m_nTotal = 0;
  // Called with a null buffer, crc32 returns the starting value for a new sum.
  uLong m_crc = crc32(0L, Z_NULL, 0);
};

namespace {

// Answers 0 for anything but WinZip AES, which UsesOwnAes takes as a no.
int AesKeyBits(zip_uint16_t method) {
  switch (method) {
    case ZIP_EM_AES_128:
      return 128;
    case ZIP_EM_AES_192:
      return 192;
    case ZIP_EM_AES_256:
      return 256;
    default:
      return 0;
  }
}

// Reads exactly `size` bytes unless the entry ends first; answers the count or -1.
zip_int64_t ReadFully(zip_file_t* entry, uint8_t* data, zip_uint64_t size) {
  zip_uint64_t done = 0;
  while (done < size) {
    // One zip_fread may return less than asked for, so the loop goes on until the amount is
    // complete or the entry ends.
    zip_int64_t got = zip_fread(entry, data + done, size - done);
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<zip_uint64_t>(got);
  }
  return static_cast<zip_int64_t>(done);
}

}  // namespace

bool CZipUnpacker::UsesOwnAes() const {
  // AE-2 entries store a zero CRC, which this libzip checks anyway; those are decrypted here.
  return AesKeyBits(m_nEncryption) != 0 && m_bHasCrc && m_nDeclaredCrc == 0;
}

int CZipUnpacker::CopyThroughLibzip(zip_file_t* entry, COutputSink& sink, char* chunk) {
  for (;;) {
    zip_int64_t got = zip_fread(entry, chunk, kChunkSize);
    // The error is kept in the entry, so it must be read before ExtractTo closes it.
    if (got < 0) return MapReadError(zip_error_code_zip(zip_file_get_error(entry)));
    // libzip makes its own checks by the time it reports the end; ExtractTo still compares size
    // and CRC afterwards.
    if (got == 0) return TWMPM_RESULT_SUCCESS;
    int status = sink.Put(chunk, static_cast<size_t>(got));
    if (status != TWMPM_RESULT_SUCCESS) return status;
  }
}

// The stored bytes are salt, verifier, ciphertext and authentication code, read strictly in that
// order. Each ciphertext chunk is authenticated and decrypted in place, then inflated if need be
// and passed to the sink. The code at the end can be checked only once everything has been
// written, so the caller must not commit before this returns success.
int CZipUnpacker::CopyWinZipAes(zip_file_t* raw, const char* password, COutputSink& sink,
                                char* chunk) {
  int keyBits = AesKeyBits(m_nEncryption);
  size_t saltSize = CWinZipAesDecryptor::SaltSize(keyBits);
  // For AES-256 this is 16 + 2 + 10 = 28 bytes, for AES-128 it is 8 + 2 + 10 = 20.
  size_t overhead = saltSize + CWinZipAesDecryptor::kVerifierSize + CWinZipAesDecryptor::kMacSize;
  // Also keeps the subtraction that sets `left` from wrapping to a huge value.
  if (m_nCompressedSize < overhead) return TWCRYPN_ERR_DAMAGED;
  // Room for the longest salt, 16 bytes, and the verifier.
  uint8_t header[16 + CWinZipAesDecryptor::kVerifierSize];
  zip_uint64_t headerSize = saltSize + CWinZipAesDecryptor::kVerifierSize;
  if (ReadFully(raw, header, headerSize) != static_cast<zip_int64_t>(headerSize)) {
    return TWCRYPN_ERR_DAMAGED;
  }
  CWinZipAesDecryptor decryptor;
  switch (decryptor.Begin(password, keyBits, header, header + saltSize)) {
    case CWinZipAesDecryptor::kOk:
      break;
    case CWinZipAesDecryptor::kWrongPassword:
      return TWCRYPN_ERR_WRONG_PASSWORD;
    default:
      return TWCRYPN_ERR_NO_MEMORY;
  }

  bool deflated = m_nMethod == ZIP_CM_DEFLATE;
  z_stream inflater{};
  // Negative window bits select raw deflate, since zip entries carry no zlib header or trailer.
  if (deflated && inflateInit2(&inflater, -MAX_WBITS) != Z_OK) return TWCRYPN_ERR_NO_MEMORY;
  std::unique_ptr<char[]> plain(deflated ? new (std::nothrow) char[kChunkSize] : nullptr);
  // A failed allocation is kept in `status` instead of returned, so that the inflateEnd below
  // still runs.
  int status = deflated && !plain ? int{TWCRYPN_ERR_NO_MEMORY} : int{TWMPM_RESULT_SUCCESS};
  // Stored data has no end mark of its own, so it counts as ended from the start and passes the
  // check after the loop.
  bool streamEnded = !deflated;
  // Ciphertext only: an AES-256 entry of 100,028 stored bytes has 100,000 left, read as 65,536 and
  // then 34,464.
  zip_uint64_t left = m_nCompressedSize - overhead;
  while (status == TWMPM_RESULT_SUCCESS && left > 0) {
    zip_uint64_t want = left < kChunkSize ? left : kChunkSize;
    zip_int64_t got = ReadFully(raw, reinterpret_cast<uint8_t*>(chunk), want);
    // A short count means the entry ended before its declared compressed size; a negative one
    // carries libzip's own error.
    if (got != static_cast<zip_int64_t>(want)) {
      status = got < 0 ? MapReadError(zip_error_code_zip(zip_file_get_error(raw)))
                       : int{TWCRYPN_ERR_DAMAGED};
      break;
    }
    left -= want;
    if (!decryptor.Decrypt(reinterpret_cast<uint8_t*>(chunk), want)) {
      status = TWCRYPN_ERR_NO_MEMORY;
      break;
    }
    if (!deflated) {
      status = sink.Put(chunk, want);
      continue;
    }
    // The loop goes on instead of stopping, because these bytes are still covered by the
    // authentication code and must be read to reach it.
    if (streamEnded) continue;  // bytes after the end of the deflate stream are not data
    inflater.next_in = reinterpret_cast<Bytef*>(chunk);
    inflater.avail_in = static_cast<uInt>(want);
    // Output may be pending while the buffer comes back full (the zlib usage pattern).
    do {
      inflater.next_out = reinterpret_cast<Bytef*>(plain.get());
      inflater.avail_out = static_cast<uInt>(kChunkSize);
      int z = inflate(&inflater, Z_NO_FLUSH);
      // Z_BUF_ERROR is no failure here: when the last pass filled the buffer exactly, the next may
      // find nothing to do. It then produces 0 bytes and the loop ends.
      if (z != Z_OK && z != Z_STREAM_END && z != Z_BUF_ERROR) {
        status = TWCRYPN_ERR_DAMAGED;
        break;
      }
      size_t produced = kChunkSize - inflater.avail_out;
      if (produced > 0) status = sink.Put(plain.get(), produced);
      // The final call may bring output together with the end mark, so its bytes are passed on
      // before the flag is set.
      if (z == Z_STREAM_END) streamEnded = true;
    } while (status == TWMPM_RESULT_SUCCESS && !streamEnded && inflater.avail_out == 0);
  }
  if (deflated) inflateEnd(&inflater);
  if (status != TWMPM_RESULT_SUCCESS) return status;
  // All ciphertext is used up but the deflate stream never finished, so the data is incomplete.
  if (!streamEnded) return TWCRYPN_ERR_DAMAGED;
  uint8_t mac[CWinZipAesDecryptor::kMacSize];
  if (ReadFully(raw, mac, sizeof mac) != static_cast<zip_int64_t>(sizeof mac)) {
    return TWCRYPN_ERR_DAMAGED;
  }
  // The authentication code covers the stored bytes: a mismatch is damage (or tampering).
  return decryptor.Finish(mac) ? int{TWMPM_RESULT_SUCCESS} : int{TWCRYPN_ERR_CHECKSUM};
}

// Every failure after the writer is made ends in Abandon, so the destination is either replaced by
// a fully checked file or left as it was.
int CZipUnpacker::ExtractTo(const std::string& destination, const char* password, uint64_t maxSize,
                            unsigned mode, bool bApplyUmask) {
  if (!m_pArchive || m_strInnerName.empty()) return TWCRYPN_ERR_BAD_CALL;
  // Repeats the test of FindInnerFile because the limit is passed in again and may be a different
  // one.
  if (m_nDeclaredSize > maxSize) return TWCRYPN_ERR_TOO_LARGE;
  bool ownAes = UsesOwnAes();
  // ZIP_FL_ENCRYPTED delivers the stored bytes as they lie, with salt and code, for CopyWinZipAes.
  // In the other case libzip decrypts and decompresses, and the password is passed only for an
  // encrypted entry.
  zip_file_t* entry = ownAes ? zip_fopen_index(m_pArchive, m_nIndex, ZIP_FL_ENCRYPTED)
                             : zip_fopen_index_encrypted(m_pArchive, m_nIndex, 0,
                                                         IsEncrypted() ? password : nullptr);
  if (!entry) return MapReadError(zip_error_code_zip(zip_get_error(m_pArchive)));

  std::unique_ptr<char[]> chunk(new (std::nothrow) char[kChunkSize]);
  CSafeFileWriter writer;
  // The sink keeps a reference to the writer, so the writer is declared first and destroyed last.
  COutputSink sink(writer, m_nDeclaredSize);
  int result = TWMPM_RESULT_SUCCESS;
  if (!chunk) {
    result = TWCRYPN_ERR_NO_MEMORY;
  } else if (!writer.Begin(destination, mode, bApplyUmask)) {
    result = TWCRYPN_ERR_CANNOT_WRITE;
  } else if (!writer.HasRoomFor(m_nDeclaredSize)) {
    // Refused before a byte is written: a file that cannot fit would only fill the disk.
    result = TWCRYPN_ERR_NO_SPACE;
  } else if (ownAes) {
    result = CopyWinZipAes(entry, password, sink, chunk.get());
  } else {
    result = CopyThroughLibzip(entry, sink, chunk.get());
  }
  zip_fclose(entry);
  // The sink stops an excess; this catches a shortfall, such as 900 bytes from an entry that
  // declares 1000.
  if (result == TWMPM_RESULT_SUCCESS && sink.Total() != m_nDeclaredSize) {
    result = TWCRYPN_ERR_DAMAGED;
  }
  // Entries decrypted here declare a CRC of 0, which would not match ordinary data; the
  // authentication code has been checked in its place.
  bool checkCrc = m_bHasCrc && !ownAes;
  if (result == TWMPM_RESULT_SUCCESS && checkCrc && sink.Crc() != m_nDeclaredCrc) {
    // The same distinction as in MapReadError, for a mismatch found here and not by libzip.
    result = m_nEncryption == ZIP_EM_TRAD_PKWARE ? TWCRYPN_ERR_PASSWORD_OR_DAMAGED
                                                 : TWCRYPN_ERR_CHECKSUM;
  }
  // The last step, because the rename replaces the destination and cannot be undone here.
  if (result == TWMPM_RESULT_SUCCESS && !writer.Commit()) result = TWCRYPN_ERR_CANNOT_WRITE;
  if (result != TWMPM_RESULT_SUCCESS) writer.Abandon();
  return result;
}
