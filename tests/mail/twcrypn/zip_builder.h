// Builds zip archives byte by byte for tests, so that hostile archives (lying sizes, wrong
// checksums, link entries, odd names) can be made exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

struct TestZipEntry {
  std::string name;
  std::vector<BYTE> data;
  bool deflate = false;
  BYTE opsys = 3;                                  // Unix
  uint32_t externalAttributes = (0100644u << 16);  // a regular file
  std::optional<uint32_t> declaredSize;            // default: data.size()
  std::optional<uint32_t> declaredCrc;             // default: the data's CRC-32
  uint16_t method = 0xFFFF;                        // default: 0 or 8 from `deflate`
  uint16_t flags = 0;                              // general purpose bits (11: UTF-8 name)
};

std::vector<BYTE> BuildTestZip(const std::vector<TestZipEntry>& entries);

TestZipEntry FileEntry(const std::string& name, const std::string& text);
TestZipEntry FolderEntry(const std::string& name);
TestZipEntry LinkEntry(const std::string& name, const std::string& target);

void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes);
