// The display image under arbitrary row descriptions: screen format, bitmap and row sizes,
// strides, bits per pixel, colour tables of any size, transparent index, batches with any first
// line, row and repetition counts. The rows themselves are as large as a decoder's contract
// makes them; everything the image does with them must stay inside its own buffers and bitmaps.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lumora/display/display_image.h"
#include "lumora/framework/image_decoder.h"
#include "platform/gdi/cdc.h"
#include "platform/gdi/screen.h"

namespace {

class CFuzzRows : public CTWImageDecoder {
 public:
  CFuzzRows() : CTWImageDecoder(nullptr, 0) {}
  void GetUpdateRect(CRect& rect) override { rect = m_updateRect; }
  int BeginDecompress() override { return TW_DECODE_MORE; }
  int Decompress(const void*, LONG) override { return TW_DECODE_MORE; }
  int EndDecompress() override { return TW_DECODE_MORE; }
  int GetFormatFactor() override { return 0; }
};

struct CReader {
  const uint8_t* m_p;
  size_t m_left;
  int Byte() {
    if (m_left == 0) return 0;
    --m_left;
    return *m_p++;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CReader in{data, size};
  static const ScreenFormat kFormats[] = {
      ScreenFormat::Bits32, ScreenFormat::Bits24, ScreenFormat::Rgb565,     ScreenFormat::Rgb555,
      ScreenFormat::Bits8,  ScreenFormat::Bits4,  ScreenFormat::Bits4Planar};
  SetScreenFormat(kFormats[in.Byte() % 7]);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CTWImage::CreateITable(&dc);

  const int left = in.Byte() % 8 - 4, top = in.Byte() % 8 - 4;
  const CRect rect(left, top, left + in.Byte() % 70 - 2, top + in.Byte() % 40 - 2);
  const int transparent = (in.Byte() & 1) ? in.Byte() : -1;
  CFuzzRows rows;
  rows.m_width = in.Byte() % 90;
  static const int kBits[] = {1, 8, 24, 4, 2, 0, 32, 16};
  rows.m_bitsPerPixel = kBits[in.Byte() % 8];
  std::vector<BYTE> table;
  if (in.Byte() & 1) {
    const int entries = in.Byte();  // byte 0: entries - 1
    table.assign(1 + 3 * size_t(entries + 1), 0);
    table[0] = BYTE(entries);
    for (size_t k = 1; k < table.size(); ++k) table[k] = BYTE(in.Byte());
    rows.m_pPalette = table.data();
  }

  CTWImage image(&dc, rect, transparent, RGB(in.Byte(), in.Byte(), in.Byte()));
  image.Attach(&rows);
  image.SetDitherMethod(CTWImage::DitherMethod(in.Byte() % 3));
  const int batches = in.Byte() % 6;
  for (int b = 0; b < batches; ++b) {
    rows.m_stride = in.Byte() % 300;
    rows.m_rowCount = in.Byte() % 9;
    rows.m_repeatCount = in.Byte() % 10;
    rows.m_firstRow = in.Byte() % 60 - 10;
    if (in.Byte() % 5 == 0) rows.m_width = in.Byte() % 90;  // a decoder that changes its mind
    // As much row memory as the decoder contract promises: every announced row holds its pixels.
    const int pixelBytes = rows.m_bitsPerPixel == 32 ? 4 : rows.m_bitsPerPixel > 8 ? 3 : 1;
    const size_t rowBytes = size_t(pixelBytes) * size_t(rows.m_width);
    std::vector<BYTE> memory(size_t(rows.m_stride) * rows.m_rowCount + rowBytes + 1);
    for (BYTE& byte : memory) byte = BYTE(in.Byte());
    rows.m_pRows = memory.data();
    image.UpdateBitmaps(&dc);
  }
  {
    CDC target;
    target.CreateCompatibleDC(&dc);
    CBitmap canvas;
    canvas.CreateBitmap(40, 30, UINT(dc.GetDeviceCaps(PLANES)), UINT(dc.GetDeviceCaps(BITSPIXEL)),
                        nullptr);
    CBitmap* pOld = target.SelectObject(&canvas);
    const int x = in.Byte() % 50 - 10, y = in.Byte() % 40 - 10;
    image.Paint(&target, nullptr, CRect(x, y, x + in.Byte() % 90 - 5, y + in.Byte() % 70 - 5));
    target.SelectObject(pOld);
  }
  image.Detach();
  image.UpdateBitmaps(&dc);
  SetScreenFormat(ScreenFormat::Bits32);
  return 0;
}
