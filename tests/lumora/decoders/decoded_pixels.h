// Turns a recorded decode into plain 8-bit red, green, blue, top row first, the form ImageMagick's
// "rgb:" output has, and reads the reference lists the fixture scripts write.
#pragma once

#include <zlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/decoder_harness.h"

// Indices past the colour table come out as an impossible colour so that they never pass.
inline std::vector<BYTE> DecodedRgb(const DecoderRun& run) {
  std::vector<BYTE> rgb;
  if (run.width <= 0 || run.height <= 0) return rgb;
  rgb.reserve(static_cast<size_t>(run.width) * run.height * 3);
  int entries = run.palette.empty() ? 0 : run.palette[0] + 1;
  for (int y = 0; y < run.height; ++y) {
    for (int x = 0; x < run.width; ++x) {
      if (run.bitsPerPixel == 24) {
        const BYTE* p = &run.picture[(static_cast<size_t>(y) * run.width + x) * 3];
        rgb.insert(rgb.end(), {p[2], p[1], p[0]});
      } else if (run.bitsPerPixel == 8) {
        int index = run.picture[static_cast<size_t>(y) * run.width + x];
        if (index >= entries) {
          rgb.insert(rgb.end(), {1, 2, 3});
          continue;
        }
        const BYTE* p = &run.palette[1 + 3 * index];
        rgb.insert(rgb.end(), {p[2], p[1], p[0]});
      } else {
        int stride = (run.width + 7) / 8;
        bool set = run.picture[static_cast<size_t>(y) * stride + x / 8] >> (x % 8) & 1;
        BYTE level = set ? 0 : 255;
        rgb.insert(rgb.end(), {level, level, level});
      }
    }
  }
  return rgb;
}

inline unsigned long Crc32(const std::vector<BYTE>& bytes) {
  return crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size()));
}

struct ReferenceEntry {
  std::string name;
  int width = 0, height = 0;
  unsigned long crc = 0;
};

// Lines of "NAME WIDTH HEIGHT CRC32-HEX".
inline std::vector<ReferenceEntry> ReadReferences(const std::string& path) {
  std::vector<ReferenceEntry> entries;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    ReferenceEntry entry;
    std::string crc;
    if (fields >> entry.name >> entry.width >> entry.height >> crc) {
      entry.crc = std::stoul(crc, nullptr, 16);
      entries.push_back(entry);
    }
  }
  return entries;
}
