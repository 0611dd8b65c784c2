// Pages, saving and printing of CTWGraphics.
#include <algorithm>
#include <cstring>

#include "lumora/document/graphics.h"
#include "lumora/document/lead_bridge.h"

namespace {

struct WriteDepths {
  int format;
  long mask;  // bit 0: 1 bpp, bit 2: 4, bit 3: 8, bit 4: 16, bit 5: 24, bit 6: 32
};

// A mask combines the depths one format can be written in: 0x2D sets bits 0, 2, 3 and 5, which are
// 1, 4, 8 and 24 bits per pixel.
const WriteDepths s_writeDepths[] = {
    {1, 0x2D},  {6, 0x2D},  {14, 0x2D}, {2, 0x08},  {5, 0x08},  {16, 0x08}, {3, 0x3D},  {4, 0x78},
    {10, 0x20}, {11, 0x20}, {20, 0x20}, {21, 0x20}, {22, 0x20}, {23, 0x20}, {24, 0x20}, {15, 0x28},
    {17, 0x39}, {25, 0x01}, {26, 0x01}, {27, 0x01}, {28, 0x01}, {29, 0x01},
};

// LeadSaveBitmap takes no page number, so the page is set in the engine's TIFF options beforehand.
// Returns the raw engine status, where 1 is success.
int SetEnginePage(int page) {
  TWLeadTiffOption option;
  PrepareLeadTiffOption(&option, page);
  return LeadSetTIFFOption(&option);
}

}  // namespace

int CTWGraphics::GotoPage(int page, int force, CDC* pDC) {
  if (!m_pDescription) return TW_GRAPHICS_FAILED;
  if (page < 1 || page > m_pDescription->totalPages) return TW_GRAPHICS_BAD_PAGE;
  if (page == m_pDescription->currentPage && !force) return TW_GRAPHICS_FAILED;
  TWLeadBitmap* pBitmap = nullptr;
  bool bByEngine = false;
  int result = LoadPageFor(CurrentTarget(), &pBitmap, page, pDC, &bByEngine);
  // Nothing is replaced until the page has loaded, so a failed turn leaves the current page and
  // bitmap in place.
  if (!pBitmap) return result;
  ReplaceBitmap(pBitmap);
  // Pages of one file may differ in size and depth; the page fields stay.
  FillDescriptionAs(m_strFileName, m_pDescription, 1, bByEngine);
  m_pDescription->currentPage = page;
  return result;
}

// Needs a description. A last page of 0 means the end, -1 in either place means the current page,
// and a last page past the end is cut back. With 5 pages and page 3 current, (-1, 0) gives 3 to 5,
// (2, 9) gives 2 to 5, and (4, -1) gives 4 to 3, which is refused. The first page is not checked
// against 1 here; the callers do that.
bool CTWGraphics::ResolvePageRange(int firstPage, int lastPage, int* pFirst, int* pLast) const {
  const TWFileDescription& d = *m_pDescription;
  *pFirst = firstPage == -1 ? d.currentPage : firstPage;
  if (lastPage == 0)
    *pLast = d.totalPages;
  else if (lastPage == -1)
    *pLast = d.currentPage;
  else
    *pLast = std::min(lastPage, d.totalPages);
  return *pLast >= *pFirst;
}

// The bitmap of `page`: the current one, or a page loaded for the moment (*pTemporary set).
int CTWGraphics::PageBitmap(int page, TWLeadBitmap** out, bool* pTemporary) {
  *pTemporary = false;
  *out = nullptr;
  // The current page is taken from memory, so operations applied to it are included; other pages
  // are loaded for the purpose. The caller releases a temporary bitmap but must leave the current
  // one alone.
  if (page == m_pDescription->currentPage) {
    *out = m_pBitmap;
    return m_pBitmap ? TW_GRAPHICS_OK : TW_GRAPHICS_NO_BITMAP;
  }
  *pTemporary = true;
  return LoadPage(out, page, nullptr);
}

int CTWGraphics::SaveBitmapTo(const char* path, TWLeadBitmap* pBitmap, int format, int bits,
                              int quality) {
  if (bits == 0 && m_pDescription) bits = m_pDescription->bitsPerPixel;
  return MapLeadStatus(LeadSaveBitmap(path, pBitmap, format, bits, quality));
}

