/*
 * Loads pages of a graphics file into engine bitmaps and paints the one the document holds.
 * LoadFile first has the engine describe the file; LoadPageFor then picks the image stream's own
 * decoders or the engine, and falls back to the engine when a decoder refuses the file. A load
 * works on a CLoadTarget and local results, and the document's file, description and bitmap change
 * only once it has succeeded. The stream path also writes the window and notification members, so
 * these have to be put back afterwards.
 */
#include "lumora/document/graphics.h"

#include <cstring>
#include <new>

#include "lumora/document/lead_bridge.h"
#include "platform/kernel/file.h"
#include "platform/kernel/handle.h"

namespace {

// The own-decoder path reads the file in blocks of this size.
constexpr DWORD kStreamBlockBytes = 2048;

// A planar display of 4 planes with 1 bit each counts as 4 bits, like a packed one of 1 plane with
// 4 bits.
int DepthOf(CDC* pDC) { return pDC->GetDeviceCaps(BITSPIXEL) * pDC->GetDeviceCaps(PLANES); }

}  // namespace

CTWGraphics::CTWGraphics() { LoadLeadLibrary(); }

// The bitmap goes back to the engine before the library handle is given up, which therefore comes
// last.
CTWGraphics::~CTWGraphics() {
  ReleaseLeadBitmap(m_pBitmap);
  m_pBitmap = nullptr;
  delete m_pDescription;
  m_pDescription = nullptr;
  delete m_pDisplayPalette;
  m_pDisplayPalette = nullptr;
  FreeLeadLibrary(LeadLibraryHandle());
}

int CTWGraphics::GetImageSize(int* pSize) {
  pSize[0] = 0;
  pSize[1] = 0;
  if (!m_pDescription) return 0;
  pSize[0] = m_pDescription->width;
  pSize[1] = m_pDescription->height;
  return 1;
}

// Several engine codes may share one decoder, and 0 means there is none. A type found here is not
// yet a decision to use it: FillDescriptionAs still hands types 3 and 5 to the engine.
int CTWGraphics::FormatToDecoderType(int format) {
  switch (format) {
    case 10:
    case 11:
    case 21:
    case 22:
    case 23:
    case 24:
      return 1;
    case 2:
      return 2;
    case 6:
      return 3;
    case 14:
      return 4;
    case 3:
      return 5;
    default:
      return 0;
  }
}

int CTWGraphics::ReadFileDescription(const char* path, TWFileDescription* d) {
  TWLeadTiffOption option;
  // Page 9999 makes the engine report the number of pages.
  PrepareLeadTiffOption(&option, 9999);
  int status = LeadSetTIFFOption(&option);
  if (status != 1) return MapLeadStatus(status);
  // Until this point *d is untouched, so after a failed option the caller must not read it.
  std::memset(d, 0, sizeof *d);
  return FillDescription(path, d, 0);
}

int CTWGraphics::FillDescription(const char* path, TWFileDescription* d, int keepPages) {
  return FillDescriptionAs(path, d, keepPages, false);
}

// A nonzero keepPages leaves totalPages and currentPage as they are. bEngineLoads overrules the
// format, for a file whose own decoder has already refused it.
int CTWGraphics::FillDescriptionAs(const char* path, TWFileDescription* d, int keepPages,
                                   bool bEngineLoads) {
  TWLeadFileInfo info{};
  int status = LeadFileInfo(path, &info);
  if (status != 1) return MapLeadStatus(status);
  TWLeadFileFacts facts = ReadLeadFileInfo(info);
  d->format = facts.format;
  d->width = facts.width;
  d->height = facts.height;
  d->bitsPerPixel = facts.bitsPerPixel;
  d->fileSize = facts.fileSize;
  d->orientation = facts.orientation;
  d->decoderType = FormatToDecoderType(facts.format);
  // Format 6 maps to type 3, so it ends with type 0 and the engine; format 2 keeps type 2 and goes
  // to the stream.
  if (bEngineLoads || d->decoderType == 0 || d->decoderType == 3 || d->decoderType == 5) {
    d->decoderType = 0;
    d->kind = TW_KIND_ENGINE;
  } else {
    d->kind = TW_KIND_STREAM;
    // The bitmap taken from the image stream is stored bottom-up.
    d->orientation = TW_ORIENT_BOTTOM_UP;
  }
  if (!keepPages) {
    d->totalPages = facts.totalPages;
    d->currentPage = 1;
  }
  return MapLeadStatus(status);
}

