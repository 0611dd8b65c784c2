// Turns a recorded decode into plain 8-bit red, green, blue, top row first, the form ImageMagick's
// "rgb:" output has, and reads the reference lists the fixture scripts write.
#pragma once

#include <gtest/gtest.h>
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

// Red, green, blue, alpha with alpha below one half shown as 0, 0, 0, 0 and the rest opaque: what
// the display image's mask makes of it.
inline std::vector<BYTE> TwoLevelAlpha(std::vector<BYTE> rgba) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    if (rgba[i + 3] < 128) {
      rgba[i] = rgba[i + 1] = rgba[i + 2] = rgba[i + 3] = 0;
    } else {
      rgba[i + 3] = 255;
    }
  }
  return rgba;
}

// The decoded picture as two-level red, green, blue, alpha: 32-bit rows by their alpha, index rows
// by the transparent index, everything else opaque.
inline std::vector<BYTE> DecodedRgba(const DecoderRun& run, int transparentIndex) {
  std::vector<BYTE> rgba;
  if (run.bitsPerPixel == 32) {
    for (size_t i = 0; i + 3 < run.picture.size(); i += 4) {
      const BYTE* p = &run.picture[i];
      rgba.insert(rgba.end(), {p[2], p[1], p[0], p[3]});
    }
    return TwoLevelAlpha(rgba);
  }
  std::vector<BYTE> rgb = DecodedRgb(run);
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    if (run.bitsPerPixel == 8 && run.picture[i / 3] == transparentIndex) {
      rgba.resize(rgba.size() - 4);
      rgba.insert(rgba.end(), 4, 0);
    }
  }
  return rgba;
}

// The trace's header line for a decoder's description.
inline std::string HeaderLine(int width, int height, int bitsPerPixel, int stride, int transparent,
                              int entries) {
  return "header width=" + std::to_string(width) + " height=" + std::to_string(height) +
         " bpp=" + std::to_string(bitsPerPixel) + " stride=" + std::to_string(stride) +
         " transparent=" + std::to_string(transparent) + " palette=" + std::to_string(entries);
}

// The decoder names `reason` for its refusal, or (null) names none.
inline void ExpectFailureReason(const CTWImageDecoder& decoder, const char* reason) {
  if (reason) {
    ASSERT_NE(decoder.GetFailureReason(), nullptr);
    EXPECT_STREQ(decoder.GetFailureReason(), reason);
  } else {
    EXPECT_EQ(decoder.GetFailureReason(), nullptr);
  }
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