int CTWGraphics::SaveFile(CString& path, int format, int bits, int quality, int firstPage,
                          int lastPage, CSize*) {
  if (!m_pDescription) return TW_GRAPHICS_FAILED;
  // Here -1 asks for the file's own format or depth, while SavePage uses 0 for that.
  if (format == -1) format = m_pDescription->format;
  if (bits == -1) bits = m_pDescription->bitsPerPixel;
  int first, last;
  if (!ResolvePageRange(firstPage, lastPage, &first, &last)) return TW_GRAPHICS_EMPTY_RANGE;
  if (first < 1) return TW_GRAPHICS_BAD_PAGE;
  int result = TW_GRAPHICS_OK;
  // Stops at the first page that fails, without undoing the pages already written. Pages 3 to 5
  // are numbered 1 to 3 for the engine.
  for (int page = first; page <= last && result == TW_GRAPHICS_OK; ++page) {
    TWLeadBitmap* pBitmap = nullptr;
    bool bTemporary = false;
    result = PageBitmap(page, &pBitmap, &bTemporary);
    if (result == TW_GRAPHICS_OK) {
      // The engine writes its first page anew and appends the later ones.
      int status = SetEnginePage(page - first + 1);
      result =
          status == 1 ? SaveBitmapTo(path, pBitmap, format, bits, quality) : MapLeadStatus(status);
    }
    if (bTemporary) ReleaseLeadBitmap(pBitmap);
  }
  return result;
}

int CTWGraphics::SavePage(char* path, int page, int format, int bits, int quality) {
  if (!m_pDescription) return TW_GRAPHICS_BAD_PAGE;
  if (page == 0) page = m_pDescription->currentPage;
  if (page < 1 || page > m_pDescription->totalPages) return TW_GRAPHICS_BAD_PAGE;
  if (format == 0) format = m_pDescription->format;
  if (bits == 0) bits = m_pDescription->bitsPerPixel;
  if (!m_pBitmap) return TW_GRAPHICS_NO_BITMAP;
  int status = SetEnginePage(page);
  if (status == 1) {
    // A null path writes to the document's own file name.
    CString name = path ? CString(path) : m_strFileName;
    status = LeadSaveBitmap(name, m_pBitmap, format, bits, quality);
  }
  return MapLeadStatus(status);
}

int CTWGraphics::PrintFile(CDC* pDC, int, int firstPage, int lastPage) {
  if (!m_pDescription || !pDC) return TW_GRAPHICS_FAILED;
  int first, last;
  if (!ResolvePageRange(firstPage, lastPage, &first, &last)) return TW_GRAPHICS_EMPTY_RANGE;
  if (first < 1) return TW_GRAPHICS_BAD_PAGE;
  const int width = m_pDescription->width, height = m_pDescription->height;
  int result = TW_GRAPHICS_OK;
  for (int page = first; page <= last && result == TW_GRAPHICS_OK; ++page) {
    TWLeadBitmap* pBitmap = nullptr;
    bool bTemporary = false;
    result = PageBitmap(page, &pBitmap, &bTemporary);
    // The engine's print call returns a device context, not a status, so the result tells only
    // whether the pages could be obtained.
    if (result == TW_GRAPHICS_OK) LeadPrintBitmapExt(pDC->m_hDC, pBitmap, 1, 1, width, height, 1);
    if (bTemporary) ReleaseLeadBitmap(pBitmap);
  }
  return result;
}

int CTWGraphics::PrintPage(CDC* pDC, const CRect& rect) {
  if (!m_pBitmap) return TW_GRAPHICS_NO_BITMAP;
  LeadPrintBitmapExt(pDC ? pDC->m_hDC : nullptr, m_pBitmap, rect.top, rect.left, rect.Width(),
                     rect.Height(), 0);
  return TW_GRAPHICS_OK;
}

int CTWGraphics::GetWriteColorDepth(int format, long* mask) {
  if (!mask) return 0;
  *mask = 0;
  // A format that is not listed leaves the mask at 0, and the return value is 0 either way.
  for (const WriteDepths& entry : s_writeDepths) {
    if (entry.format == format) *mask = entry.mask;
  }
  return 0;
}
