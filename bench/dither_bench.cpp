// Error diffusion onto the 8-bit screen's system palette, in megapixels a second: the true-colour
// and indexed row loops of the palette converters over a 4000 x 3000 photograph-like picture, row
// after row with the error state carried as in a decode. The blits that follow each row are
// measured by display_convert_bench.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "lumora/display/display_image.h"
#include "lumora/display/error_diffusion.h"
#include "lumora/display/row_conversion.h"
#include "platform/gdi/cdc.h"
#include "platform/gdi/screen.h"

using namespace twdisplay;

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Gradients with noise, as a photograph gives the diffusion: every pixel carries an error.
const std::vector<BYTE>& Picture() {
  static const std::vector<BYTE> picture = [] {
    std::vector<BYTE> bytes(size_t(3) * kWidth * kHeight);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        BYTE* p = &bytes[(size_t(y) * kWidth + x) * 3];
        const int base[3] = {x * 255 / kWidth, y * 255 / kHeight,
                             (x + y) * 255 / (kWidth + kHeight)};
        for (int c = 0; c < 3; ++c) p[c] = BYTE(std::clamp(base[c] + noise(random), 0, 255));
      }
    }
    return bytes;
  }();
  return picture;
}

// The 8-bit screen's lookup table merged with its palette colours, as the library merges them
// (its own copy is not exported).
const uint32_t* Cells() {
  static uint32_t s_cells[4096];
  static const bool made = [] {
    SetScreenFormat(ScreenFormat::Bits8);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CTWImage::CreateITable(&dc);
    SetScreenFormat(ScreenFormat::Bits32);
    for (int key = 0; key < 4096; ++key) {
      const BYTE index = CTWImage::s_ITable[key];
      const PALETTEENTRY& chosen = CTWImage::s_systemEntries[index];
      s_cells[key] = uint32_t(index) | uint32_t(chosen.peBlue) << 8 |
                     uint32_t(chosen.peGreen) << 16 | uint32_t(chosen.peRed) << 24;
    }
    return true;
  }();
  (void)made;
  return s_cells;
}

void BM_DitherRgbTo8(benchmark::State& state) {
  const uint32_t* cells = Cells();
  const std::vector<BYTE>& picture = Picture();
  std::vector<int> blue(kWidth + 1), green(kWidth + 1), red(kWidth + 1);
  int* errors[3] = {blue.data(), green.data(), red.data()};
  std::vector<BYTE> line(kWidth + 4);
  for (auto _ : state) {
    const CErrorDiffusion<true> diffusion(errors, cells);
    for (int y = 0; y < kHeight; ++y) {
      diffusion.Row(CRgbSource{&picture[size_t(3) * kWidth * y]}, CWriterIndex8(), line.data(),
                    nullptr, kWidth, 0, 255);
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.counters["Mpixel/s"] = benchmark::Counter(
      double(kWidth) * kHeight * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DitherRgbTo8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
