// Each vector path of sample reconstruction the processor has (SSE2, AVX2) against the plain
// loops it must match byte for byte, on random and extreme inputs. The tool's traces and pictures
// are compared with TARNWICK_SCALAR=1 as well (simd_scalar_match_test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "lumora/decoders/jpeg_idct.h"
#include "lumora/decoders/jpeg_reconstruction.h"
#include "lumora/decoders/jpeg_simd_avx512.h"
#include "lumora/framework/simd_level.h"

namespace {

struct BlockCase {
  const char* name;
  int magnitude;              // coefficients drawn from -magnitude..magnitude
  int density;                // percent of AC positions set
  int rows = 8, columns = 8;  // only coefficients of rows and columns below these are set
};

// Shapes with rows or columns 4 to 7 all zero, as most chroma blocks have them.
const BlockCase kBlockCases[] = {
    {"photograph-like", 200, 20},
    {"every coefficient", 1023, 100},
    {"beyond the 16-bit range", 1 << 20, 50},
    {"near the 32-bit ends", 2147483647, 30},
    {"top four rows", 300, 60, 4, 8},
    {"left four columns", 300, 60, 8, 4},
    {"top left four by four", 1023, 70, 4, 4},
    {"first row", 500, 80, 1, 8},
    {"first column, extreme", 2147483647, 80, 8, 1},
};

TEST(JpegSimdPaths, InverseDCTMatchesThePlainLoops) {
  std::mt19937 random(19);
  for (const BlockCase& c : kBlockCases) {
    SCOPED_TRACE(c.name);
    std::uniform_int_distribution<int> value(-c.magnitude, c.magnitude), percent(0, 99),
        quant(1, 255);
    for (int round = 0; round < 2000; ++round) {
      WORD table[64];
      for (WORD& q : table) q = static_cast<WORD>(quant(random));
      float scaled[64];
      JpegScaleQuantTable(table, scaled);
      alignas(16) int block[64], plain[64];
      for (int i = 0; i < 64; ++i)
        block[i] = (i == 0 || (i / 8 < c.rows && i % 8 < c.columns && percent(random) < c.density))
                       ? value(random)
                       : 0;
      std::memcpy(plain, block, sizeof block);
      BYTE plainSamples[64];
      JpegInverseDCTScalar(plain, scaled, plainSamples, 8);
      for (int level = kTWSimdSse2; level <= TWGetSimdLevel(); ++level) {
        alignas(16) int wide[64];
        std::memcpy(wide, block, sizeof block);
        BYTE wideSamples[64];
        JpegInverseDCTAt(level, wide, scaled, wideSamples, 8);
        ASSERT_EQ(0, std::memcmp(wideSamples, plainSamples, 64))
            << "round " << round << " level " << level;
        ASSERT_TRUE(std::all_of(wide, wide + 64, [](int x) { return x == 0; }));
      }
    }
  }
}

// A block of DC alone gives every sample (trunc(DC * q) >> 3) + 128, clamped; swept across each
// edge the narrowing meets: the clamps at 0 and 255, the 16-bit lanes' saturation (+-8 * 32768)
// and the 32-bit conversion's ends. Each path writes into a row of a wider buffer, whose other
// bytes must stay as they were; the DC-only transform must give the same bytes.
TEST(JpegSimdPaths, InverseDCTOfDcAloneAtEveryNarrowingEdge) {
  const int kStride = 24;
  const long long kEdges[] = {-1024, 1024, -262144, 262144, 2147483647LL, -2147483648LL};
  for (int quant : {1, 3, 65535}) {
    WORD table[64];
    std::fill(table, table + 64, 1);
    table[0] = static_cast<WORD>(quant);
    float scaled[64];
    JpegScaleQuantTable(table, scaled);
    for (long long edge : kEdges) {
      for (int offset = -20; offset <= 20; ++offset) {
        const long long product = edge + offset;
        const int dc =
            static_cast<int>(std::clamp<long long>(product / quant, INT32_MIN, INT32_MAX));
        SCOPED_TRACE(testing::Message() << "dc " << dc << " quant " << quant);
        alignas(16) int plain[64] = {dc};
        BYTE plainSamples[64];
        JpegInverseDCTScalar(plain, scaled, plainSamples, 8);
        alignas(16) int dcOnly[64] = {dc};
        BYTE dcSamples[64];
        JpegInverseDCTDcOnly(dcOnly, scaled, dcSamples, 8);
        ASSERT_EQ(0, std::memcmp(dcSamples, plainSamples, 64));
        for (int level = kTWSimdSse2; level <= TWGetSimdLevel(); ++level) {
          alignas(16) int wide[64] = {dc};
          std::vector<BYTE> buffer(8 * kStride, 0xA5);
          JpegInverseDCTAt(level, wide, scaled, buffer.data() + 8, kStride);
          for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < kStride; ++c) {
              const int inside = c - 8;
              const BYTE expected = inside >= 0 && inside < 8 ? plainSamples[8 * r + inside] : 0xA5;
              ASSERT_EQ(expected, buffer[kStride * r + c])
                  << "level " << level << " row " << r << " byte " << c;
            }
          }
        }
      }
    }
  }
}

// With a chroma shift of 1 each chroma sample covers two pixels; the chroma rows then hold only
// the samples the pixels read, so that a read past them shows under the address sanitizer. The
// lengths reach past two steps of the widest path (64 pixels), so every tail length is met after
// whole steps too.
TEST(JpegSimdPaths, ColourConversionMatchesThePlainLoopsAtEveryLength) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int shift = 0; shift <= 1; ++shift) {
    for (int count = 1; count <= 140; ++count) {
      SCOPED_TRACE(testing::Message() << "shift " << shift << " count " << count);
      const int chroma = (count + shift) >> shift;
      std::vector<BYTE> y(count), cb(chroma), cr(chroma);
      for (BYTE& v : y) v = static_cast<BYTE>(byte(random));
      for (int i = 0; i < chroma; ++i) {
        cb[i] = static_cast<BYTE>(byte(random));
        cr[i] = static_cast<BYTE>(byte(random));
      }
      // One byte past the row on each side shows any write outside it.
      std::vector<BYTE> plain(3 * count + 2, 0xA5);
      if (shift == 0) {
        JpegConvertYCbCr(y.data(), cb.data(), cr.data(), plain.data() + 1, count);
      } else {
        JpegConvertYCbCr<1>(y.data(), cb.data(), cr.data(), plain.data() + 1, count);
      }
      for (int level = kTWSimdSse2; level <= JpegWidestSimdLevel(); ++level) {
        std::vector<BYTE> wide(3 * count + 2, 0xA5);
        JpegConvertYCbCrRowAt(level, y.data(), cb.data(), cr.data(), wide.data() + 1, count, shift);
        ASSERT_EQ(wide, plain) << "level " << level;
      }
    }
  }
}

}  // namespace
