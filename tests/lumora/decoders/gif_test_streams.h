// Small GIF files built in the tests, code by code, for the cases a fixture would hide.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

// Codes as (value, bits) pairs, packed least significant bit first.
inline std::vector<BYTE> PackCodes(const std::vector<std::pair<int, int>>& codes) {
  std::vector<BYTE> out;
  unsigned long long acc = 0;
  int held = 0;
  for (const auto& [code, bits] : codes) {
    acc |= static_cast<unsigned long long>(code) << held;
    held += bits;
    while (held >= 8) {
      out.push_back(static_cast<BYTE>(acc & 0xFF));
      acc >>= 8;
      held -= 8;
    }
  }
  if (held > 0) out.push_back(static_cast<BYTE>(acc & 0xFF));
  return out;
}

// Data split into sub-blocks of at most `size` bytes, with the block terminator.
inline std::vector<BYTE> SubBlocks(const std::vector<BYTE>& data, size_t size = 255) {
  std::vector<BYTE> out;
  for (size_t i = 0; i < data.size(); i += size) {
    size_t n = std::min(size, data.size() - i);
    out.push_back(static_cast<BYTE>(n));
    out.insert(out.end(), data.begin() + i, data.begin() + i + n);
  }
  out.push_back(0);
  return out;
}

inline void Append(std::vector<BYTE>& to, const std::vector<BYTE>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// Signature, screen descriptor and a global table of 2^bits grey entries (none for bits 0).
inline std::vector<BYTE> GifHead(int bits, const char* signature = "GIF89a") {
  std::vector<BYTE> out(signature, signature + 6);
  Append(out, {1, 0, 1, 0, static_cast<BYTE>(bits ? 0x80 | (bits - 1) : 0), 0, 0});
  for (int i = 0; i < (bits ? 1 << bits : 0); ++i) {
    BYTE grey = static_cast<BYTE>(i * 255 / ((1 << bits) - 1));
    Append(out, {grey, grey, grey});
  }
  return out;
}

// An image descriptor with the minimum code size behind it; `flags` is the packed byte.
inline std::vector<BYTE> Descriptor(int width, int height, int minCodeSize, BYTE flags = 0) {
  return {',',
          0,
          0,
          0,
          0,
          static_cast<BYTE>(width & 0xFF),
          static_cast<BYTE>(width >> 8),
          static_cast<BYTE>(height & 0xFF),
          static_cast<BYTE>(height >> 8),
          flags,
          static_cast<BYTE>(minCodeSize)};
}

// An image descriptor announcing a local colour table of `table` (red, green, blue entries, a
// power of two of them), the table and the minimum code size behind it.
inline std::vector<BYTE> LocalDescriptor(int width, int height, int minCodeSize,
                                         const std::vector<BYTE>& table, BYTE flags = 0) {
  int bits = 1;
  while ((3 << bits) < static_cast<int>(table.size())) ++bits;
  std::vector<BYTE> out = Descriptor(width, height, minCodeSize, flags | 0x80 | (bits - 1));
  out.pop_back();
  Append(out, table);
  out.push_back(static_cast<BYTE>(minCodeSize));
  return out;
}

// A file up to the block terminator: head, descriptor and the codes in sub-blocks. Without the
// trailer, the completing call is the last one however the file is split.
inline std::vector<BYTE> GifWithCodes(int tableBits, int width, int height, int minCodeSize,
                                      const std::vector<std::pair<int, int>>& codes) {
  std::vector<BYTE> out = GifHead(tableBits);
  Append(out, Descriptor(width, height, minCodeSize));
  Append(out, SubBlocks(PackCodes(codes)));
  return out;
}
