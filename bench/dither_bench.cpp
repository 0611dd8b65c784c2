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

void MakeTable() {
  static const bool made = [] {
    SetScreenFormat(ScreenFormat::Bits8);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CTWImage::CreateITable(&dc);
    SetScreenFormat(ScreenFormat::Bits32);
    return true;
  }();
  (void)made;
}

void BM_DitherRgbTo8(benchmark::State& state) {
  MakeTable();
  const std::vector<BYTE>& picture = Picture();
  std::vector<int> blue(kWidth + 1), green(kWidth + 1), red(kWidth + 1);
  int* errors[3] = {blue.data(), green.data(), red.data()};
  std::vector<BYTE> line(kWidth + 4);
  for (auto _ : state) {
    CPaletteMapping<CErrorDiffusion<true>> mapping(
        CErrorDiffusion<true>(errors, CTWImage::s_ITable, CTWImage::s_systemEntries), 0, 255);
    for (int y = 0; y < kHeight; ++y) {
      ConvertPixels(CRgbSource{&picture[size_t(3) * kWidth * y]}, mapping, CWriterIndex8(),
                    line.data(), nullptr, kWidth);
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.counters["Mpixel/s"] = benchmark::Counter(
      double(kWidth) * kHeight * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DitherRgbTo8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
