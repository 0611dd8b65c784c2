// The row converters of direct-colour displays (32, 24 and 16 bits per pixel): each is one instance
// of the shared pixel loop with its display's pixel writer.
#include "lumora/display/display_image.h"
#include "lumora/display/image_rows.h"
#include "lumora/display/pixel_writers.h"
#include "lumora/display/row_conversion.h"

using namespace twdisplay;

namespace {

// Takes neither the transparent index nor the mask row, so a row converted here writes image
// pixels only.
template <class Writer>
void ConvertRgb(const CImageRows& rows) {
  ConvertRgbPixelsDirect(rows.m_pSource, Writer(), rows.m_pImage, rows.m_width);
}

// Serves sources of 2 to 8 bits per pixel; the colours come from the attached decoder's palette,
// and a transparent index of -1 means none.
template <class Writer>
void ConvertIndex(const CImageRows& rows) {
  CDirectMapping<Writer> mapping;
  ConvertPixels(CIndexSource{rows.m_pSource, rows.m_pTable, rows.m_transparentIndex}, mapping,
                Writer(), rows.m_pImage, rows.m_pMask, rows.m_width);
}

template <class Writer>
void ConvertRgba(const CImageRows& rows) {
  // No transparent index goes in, as alpha decides; the mask row is null unless the image was
  // built with an index other than -1.
  ConvertPixels(CRgbaSource{rows.m_pSource}, CDirectMapping<Writer>(), Writer(), rows.m_pImage,
                rows.m_pMask, rows.m_width);
}

template <class Writer>
void ConvertMono(const CImageRows& rows) {
  // The length counts source bytes, not pixels: a width of 10 gives (10 + 7) / 8 = 2, or less if
  // the stride is shorter.
  ConvertMonoPixels(rows.m_pSource, rows.m_monoBytes, Writer(), rows.m_pImage, 0,
                    Writer::kMonoWhite);
}

}  // namespace

// UpdateBitmaps calls the chosen converter once per destination line, and CurrentRows must run
// each time because m_srcRow moves on between rows; it needs an attached decoder.
void CTWImage::ConvertRGBTo32() { ConvertRgb<CWriter32>(CurrentRows()); }
void CTWImage::ConvertIndexTo32() { ConvertIndex<CWriter32>(CurrentRows()); }
void CTWImage::ConvertMonoTo32() { ConvertMono<CWriter32>(CurrentRows()); }
void CTWImage::ConvertRGBTo24() { ConvertRgb<CWriter24>(CurrentRows()); }
void CTWImage::ConvertIndexTo24() { ConvertIndex<CWriter24>(CurrentRows()); }
void CTWImage::ConvertMonoTo24() { ConvertMono<CWriter24>(CurrentRows()); }
void CTWImage::ConvertRGBTo555() { ConvertRgb<CWriter555>(CurrentRows()); }
void CTWImage::ConvertIndexTo555() { ConvertIndex<CWriter555>(CurrentRows()); }
// Chosen over the 555 form when the constructor's probe pixel did not read back unchanged.
void CTWImage::ConvertRGBTo565() { ConvertRgb<CWriter565>(CurrentRows()); }
void CTWImage::ConvertIndexTo565() { ConvertIndex<CWriter565>(CurrentRows()); }
void CTWImage::ConvertRGBATo32() { ConvertRgba<CWriter32>(CurrentRows()); }
void CTWImage::ConvertRGBATo24() { ConvertRgba<CWriter24>(CurrentRows()); }
void CTWImage::ConvertRGBATo555() { ConvertRgba<CWriter555>(CurrentRows()); }
void CTWImage::ConvertRGBATo565() { ConvertRgba<CWriter565>(CurrentRows()); }
// Both 16-bit layouts: all bits clear or all set.
void CTWImage::ConvertMonoTo16() { ConvertMono<CWriter555>(CurrentRows()); }
