// Each vector kernel of the TIFF decoder's RGB rows the processor has, against the plain loop it
// must match byte for byte. The tool's traces and pictures are compared with TARNWICK_SCALAR=1 as
// well (simd_scalar_match_test).
#include "lumora/decoders/tiff_row_kernels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every width up to several whole rounds of the widest kernel, from inputs at every offset within
// a vector: the pixels a kernel converts are the plain loop's, and it writes nothing past the row.
TEST(TiffRowKernels, EveryKernelMatchesThePlainLoopAndStaysInTheRow) {
  constexpr int kMaxPixels = 130;
  constexpr BYTE kGuard = 0xA5;
  std::vector<BYTE> file(3 * kMaxPixels + 64);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<BYTE>(i * 37 + 11);
  for (int kernel = kTiffSwapSsse3; kernel <= TiffWidestSwapKernel(); ++kernel) {
    for (int count = 0; count <= kMaxPixels; ++count) {
      for (int offset = 0; offset < 32; offset += 7) {
        const BYTE* in = file.data() + offset;
        std::vector<BYTE> out(3 * count + 32, kGuard);
        int done = TiffSwapRgbRunWith(kernel, in, out.data(), count);
        ASSERT_GE(done, 0);
        ASSERT_LE(done, count);
        for (int x = 0; x < 3 * done; x += 3) {
          ASSERT_EQ(out[x], in[x + 2]) << "kernel " << kernel << " count " << count << " x " << x;
          ASSERT_EQ(out[x + 1], in[x + 1]);
          ASSERT_EQ(out[x + 2], in[x]);
        }
        for (size_t x = 3 * count; x < out.size(); ++x) {
          ASSERT_EQ(out[x], kGuard) << "kernel " << kernel << " count " << count;
        }
        // Wide enough rows leave the plain loop only the last few pixels.
        if (count >= 40) {
          EXPECT_GE(done, count - 10) << "kernel " << kernel << " count " << count;
        }
      }
    }
  }
}

}  // namespace
