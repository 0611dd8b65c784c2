#include "lumora/display/display_image.h"

#include <algorithm>
#include <new>

#include "lumora/display/error_diffusion.h"
#include "lumora/display/image_rows.h"
#include "lumora/display/pixel_writers.h"
#include "lumora/framework/image_decoder.h"
#include "lumora/framework/simd_level.h"
#include "platform/gdi/cdc.h"
#include "platform/gdi/cselected_palette.h"
#include "platform/gdi/gdi.h"

namespace {

// Clears every byte: the converters leave padding beyond the last pixel untouched, and that padding
// still travels to the row bitmap.
BYTE* NewRow(size_t bytes) { return new (std::nothrow) BYTE[bytes](); }

twdisplay::ErrorTerm* NewErrors(size_t width) {
  const size_t columns = width + 4;
  twdisplay::ErrorTerm* pErrors =
      new (std::nothrow) twdisplay::ErrorTerm[twdisplay::kColumnTerms * columns];
  if (pErrors) twdisplay::ClearErrors(pErrors, columns);
  return pErrors;
}

bool HasBitmap(const CBitmap* pBitmap) { return pBitmap && pBitmap->GetSafeHandle(); }

// Widens a band of lines, top inclusive and bottom exclusive, to hold another; an empty band is
// one whose top equals its bottom.
void JoinBand(int& top, int& bottom, int first, int end) {
  if (top == bottom) {
    top = first;
    bottom = end;
    return;
  }
  top = std::min(top, first);
  bottom = std::max(bottom, end);
}

// Lines [top, bottom) of a destination placed at `rect`.
CRect Band(const CRect& rect, int top, int bottom) {
  return CRect(rect.left, rect.top + top, rect.right, rect.top + bottom);
}

// A memory context holding an image's bitmaps, with the palette, for painting into a context.
class CImagePainter {
 public:
  CImagePainter(const CTWImage& image, CDC* pDC, CPalette* pPalette)
      : m_image(image),
        m_pDC(pDC && HasBitmap(image.m_pImageBitmap) &&
                      // Without its mask a transparent image would paint black where it is
                      // see-through.
                      (image.m_transparentIndex == -1 || HasBitmap(image.m_pMaskBitmap))
                  ? pDC
                  : nullptr),
        m_bCreated(m_pDC && m_memDC.CreateCompatibleDC(m_pDC)),
        m_selected(&m_memDC, m_bCreated ? pPalette : nullptr),
        m_pOld(m_bCreated ? m_memDC.SelectObject(image.m_pImageBitmap) : nullptr) {}
  ~CImagePainter() {
    if (m_bCreated) m_memDC.SelectObject(m_pOld);
  }
  CImagePainter(const CImagePainter&) = delete;
  CImagePainter& operator=(const CImagePainter&) = delete;

  bool Ready() const { return m_bCreated; }
  // Bitmap lines [top, top + lines) stretched into `dest`, with the mask when there is one.
  void Lines(const CRect& dest, int top, int lines) {
    const int width = m_image.m_rect.Width();
    const int x = dest.left, y = dest.top, w = dest.Width(), h = dest.Height();
    if (m_image.m_transparentIndex == -1) {
      m_pDC->StretchBlt(x, y, w, h, &m_memDC, 0, top, width, lines, SRCCOPY);
      return;
    }
    m_pDC->StretchBlt(x, y, w, h, &m_memDC, 0, top, width, lines, SRCPAINT);
    m_memDC.SelectObject(m_image.m_pMaskBitmap);
    m_pDC->StretchBlt(x, y, w, h, &m_memDC, 0, top, width, lines, SRCAND);
    m_memDC.SelectObject(m_image.m_pImageBitmap);
  }