// The description is lent, not handed over: a target must not be used after ReplaceDescription has
// deleted it.
CTWGraphics::CLoadTarget CTWGraphics::CurrentTarget() const {
  return {m_strFileName, m_pDescription, m_pWnd, m_nMessage, m_bPaint, m_notifyValue};
}

int CTWGraphics::LoadFile(const CString& path, CWnd* pWnd, UINT nMessage, int bPaint, ULONG value,
                          CDC* pDC) {
  TWFileDescription description;
  int result = ReadFileDescription(path, &description);
  if (result != 0) return result;
  CLoadTarget target{path, &description, pWnd, nMessage, bPaint, value};
  TWLeadBitmap* pBitmap = nullptr;
  bool bByEngine = false;
  // A failed load leaves the document with its file; the stream's settings stay that file's.
  CLoadTarget kept = CurrentTarget();
  result = LoadPageFor(target, &pBitmap, 1, pDC, &bByEngine);
  // The stream path has by now stored the new target's window and value in these members. The old
  // ones go back whatever the outcome; success sets the new ones further down.
  m_pWnd = kept.pWnd;
  m_nMessage = kept.nMessage;
  m_bPaint = kept.bPaint;
  m_notifyValue = kept.value;
  if (!pBitmap) return result != 0 ? result : TW_GRAPHICS_FAILED;
  // After a fallback the description still names the stream and its bottom-up order, so it is
  // filled again for the engine. The page numbers are kept, since the TIFF option now names page 1
  // and no longer asks for the count.
  if (bByEngine) FillDescriptionAs(path, &description, 1, true);
  // Allocated before any member changes, so running out of memory leaves the old file in place and
  // only the new bitmap has to be released.
  TWFileDescription* pCopy = new (std::nothrow) TWFileDescription(description);
  if (!pCopy) {
    ReleaseLeadBitmap(pBitmap);
    return TW_GRAPHICS_FAILED;
  }
  m_strFileName = path;
  m_pWnd = pWnd;
  m_nMessage = nMessage;
  m_bPaint = bPaint;
  m_notifyValue = value;
  ReplaceDescription(pCopy);
  ReplaceBitmap(pBitmap);
  return TW_GRAPHICS_OK;
}

// Takes ownership. The old bitmap is released first, so the argument must not be the one already
// held.
void CTWGraphics::ReplaceBitmap(TWLeadBitmap* pBitmap) {
  ReleaseLeadBitmap(m_pBitmap);
  m_pBitmap = pBitmap;
}

void CTWGraphics::ReplaceDescription(TWFileDescription* pDescription) {
  delete m_pDescription;
  m_pDescription = pDescription;
}

// The caller owns *out. The held bitmap and currentPage stay as they are, but a successful load
// does update m_nColorDepth.
int CTWGraphics::LoadPage(TWLeadBitmap** out, int page, CDC* pDC) {
  bool bByEngine = false;
  return LoadPageFor(CurrentTarget(), out, page, pDC, &bByEngine);
}

int CTWGraphics::LoadPageFor(const CLoadTarget& target, TWLeadBitmap** out, int page, CDC* pDC,
                             bool* pByEngine) {
  *out = nullptr;
  *pByEngine = false;
  if (!target.pDescription) return TW_GRAPHICS_FAILED;
  // The own decoders read the first picture of a file; further pages (of an animated GIF, say)
  // are the engine's.
  if (target.pDescription->kind == TW_KIND_STREAM && page == 1) {
    int result = LoadPageWithStream(out, target, pDC);
    // A file that cannot be opened is reported at once, without trying the engine.
    if (*out || result == TW_GRAPHICS_CANNOT_OPEN) return result;
    // The own decoder refused the file (a progressive JPEG, say): the engine reads it.
    *pByEngine = true;
  }
  // Covers later pages of a stream file too. For a file of the engine's kind the flag stays false,
  // as its description is already right.
  if (target.pDescription->kind == TW_KIND_STREAM) *pByEngine = true;
  return LoadPageWithLead(out, target, page, pDC);
}

