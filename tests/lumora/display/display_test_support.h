// Shared pieces of the display image tests: a decoder double that announces rows chosen by the
// test, the screen format set for one test, and reading device bitmaps back.
#pragma once

#include <vector>

#include "lumora/display/display_image.h"
#include "lumora/framework/image_decoder.h"
#include "platform/gdi/cdc.h"
#include "platform/gdi/screen.h"

// A decoder that never parses: the test sets the image description and hands rows to the image
// exactly as a decoder's progress report would describe them.
class CRowServer : public CTWImageDecoder {
 public:
  CRowServer(int width, int bitsPerPixel) : CTWImageDecoder(nullptr, 0) {
    m_width = width;
    m_height = 1;
    m_bitsPerPixel = bitsPerPixel;
  }
  void GetUpdateRect(CRect& rect) override { rect = m_updateRect; }
  int BeginDecompress() override { return TW_DECODE_MORE; }
  int Decompress(const void*, LONG) override { return TW_DECODE_MORE; }
  int EndDecompress() override { return TW_DECODE_MORE; }
  int GetFormatFactor() override { return 0; }

  // Colour table from (red, green, blue) triples, stored as the decoders store it.
  void SetTable(const std::vector<std::vector<int>>& rgb);

  // Announces `rowCount` rows of `rows` (stride bytes apart) for lines from firstRow on.
  void Serve(CTWImage& image, CDC* pDC, const std::vector<BYTE>& rows, int stride, int firstRow,
             int rowCount, int repeatCount = 1);

  std::vector<BYTE> m_table;
  std::vector<BYTE> m_rows;
};

// Sets the screen format for the life of the object and puts the default back afterwards.
class CScreenScope {
 public:
  explicit CScreenScope(ScreenFormat format);
  ~CScreenScope();
  CDC* DC() { return &m_dc; }

 private:
  CDC m_dc;
};

// Every byte of a device bitmap as GetBitmapBits gives it.
std::vector<BYTE> BitmapBytes(const CBitmap* pBitmap);
// Bytes of one row of a device bitmap of the screen's format, as laid out in its memory.
int BitmapRowBytes(ScreenFormat format, int width);
// The palette index of pixel (x, y) in the memory of a palette-format bitmap.
int PaletteIndexAt(const std::vector<BYTE>& bits, ScreenFormat format, int width, int x, int y);
// Bytes of the row at line y.
std::vector<BYTE> BitmapRow(const std::vector<BYTE>& bits, ScreenFormat format, int width, int y);
// Columns [0, columns) of one channel's error accumulators (kBlueError, kGreenError, kRedError).
std::vector<int> ChannelErrors(const CTWImage& image, int channel, int columns);

// A destination bitmap of the screen's format selected into a memory context, for painting.
class CCanvas {
 public:
  CCanvas(CDC* pScreenDC, int width, int height, COLORREF fill);
  ~CCanvas();
  CDC* DC() { return &m_dc; }
  std::vector<BYTE> Bytes() const { return BitmapBytes(&m_bitmap); }

 private:
  CDC m_dc;
  CBitmap m_bitmap;
  CBitmap* m_pOld = nullptr;
};