 private:
  const CTWImage& m_image;
  CDC* m_pDC;
  CDC m_memDC;
  bool m_bCreated;
  CSelectedPalette m_selected;
  CBitmap* m_pOld;
};

// The first paint shows the whole image, most of it the pre-fill still. When the pre-fill covered
// the whole bitmap, the lines never written are copies of one line and are painted from it, so
// the untouched pages of a large bitmap are never read.
void PaintFirst(CImagePainter& painter, const CRect& rect, const CRect& imageRect, int writtenTop,
                int writtenBottom) {
  const int height = imageRect.Height();
  if (imageRect.TopLeft() != CPoint(0, 0)) {
    painter.Lines(rect, 0, height);
    return;
  }
  const bool anyWritten = writtenTop != writtenBottom;
  for (int y = 0; y < (anyWritten ? writtenTop : height); ++y) {
    painter.Lines(Band(rect, y, y + 1), 0, 1);
  }
  if (!anyWritten) return;
  painter.Lines(Band(rect, writtenTop, writtenBottom), writtenTop, writtenBottom - writtenTop);
  for (int y = writtenBottom; y < height; ++y) painter.Lines(Band(rect, y, y + 1), height - 1, 1);
}

}  // namespace

CTWImage::CTWImage(CDC* pDC, const CRect& rect, int transparentIndex, ULONG background)
    : m_rect(rect), m_transparentIndex(transparentIndex), m_displayBits(0) {
  if (!pDC) return;  // no device to match: an image without bitmaps, which draws nothing
  const int planes = pDC->GetDeviceCaps(PLANES);
  const int bitsPixel = pDC->GetDeviceCaps(BITSPIXEL);
  m_displayBits = bitsPixel * planes;
  const int width = m_rect.Width();
  const int height = m_rect.Height();

  m_pMaskBitmap = new (std::nothrow) CBitmap;
  m_pImageBitmap = new (std::nothrow) CBitmap;
  m_pRowBitmap = new (std::nothrow) CBitmap;
  // A bitmap of no size would be the shared 1 x 1 stock bitmap, which rows must never be written
  // into; such an image keeps its bitmaps empty and draws nothing.
  const bool hasSize = width > 0 && height > 0;
  if (m_pImageBitmap && hasSize) {
    m_pImageBitmap->CreateBitmap(width, height, planes, bitsPixel, nullptr);
  }

  CDC memDC;
  memDC.CreateCompatibleDC(pDC);
  CBitmap* pOld = nullptr;  // the context's own bitmap, put back before it goes
  auto select = [&](CBitmap* pBitmap) {
    CBitmap* pPrevious = memDC.SelectObject(pBitmap);
    if (!pOld) pOld = pPrevious;
  };
  if (m_pImageBitmap) select(m_pImageBitmap);

  if (m_displayBits == 16 && m_pImageBitmap && m_pImageBitmap->GetSafeHandle()) {
    // A 5-5-5 DIB pixel drawn into the bitmap reads back unchanged only on a 5-5-5 device.
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 16;
    info.bmiHeader.biCompression = BI_RGB;
    const WORD probe[2] = {0x3333, 0};
    BYTE saved[2] = {0, 0}, read[2] = {0, 0};
    m_pImageBitmap->GetBitmapBits(2, saved);
    SetDIBitsToDevice(memDC.GetSafeHdc(), 0, 0, 1, 1, 0, 0, 0, 1, probe, &info, DIB_RGB_COLORS);
    m_pImageBitmap->GetBitmapBits(2, read);
    m_rgb565 = (read[0] == 0x33 && read[1] == 0x33) ? 0 : 1;
    // The fill below covers only m_rect, which need not hold (0, 0): put the pixel back.
    m_pImageBitmap->SetBitmapBits(2, saved);
  }

  const COLORREF fillColour = transparentIndex == -1 ? COLORREF(background) : RGB(0, 0, 0);
  // A new bitmap comes zeroed, and black is the all-zero pixel on every screen (index 0 of both
  // system palettes): a black pre-fill would only touch every page for nothing.
  if (m_pImageBitmap && fillColour != RGB(0, 0, 0)) {
    CBrush fill;
    fill.CreateSolidBrush(fillColour);
    memDC.FillRect(&m_rect, &fill);
  }
  if (transparentIndex != -1 && m_pMaskBitmap && hasSize &&
      m_pMaskBitmap->CreateBitmap(width, height, planes, bitsPixel, nullptr)) {
    select(m_pMaskBitmap);
    CBrush white;
    white.CreateSolidBrush(RGB(255, 255, 255));
    memDC.FillRect(&m_rect, &white);
  }
  if (m_pRowBitmap && hasSize) m_pRowBitmap->CreateBitmap(width, 1, planes, bitsPixel, nullptr);
  if (m_displayBits == 4) m_planar = planes == 4 ? 1 : 0;
  if (pOld) memDC.SelectObject(pOld);
  m_changedBottom = std::max(0, height);
}

