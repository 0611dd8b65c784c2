// Rows per second of CTWImage::UpdateBitmaps for a true-colour source, per screen format, beside
// the same line moves (SetBitmapBits into the one-line bitmap and a BitBlt) with no conversion.
#include <benchmark/benchmark.h>

#include <vector>

#include "lumora/display/display_image.h"
#include "lumora/framework/image_decoder.h"
#include "platform/gdi/cdc.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/screen.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kBand = 16;

// Stands in for a decoder that has rows ready: the decode calls do nothing, and the display image
// gets its pixels from the public row fields set in the constructor and by the benchmark loop.
class CBandSource : public CTWImageDecoder {
 public:
  CBandSource() : CTWImageDecoder(nullptr, 0) {
    m_width = kWidth;
    m_height = kHeight;
    m_bitsPerPixel = 24;
    m_stride = 3 * kWidth;
    m_rowCount = kBand;
    m_rows.resize(size_t(m_stride) * kBand);
    for (size_t i = 0; i < m_rows.size(); ++i) m_rows[i] = BYTE(i * 7 + i / 3);
    // Points into m_rows, which must not be resized afterwards. The buffer holds 16 rows of 1920
    // bytes, 30,720 in all.
    m_pRows = m_rows.data();
  }
  void GetUpdateRect(CRect& rect) override { rect = m_updateRect; }
  int BeginDecompress() override { return TW_DECODE_MORE; }
  int Decompress(const void*, LONG) override { return TW_DECODE_MORE; }
  int EndDecompress() override { return TW_DECODE_MORE; }
  int GetFormatFactor() override { return 0; }
  std::vector<BYTE> m_rows;
};

// The benchmark argument indexes this table, so the DenseRange calls below must match its length.
const ScreenFormat kFormats[] = {ScreenFormat::Bits32, ScreenFormat::Bits24, ScreenFormat::Rgb565,
                                 ScreenFormat::Bits8, ScreenFormat::Bits4Planar};

void UpdateBitmaps(benchmark::State& state) {
  const ScreenFormat format = kFormats[state.range(0)];
  // Set before the context is made, because a context compatible with nullptr takes its format
  // from the current screen.
  SetScreenFormat(format);
  state.SetLabel(ScreenFormatName(format));
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CTWImage::CreateITable(&dc);
  CTWImage image(&dc, CRect(0, 0, kWidth, kHeight), -1, 0);
  CBandSource source;
  image.Attach(&source);
  int band = 0;
  for (auto _ : state) {
    // The same pixels are presented as rows 0, 16, up to 464, then 0 again. kHeight is a multiple
    // of kBand, so no band runs past the bottom.
    source.m_firstRow = (band++ * kBand) % kHeight;
    image.UpdateBitmaps(&dc);
  }
  // source is declared after image and so is destroyed first; detaching ends the link while both
  // still exist.
  image.Detach();
  state.counters["rows/s"] =
      benchmark::Counter(double(state.iterations()) * kBand, benchmark::Counter::kIsRate);
  // The screen format is global, so it is put back for whatever runs next.
  SetScreenFormat(ScreenFormat::Bits32);
}

// The GDI work UpdateBitmaps does per batch, alone: the same two memory contexts made for the
// batch, and per line the same selection, SetBitmapBits into the one-line bitmap and BitBlt.
void BlitsOnly(benchmark::State& state) {
  const ScreenFormat format = kFormats[state.range(0)];
  SetScreenFormat(format);
  state.SetLabel(ScreenFormatName(format));
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  const UINT planes = UINT(dc.GetDeviceCaps(PLANES)), bits = UINT(dc.GetDeviceCaps(BITSPIXEL));
  const int displayBits = int(planes * bits);
  const int lineBytes =
      displayBits == 4 ? 4 * (((kWidth + 7) / 8 + 1) & ~1) : displayBits * kWidth / 8;
  CBitmap target, row;
  target.CreateBitmap(kWidth, kHeight, planes, bits, nullptr);
  row.CreateBitmap(kWidth, 1, planes, bits, nullptr);
  std::vector<BYTE> line(size_t(lineBytes) + 4, 0x5A);
  int band = 0;
  for (auto _ : state) {
    CDC imageDC, rowDC;
    imageDC.CreateCompatibleDC(&dc);
    rowDC.CreateCompatibleDC(&dc);
    CBitmap* pOldImage = imageDC.SelectObject(&target);
    CBitmap* pOldRow = rowDC.SelectObject(&row);
    const int first = (band++ * kBand) % kHeight;
    for (int k = 0; k < kBand; ++k) {
      imageDC.SelectObject(&target);
      row.SetBitmapBits(DWORD(lineBytes), line.data());
      imageDC.BitBlt(0, first + k, kWidth, 1, &rowDC, 0, 0, SRCCOPY);
    }
    // The old bitmaps go back before the contexts are destroyed at the end of the pass, since GDI
    // lets a bitmap be selected into only one context at a time and the next pass selects both
    // again.
    imageDC.SelectObject(pOldImage);
    rowDC.SelectObject(pOldRow);
  }
  state.counters["rows/s"] =
      benchmark::Counter(double(state.iterations()) * kBand, benchmark::Counter::kIsRate);
  SetScreenFormat(ScreenFormat::Bits32);
}

BENCHMARK(UpdateBitmaps)->DenseRange(0, 4);
BENCHMARK(BlitsOnly)->DenseRange(0, 4);

}  // namespace

BENCHMARK_MAIN();