int CTWGraphics::LoadPageWithStream(TWLeadBitmap** out, const CLoadTarget& target, CDC* pDC) {
  *out = nullptr;
  HANDLE file = CreateFile(target.path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return TW_GRAPHICS_CANNOT_OPEN;
  // Lent to the stream for this decode only; it is cleared again before returning.
  m_pDC = pDC;
  // The stream makes its display image for a window's context; without the caller's window the
  // picture is decoded into a private offscreen one, which is sent no message.
  CWnd privateWnd;
  CWnd* pWnd = target.pWnd;
  CLoadTarget streamTarget = target;
  // If the offscreen window cannot be made, pWnd stays null, the result is a failure and
  // LoadPageFor turns to the engine.
  if (!pWnd && privateWnd.CreateOffscreen(1, 1)) {
    pWnd = &privateWnd;
    streamTarget.nMessage = 0;
  }
  int result = TW_GRAPHICS_FAILED;
  if (pWnd && DecodeThroughStream(file, pWnd, streamTarget))
    result = ConvertStreamBitmap(out, pWnd);
  // The stream was started with pWnd, which may be the private window that is destroyed on return,
  // so the member must not keep pointing to it.
  m_pWnd = target.pWnd;
  m_pDC = nullptr;
  CloseHandle(file);
  return result;
}

bool CTWGraphics::DecodeThroughStream(HANDLE file, CWnd* pWnd, const CLoadTarget& target) {
  int type = target.pDescription->decoderType;
  int result = BeginDecompress(type, pWnd, target.nMessage, target.bPaint);
  if (result == TW_STREAM_OTHER_TYPE) {
    // The stream keeps one decoder for its type; a document moves on to files of other types.
    delete m_pDecoder;
    m_pDecoder = nullptr;
    m_strMimeType.Empty();
    result = BeginDecompress(type, pWnd, target.nMessage, target.bPaint);
  }
  m_notifyValue = target.value;
  // EndDecompress is called only for a stream that has started and asked for data.
  if (result != TW_STREAM_MORE) return false;
  BYTE block[kStreamBlockBytes];
  DWORD got = 0;
  bool bReadFailed = false;
  // A file of 5000 bytes arrives as 2048, 2048 and 904; if the decoder still wants more, the next
  // read gives 0 and ends the loop. Running out of data is not an error here: EndDecompress
  // decides whether the picture will do.
  while (result == TW_STREAM_MORE) {
    if (!ReadFile(file, block, kStreamBlockBytes, &got, nullptr)) {
      bReadFailed = true;
      break;
    }
    if (got == 0) break;
    result = Decompress(block, static_cast<LONG>(got));
  }
  int end = EndDecompress();
  return !bReadFailed && result != TW_STREAM_ERROR && end != TW_STREAM_ERROR;
}

// Makes an engine bitmap from the stream's display bitmap, which stays the stream's. On success
// the caller owns *out, otherwise it remains null.
int CTWGraphics::ConvertStreamBitmap(TWLeadBitmap** out, CWnd* pWnd) {
  CBitmap* pStreamBitmap = GetBitmap();
  if (!pStreamBitmap || !pStreamBitmap->m_hObject) return TW_GRAPHICS_FAILED;
  TWLeadBitmap* pBitmap = AllocateLeadBitmap();
  if (!pBitmap) return TW_GRAPHICS_FAILED;
  LeadInitBitmap(pBitmap, 0, 0, 0);
  // Without a context there is nothing to convert with: a failure, not an empty picture.
  CDC* pDC = pWnd->GetDC();
  int status = 0;
  int depth = 0;
  if (pDC) {
    HPALETTE hPalette =
        m_pDisplayPalette ? static_cast<HPALETTE>(m_pDisplayPalette->m_hObject) : nullptr;
    status = LeadConvertFromDDB(pDC->m_hDC, pBitmap, *pStreamBitmap, hPalette);
    depth = DepthOf(pDC);
    pWnd->ReleaseDC(pDC);
  }
  int result = MapLeadStatus(status);
  if (result == TW_GRAPHICS_OK) {
    *out = pBitmap;
    m_nColorDepth = depth;
  } else {
    ReleaseLeadBitmap(pBitmap);
  }
  return result;
}

// Prefers the depth of the caller's context, then that of the target's window, and last the file's
// own depth when there is no display to match.
int CTWGraphics::LoadDepth(CDC* pDC, const CLoadTarget& target) {
  if (pDC && pDC->m_hDC) return DepthOf(pDC);
  if (target.pWnd) {
    if (CDC* pWndDC = target.pWnd->GetDC()) {
      int depth = DepthOf(pWndDC);
      target.pWnd->ReleaseDC(pWndDC);
      return depth;
    }
  }
  return target.pDescription->bitsPerPixel;
}

int CTWGraphics::LoadPageWithLead(TWLeadBitmap** out, const CLoadTarget& target, int page,
                                  CDC* pDC) {
  *out = nullptr;
  const TWFileDescription* d = target.pDescription;
  if (!d) return TW_GRAPHICS_FAILED;
  TWLeadBitmap* pBitmap = AllocateLeadBitmap();
  if (!pBitmap) return TW_GRAPHICS_FAILED;
  int depth = LoadDepth(pDC, target);
  TWLeadTiffOption option;
  // The page number reaches the engine only through this option, so it must be set before the
  // load.
  PrepareLeadTiffOption(&option, page);
  int status = LeadSetTIFFOption(&option);
  // Each step runs only if the one before answered 1, so the status mapped at the end is that of
  // the first failure.
  if (status == 1) status = LeadInitBitmap(pBitmap, d->width, d->height, depth);
  if (status == 1) status = LeadLoadBitmap(target.path, pBitmap, depth, 1);
  if (status == 1) {
    *out = pBitmap;
    m_nColorDepth = depth;
  } else {
    ReleaseLeadBitmap(pBitmap);
  }
  return MapLeadStatus(status);
}

int CTWGraphics::Draw(CDC* pDC, CPalette* pPalette, const CRect& source, const CRect& dest) {
  if (!pDC || !m_pBitmap) return TW_GRAPHICS_FAILED;
  // A context without a handle counts as drawn, though nothing is painted.
  if (!pDC->m_hDC) return TW_GRAPHICS_OK;
  RECT clip;
  int region = ::GetClipBox(pDC->m_hDC, &clip);
  // After ERROR the rectangle holds nothing usable, so the engine is given no clip rectangle.
  const RECT* pClip = region == NULLREGION || region == ERROR ? nullptr : &clip;
  RECT from = source;
  RECT to = dest;
  return MapLeadStatus(LeadPaintDC(pDC->m_hDC, m_pBitmap, &from, nullptr, &to, pClip, SRCCOPY));
}

// Without a file this and the page and depth queries answer -1; GetFileSize answers 0, its type
// being unsigned.
int CTWGraphics::GetImageType() { return m_pDescription ? m_pDescription->format : -1; }

ULONG CTWGraphics::GetFileSize() { return m_pDescription ? m_pDescription->fileSize : 0; }

// Nonzero `current` asks for the depth of the last page loaded, zero for the file's own: a 24-bit
// file loaded for an 8-bit display by the engine answers 8 and 24.
int CTWGraphics::GetColorDepth(int current) {
  if (!m_pDescription) return -1;
  return current ? m_nColorDepth : m_pDescription->bitsPerPixel;
}

int CTWGraphics::GetTotalPages() { return m_pDescription ? m_pDescription->totalPages : -1; }

int CTWGraphics::GetCurrentPage() { return m_pDescription ? m_pDescription->currentPage : -1; }