CTWImage::~CTWImage() {
  FreeRowState();
  delete m_pMaskBitmap;
  delete m_pImageBitmap;
}

void CTWImage::FreeRowState() {
  delete m_pRowBitmap;
  m_pRowBitmap = nullptr;
  FreeRowBuffers();
}

void CTWImage::FreeRowBuffers() {
  delete[] m_imageRow;
  delete[] m_maskRow;
  delete[] m_pErrors;
  delete[] m_pairImageRow;
  delete[] m_pairMaskRow;
  delete[] m_pSavedErrors;
  m_imageRow = m_maskRow = m_pairImageRow = m_pairMaskRow = nullptr;
  m_pErrors = m_pSavedErrors = nullptr;
}

void CTWImage::Attach(CTWImageDecoder* pDecoder) {
  FreeRowBuffers();  // a second Attach without Detach starts over instead of leaking
  m_pDecoder = pDecoder;
  if (!pDecoder) return;
  // Lines are converted at most as wide as the bitmaps, so the buffers are sized for the wider of
  // the two and no row can outgrow them.
  const size_t width = size_t(std::max({0, m_rect.Width(), pDecoder->m_width}));
  if (m_displayBits <= 8) m_pErrors = NewErrors(width);
  const size_t rowBytes = (width + 8) / 8 * size_t(std::max(0, m_displayBits)) + 4;
  m_imageRow = NewRow(rowBytes);
  if (m_transparentIndex != -1) m_maskRow = NewRow(rowBytes);
  if (m_displayBits <= 8) {
    m_pairImageRow = NewRow(rowBytes);
    if (m_transparentIndex != -1) m_pairMaskRow = NewRow(rowBytes);
    m_pSavedErrors =
        new (std::nothrow) twdisplay::ErrorTerm[size_t(twdisplay::kColumnTerms) * (width + 1)];
  }
}

CTWImageDecoder* CTWImage::Detach() {
  CTWImageDecoder* pDecoder = m_pDecoder;
  FreeRowState();
  m_pDecoder = nullptr;
  return pDecoder;
}

void CTWImage::SetDitherMethod(DitherMethod method) {
  // Recorded only: palette displays always use the error diffusion.
  if (m_displayBits <= 8) m_ditherMethod = method;
}

CTWImage::Converter CTWImage::ChooseConverter(int sourceBits) const {
  const int kind = sourceBits == 32 ? 3 : sourceBits > 8 ? 0 : sourceBits == 1 ? 1 : 2;
  static const Converter kTable[7][4] = {
      {&CTWImage::ConvertRGBTo32, &CTWImage::ConvertMonoTo32, &CTWImage::ConvertIndexTo32,
       &CTWImage::ConvertRGBATo32},
      {&CTWImage::ConvertRGBTo24, &CTWImage::ConvertMonoTo24, &CTWImage::ConvertIndexTo24,
       &CTWImage::ConvertRGBATo24},
      {&CTWImage::ConvertRGBTo555, &CTWImage::ConvertMonoTo16, &CTWImage::ConvertIndexTo555,
       &CTWImage::ConvertRGBATo555},
      {&CTWImage::ConvertRGBTo565, &CTWImage::ConvertMonoTo16, &CTWImage::ConvertIndexTo565,
       &CTWImage::ConvertRGBATo565},
      {&CTWImage::ConvertRGBTo8, &CTWImage::ConvertMonoTo8, &CTWImage::ConvertIndexTo8,
       &CTWImage::ConvertRGBATo8},
      {&CTWImage::ConvertRGBTo4, &CTWImage::ConvertMonoTo4, &CTWImage::ConvertIndexTo4,
       &CTWImage::ConvertRGBATo4},
      {&CTWImage::ConvertRGBToPlanar, &CTWImage::ConvertMonoToPlanar,
       &CTWImage::ConvertIndexToPlanar, &CTWImage::ConvertRGBAToPlanar},
  };
  int display;
  switch (m_displayBits) {
    case 32:
      display = 0;
      break;
    case 24:
      display = 1;
      break;
    case 16:
      display = m_rgb565 ? 3 : 2;
      break;
    case 8:
      display = 4;
      break;
    case 4:
      display = m_planar ? 6 : 5;
      break;
    default:
      // The platform makes no screens of 1 or 2 bits; their rows would not fit the 4-bit layouts.
      return nullptr;
  }
  return kTable[display][kind];
}

