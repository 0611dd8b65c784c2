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

// The 8-bit screen's tables, its lookup table merged with its palette colours as the library merges
// them (its own copy is not exported).
const CDitherTables* Tables() {
  static CDitherTables s_tables = {
      {}, MakeDitherKeys(s_tables.m_cells), {}, MakePackedRedKeys(s_tables.m_packedCells)};
  static const bool made = [] {
    SetScreenFormat(ScreenFormat::Bits8);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CTWImage::CreateITable(&dc);
    SetScreenFormat(ScreenFormat::Bits32);
    for (int key = 0; key < 4096; ++key) {
      const BYTE index = CTWImage::s_ITable[key];
      SetDitherCell(s_tables, key, index, CTWImage::s_systemEntries[index]);
    }
    return true;
  }();
  (void)made;
  return &s_tables;
}

// The picture's rows as an indexed source: each pixel's top three bits of red and green and top
// two of blue, with the matching 256-entry colour table.
struct CIndexedPicture {
  std::vector<BYTE> m_rows;
  BYTE m_table[1 + 3 * 256];
};
const CIndexedPicture& IndexedPicture() {
  static const CIndexedPicture indexed = [] {
    CIndexedPicture made;
    const std::vector<BYTE>& picture = Picture();
    made.m_rows.resize(size_t(kWidth) * kHeight);
    for (size_t k = 0; k < made.m_rows.size(); ++k) {
      const BYTE* p = &picture[3 * k];
      made.m_rows[k] = BYTE((p[2] & 0xE0) | (p[1] & 0xE0) >> 3 | p[0] >> 6);
    }
    made.m_table[0] = 255;
    for (int x = 0; x < 256; ++x) {
      made.m_table[1 + 3 * x] = BYTE((x & 3) * 85);
      made.m_table[2 + 3 * x] = BYTE((x >> 2 & 7) * 36);
      made.m_table[3 + 3 * x] = BYTE((x >> 5) * 36);
    }
    return made;
  }();
  return indexed;
}

// The picture's row y as `Source` reads it.
template <class Source>
Source RowSource(int y);
template <>
CRgbSource RowSource<CRgbSource>(int y) {
  return CRgbSource{&Picture()[size_t(3) * kWidth * y]};
}
template <>
CIndexColourSource<false> RowSource<CIndexColourSource<false>>(int y) {
  const CIndexedPicture& indexed = IndexedPicture();
  static const CIndexColours s_colours(indexed.m_table, -1);
  return CIndexColourSource<false>{&indexed.m_rows[size_t(kWidth) * y], s_colours.m_colours};
}

// The packed loop, as the converters run it where the plain one is not forced. kLines: 1 dithers
// row after row, 2 two rows in one pass as the display image dithers a band.
template <class Source, bool kShift, int kLines>
void BM_Dither(benchmark::State& state) {
  const CDitherTables* tables = Tables();
  RowSource<Source>(0);  // makes the picture outside the timing
  std::vector<ErrorTerm> errors(size_t(kColumnTerms) * (kWidth + 1));
  ClearErrors(errors.data(), kWidth + 1);
  std::vector<BYTE> lines(2 * size_t(kWidth + 4));
  BYTE* const pImages[2] = {lines.data(), lines.data() + kWidth + 4};
  BYTE* const pMasks[2] = {nullptr, nullptr};
  for (auto _ : state) {
    const CErrorDiffusion<kShift> diffusion(errors.data(), tables, true);
    for (int y = 0; y < kHeight; y += kLines) {
      if constexpr (kLines == 1) {
        diffusion.Row(RowSource<Source>(y), CWriterIndex8(), pImages[0], nullptr, kWidth, 0, 255);
      } else {
        diffusion.TwoRows(RowSource<Source>(y), RowSource<Source>(y + 1), CWriterIndex8(), pImages,
                          pMasks, kWidth, 0, 255);
      }
      benchmark::DoNotOptimize(lines.data());
    }
  }
  state.counters["Mpixel/s"] = benchmark::Counter(
      double(kWidth) * kHeight * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
void BM_DitherRgbTo8(benchmark::State& state) { BM_Dither<CRgbSource, true, 1>(state); }
void BM_DitherRgbTo8Band(benchmark::State& state) { BM_Dither<CRgbSource, true, 2>(state); }
void BM_DitherIndexTo8(benchmark::State& state) {
  BM_Dither<CIndexColourSource<false>, false, 1>(state);
}
void BM_DitherIndexTo8Band(benchmark::State& state) {
  BM_Dither<CIndexColourSource<false>, false, 2>(state);
}
BENCHMARK(BM_DitherRgbTo8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherRgbTo8Band)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherIndexTo8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherIndexTo8Band)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
