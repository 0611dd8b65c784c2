// CTWImage: the device-side picture of an image being decoded. Bitmaps in the display's own
// format are filled line by line from the rows an attached decoder announces, and painted scaled
// into any device context, with a mask bitmap when the source has a transparent colour.
#pragma once

#include "lumora/lumora_api.h"
#include "platform/crect.h"
#include "platform/gdi/gdi_types.h"
#include "platform/types.h"

class CDC;
class CBitmap;
class CPalette;
class CTWImageDecoder;
namespace twdisplay {
struct CImageRows;
}

class LUMORA_API CTWImage {
 public:
  // Recorded only: whatever the value, palette displays get the error diffusion and direct-colour
  // displays the exact colour. The names say what a value would ask for.
  enum DitherMethod { kDitherNone = 0, kDitherOrdered = 1, kDitherDiffusion = 2 };

  CTWImage(CDC* pDC, const CRect& rect, int transparentIndex, ULONG background);
  virtual ~CTWImage();

  void Attach(CTWImageDecoder* pDecoder);
  CTWImageDecoder* Detach();
  void UpdateBitmaps(CDC* pDC);
  void Paint(CDC* pDC, CPalette* pPalette, const CRect& rect);
  // Paints what changed since the previous call (at first the whole image, whose pre-fill the
  // destination has not seen yet) as Paint would paint it into `rect`, and starts a new band. The
  // stream calls it after every batch, so a decode paints each line a bounded number of times
  // instead of the whole image per batch. Painting is idempotent per pixel (a copy, or OR then
  // AND with the same bits), so the destination ends as the whole repaint would leave it.
  void PaintChanged(CDC* pDC, CPalette* pPalette, const CRect& rect);
  void SetDitherMethod(DitherMethod method);

  // The process-wide colour lookup table of palette displays, rebuilt from a device's system
  // palette; displays of more than 8 bits per pixel leave it as it is.
  static void CreateITable(CDC* pDC);

  int HasTransparency() const { return m_transparentIndex != -1 ? 1 : 0; }
  // The mask bitmap holds the picture over white, so a caller that wants one bitmap gets it.
  CBitmap* GetDisplayBitmap() const { return HasTransparency() ? m_pMaskBitmap : m_pImageBitmap; }

  static PALETTEENTRY s_systemEntries[256];
  static BYTE s_greyIndex[5];
  static BYTE s_ITable[4096];

  CRect m_rect;
  int m_transparentIndex;
  int m_displayBits;
  BYTE* m_imageRow = nullptr;
  BYTE* m_maskRow = nullptr;
  CBitmap* m_pImageBitmap = nullptr;
  CBitmap* m_pMaskBitmap = nullptr;
  CBitmap* m_pRowBitmap = nullptr;
  CTWImageDecoder* m_pDecoder = nullptr;
  int m_planar = 0;
  int m_rgb565 = 0;
  // The error diffusion's accumulators, kColumnTerms to a column (dither_tables.h); palette
  // displays only.
  uint16_t* m_pErrors = nullptr;
  DitherMethod m_ditherMethod = kDitherNone;
  BYTE* m_srcRow = nullptr;
  int m_srcStride = 0;
  int m_destLine = 0;
  // The band of bitmap lines changed since the last PaintChanged, top inclusive, bottom exclusive;
  // empty when top equals bottom.
  int m_changedTop = 0;
  int m_changedBottom = 0;
  // The band of lines any UpdateBitmaps wrote; the rest still hold the pre-fill.
  int m_writtenTop = 0;
  int m_writtenBottom = 0;
  bool m_bStreamPainted = false;  // PaintChanged has painted the whole image once
  // Palette displays only: the first line of two dithered in one pass (the second goes into
  // m_imageRow and m_maskRow, which so always hold the line converted last), and the error state
  // as it was before a repeated line was converted.
  BYTE* m_pairImageRow = nullptr;
  BYTE* m_pairMaskRow = nullptr;
  uint16_t* m_pSavedErrors = nullptr;
  const BYTE* m_pNextSrcRow = nullptr;  // the second line's source while a pair is converted

 private:
  CTWImage(const CTWImage&) = delete;
  CTWImage& operator=(const CTWImage&) = delete;

  typedef void (CTWImage::*Converter)();
  Converter ChooseConverter(int sourceBits) const;
  twdisplay::CImageRows CurrentRows() const;
  void FreeRowState();
  void FreeRowBuffers();
  void NoteChangedLines(int first, int end);
  bool ConvertFirstCopy(Converter convert, int width);
  void PutLine(CDC& imageDC, CDC& rowDC, const BYTE* pImage, const BYTE* pMask, int lineBytes,
               int width);

  void ConvertRGBTo32();
  void ConvertIndexTo32();
  void ConvertMonoTo32();
  void ConvertRGBTo24();
  void ConvertIndexTo24();
  void ConvertMonoTo24();
  void ConvertRGBTo555();
  void ConvertIndexTo555();
  void ConvertRGBTo565();
  void ConvertIndexTo565();
  void ConvertMonoTo16();
  void ConvertRGBTo8();
  void ConvertIndexTo8();
  void ConvertMonoTo8();
  void ConvertRGBTo4();
  void ConvertIndexTo4();
  void ConvertMonoTo4();
  void ConvertRGBToPlanar();
  void ConvertIndexToPlanar();
  void ConvertMonoToPlanar();
  // Rows of 32 bits per pixel, whose alpha decides transparency.
  void ConvertRGBATo32();
  void ConvertRGBATo24();
  void ConvertRGBATo555();
  void ConvertRGBATo565();
  void ConvertRGBATo8();
  void ConvertRGBATo4();
  void ConvertRGBAToPlanar();
};