twdisplay::CImageRows CTWImage::CurrentRows() const {
  const int width = std::max(0, std::min(m_pDecoder->m_width, m_rect.Width()));
  const int monoBytes = std::max(0, std::min(m_srcStride, (width + 7) / 8));
  const bool pair = m_pNextSrcRow != nullptr;
  return {m_srcRow,
          m_pDecoder->m_pPalette,
          m_transparentIndex,
          pair ? m_pairImageRow : m_imageRow,
          pair ? m_pairMaskRow : m_maskRow,
          width,
          monoBytes,
          m_pErrors,
          m_pNextSrcRow,
          pair ? m_imageRow : nullptr,
          pair ? m_maskRow : nullptr};
}

void CTWImage::UpdateBitmaps(CDC* pDC) {
  // Nothing to do outside an attachment, or when a buffer or bitmap object could not be had.
  if (!pDC || !m_pDecoder || !m_imageRow || (m_transparentIndex != -1 && !m_maskRow)) return;
  if (m_displayBits <= 8 && !m_pErrors) return;
  // A bitmap that could not be created must not leave a context drawing into its stock bitmap.
  if (!HasBitmap(m_pImageBitmap) || !HasBitmap(m_pRowBitmap)) return;
  if (m_transparentIndex != -1 && !HasBitmap(m_pMaskBitmap)) return;
  const int width = std::max(0, std::min(m_pDecoder->m_width, m_rect.Width()));
  const int lineBytes =
      m_displayBits == 4 ? 4 * twdisplay::PlaneBytes(width) : m_displayBits * width / 8;
  const Converter convert = ChooseConverter(m_pDecoder->m_bitsPerPixel);
  if (!convert) return;

  CDC imageDC, rowDC;
  imageDC.CreateCompatibleDC(pDC);
  rowDC.CreateCompatibleDC(pDC);
  CBitmap* pOldImage = imageDC.SelectObject(m_pImageBitmap);
  CBitmap* pOldRow = rowDC.SelectObject(m_pRowBitmap);

  m_srcRow = m_pDecoder->m_pRows;
  m_srcStride = m_pDecoder->m_stride;
  m_destLine = m_pDecoder->m_firstRow;
  const int firstLine = m_destLine;
  const int rows = m_pDecoder->m_rowCount, repeat = m_pDecoder->m_repeatCount;
  // Palette displays dither two lines in one pass where a batch has two; the plain loops convert
  // every line alone.
  const bool pairs = m_displayBits <= 8 && m_pDecoder->m_bitsPerPixel != 1 && m_pairImageRow &&
                     (m_transparentIndex == -1 || m_pairMaskRow) &&
                     TWGetSimdLevel() != kTWSimdScalar;
  int copies = repeat;  // lines the source row at m_srcRow has still to fill
  for (int row = 0; row < rows && repeat > 0;) {
    if (copies == repeat && repeat > 1) {
      const int lines = ConvertFirstCopy(convert, width) ? repeat : 1;
      for (int k = 0; k < lines; ++k) {
        PutLine(imageDC, rowDC, m_imageRow, m_maskRow, lineBytes, width);
      }
      copies -= lines;
    } else if (pairs && (copies > 1 || row + 1 < rows)) {
      m_pNextSrcRow = copies > 1 ? m_srcRow : m_srcRow + m_srcStride;
      (this->*convert)();
      m_pNextSrcRow = nullptr;
      PutLine(imageDC, rowDC, m_pairImageRow, m_pairMaskRow, lineBytes, width);
      PutLine(imageDC, rowDC, m_imageRow, m_maskRow, lineBytes, width);
      copies -= 2;
    } else {
      (this->*convert)();
      PutLine(imageDC, rowDC, m_imageRow, m_maskRow, lineBytes, width);
      copies -= 1;
    }
    for (; copies <= 0 && row < rows; copies += repeat) {
      ++row;
      m_srcRow += m_srcStride;
    }
  }
  if (repeat <= 0) m_srcRow += ptrdiff_t(m_srcStride) * std::max(0, rows);
  NoteChangedLines(firstLine, m_destLine);
  imageDC.SelectObject(pOldImage);
  rowDC.SelectObject(pOldRow);
}

// Converts the first of the lines a repeated source row fills, and tells whether the others may
// take its bytes: always where nothing carries from line to line, and under the error diffusion
// only when converting left the errors as they were, so that every further copy would come out
// the same and leave them the same again.
bool CTWImage::ConvertFirstCopy(Converter convert, int width) {
  const bool diffuses = m_displayBits <= 8 && m_pDecoder->m_bitsPerPixel != 1;
  if (!diffuses) {
    (this->*convert)();
    return true;
  }
  const size_t terms = size_t(twdisplay::kColumnTerms) * (size_t(width) + 1);
  if (m_pSavedErrors) std::copy(m_pErrors, m_pErrors + terms, m_pSavedErrors);
  (this->*convert)();
  return m_pSavedErrors && std::equal(m_pErrors, m_pErrors + terms, m_pSavedErrors);
}

void CTWImage::PutLine(CDC& imageDC, CDC& rowDC, const BYTE* pImage, const BYTE* pMask,
                       int lineBytes, int width) {
  imageDC.SelectObject(m_pImageBitmap);
  m_pRowBitmap->SetBitmapBits(lineBytes, pImage);
  imageDC.BitBlt(0, m_destLine, width, 1, &rowDC, 0, 0, SRCCOPY);
  if (m_transparentIndex != -1) {
    imageDC.SelectObject(m_pMaskBitmap);
    m_pRowBitmap->SetBitmapBits(lineBytes, pMask);
    imageDC.BitBlt(0, m_destLine, width, 1, &rowDC, 0, 0, SRCCOPY);
  }
  ++m_destLine;
}

void CTWImage::NoteChangedLines(int first, int end) {
  first = std::max(first, 0);
  end = std::min(end, m_rect.Height());
  if (first >= end) return;
  JoinBand(m_changedTop, m_changedBottom, first, end);
  JoinBand(m_writtenTop, m_writtenBottom, first, end);
}

void CTWImage::Paint(CDC* pDC, CPalette* pPalette, const CRect& rect) {
  CImagePainter painter(*this, pDC, pPalette);
  if (painter.Ready()) painter.Lines(rect, 0, m_rect.Height());
}

void CTWImage::PaintChanged(CDC* pDC, CPalette* pPalette, const CRect& rect) {
  if (m_changedTop == m_changedBottom) return;
  const int height = m_rect.Height();
  const bool natural = rect.Width() == m_rect.Width() && rect.Height() == height;
  CImagePainter painter(*this, pDC, pPalette);
  if (!painter.Ready()) return;
  if (!natural) {
    // A scaled destination maps a band of lines to a band of its own only by rounding.
    painter.Lines(rect, 0, height);
  } else if (!m_bStreamPainted) {
    PaintFirst(painter, rect, m_rect, m_writtenTop, m_writtenBottom);
  } else {
    painter.Lines(Band(rect, m_changedTop, m_changedBottom), m_changedTop,
                  m_changedBottom - m_changedTop);
  }
  m_bStreamPainted = true;
  m_changedTop = m_changedBottom = 0;
}
