/*
 * Reads GIF pages by walking the file's records in order with giflib. Walk opens the data and runs
 * a CTWGifWalker, which leaves its findings in a shared TWGifWalk. With a canvas set, the walker
 * draws each image up to the target page and stops there; without one it skips the pixel data and
 * counts to the end. Read uses the first kind of walk, while Info, PageDelay and LoopCount use the
 * second.
 */
#include "imaging/formats/gif_reader.h"

#include <gif_lib.h>

#include <cstring>
#include <new>

#include "imaging/depth_converter.h"
#include "imaging/engine_bitmap.h"
#include "imaging/input_file.h"

namespace {

const DWORD kBackground = 0xFFFFFF;

// Borrows the file's bytes for giflib's read callback. nPos never passes nSize, so the remaining
// length cannot wrap.
struct TWGifSource {
  const BYTE* pData;
  size_t nSize;
  size_t nPos;
};

int ReadFn(GifFileType* gif, GifByteType* out, int length) {
  auto* src = static_cast<TWGifSource*>(gif->UserData);
  // Near the end giflib gets fewer bytes than it asked for: with 10 left and 255 wanted it gets
  // 10, and takes the short count as a failed read.
  size_t n = src->nSize - src->nPos < size_t(length) ? src->nSize - src->nPos : size_t(length);
  std::memcpy(out, src->pData + src->nPos, n);
  src->nPos += n;
  return int(n);
}

// What a walk through the file found.
struct TWGifWalk {
  int nTargetPage = 0;               // the page to compose (0: none, only count)
  LBITMAPHANDLE* pCanvas = nullptr;  // 24 bits, the logical screen, when composing
  int nPages = 0;                    // complete images seen
  int nTargetDelay = 0;
  // Stays -1 unless a loop extension is found, so a stored count of 0 can be told apart from none.
  int nLoops = -1;
  int nInterlaced = 0;
  int nWidth = 0, nHeight = 0, nMapBits = 8;  // the logical screen
};

// The previous image's area and disposal, applied before the next image is drawn.
struct TWDisposal {
  // The right and bottom edges are exclusive, and an area wholly off the screen is empty.
  int nMethod = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // clipped to the screen
  BYTE* pSaved = nullptr;                        // method 3: the covered rows, 3 bytes a pixel
};

// Does a single pass over an open file. It borrows the giflib handle and the walk record, and owns
// the saved area and the line buffer.
class CTWGifWalker {
 public:
  CTWGifWalker(GifFileType* gif, TWGifWalk& walk) : m_pGif(gif), m_walk(walk) {}
  ~CTWGifWalker() {
    delete[] m_disposal.pSaved;
    delete[] m_pLine;
  }
  int Run();

 private:
  int OnExtension();
  int OnImage();
  int SkipImage();
  int DrawImage(const ColorMapObject* map);
  void Dispose();
  int SaveArea();
  void FillArea(int left, int top, int right, int bottom);

  GifFileType* m_pGif;
  TWGifWalk& m_walk;
  GraphicsControlBlock m_gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  TWDisposal m_disposal;
  GifPixelType* m_pLine = nullptr;
};

int CTWGifWalker::Run() {
  // The canvas must be filled before the first image, which may cover only part of the screen or
  // leave transparent pixels.
  if (m_walk.pCanvas) FillArea(0, 0, m_walk.pCanvas->Width, m_walk.pCanvas->Height);
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(m_pGif, &type) == GIF_ERROR) return L_ERROR_FILE_CORRUPT;
    int status = L_SUCCESS;
    if (type == EXTENSION_RECORD_TYPE)
      status = OnExtension();
    else if (type == IMAGE_DESC_RECORD_TYPE)
      status = OnImage();
    else if (type == TERMINATE_RECORD_TYPE)
      return L_SUCCESS;
    if (status != L_SUCCESS) return status;
    // A composing walk ends as soon as the target is drawn, so damage further on does not spoil
    // the page. A counting walk has to go on to the terminator.
    if (m_walk.pCanvas && m_walk.nPages == m_walk.nTargetPage) return L_SUCCESS;
  }
}

int CTWGifWalker::OnExtension() {
  int code = 0;
  GifByteType* ext = nullptr;
  if (DGifGetExtension(m_pGif, &code, &ext) == GIF_ERROR) return L_ERROR_FILE_CORRUPT;
  // The first byte of an extension block is its length; the data starts at ext + 1.
  bool netscape = code == APPLICATION_EXT_FUNC_CODE && ext && ext[0] == 11 &&
                  std::memcmp(ext + 1, "NETSCAPE2.0", 11) == 0;
  if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
    DGifExtensionToGCB(ext[0], ext + 1, &m_gcb);
  // All sub-blocks must be consumed, wanted or not, or the next record type would be read from the
  // middle of this extension.
  while (ext) {
    if (DGifGetExtensionNext(m_pGif, &ext) == GIF_ERROR) return L_ERROR_FILE_CORRUPT;
    // The loop count is little-endian: bytes 5 and 0 give 5.
    if (netscape && ext && ext[0] >= 3 && ext[1] == 1) m_walk.nLoops = ext[2] | (ext[3] << 8);
  }
  return L_SUCCESS;
}

// Steps over the compressed blocks without decoding them, so counting is cheap but does not notice
// bad pixel data.
int CTWGifWalker::SkipImage() {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(m_pGif, &codeSize, &block) == GIF_ERROR) return L_ERROR_FILE_CORRUPT;
  while (block)
    if (DGifGetCodeNext(m_pGif, &block) == GIF_ERROR) return L_ERROR_FILE_CORRUPT;
  return L_SUCCESS;
}

int CTWGifWalker::OnImage() {
  if (DGifGetImageDesc(m_pGif) == GIF_ERROR) return L_ERROR_FILE_CORRUPT;
  const GifImageDesc& d = m_pGif->Image;
  if (d.Width <= 0 || d.Height <= 0 || d.Width > L_MAX_SIDE || d.Height > L_MAX_SIDE)
    return L_ERROR_FILE_CORRUPT;
  int page = m_walk.nPages + 1;
  // Pages before the target are drawn as well, because later images build on what they leave
  // behind.
  bool draw = m_walk.pCanvas && page <= m_walk.nTargetPage;
  if (page == 1) m_walk.nInterlaced = d.Interlace;
  int status;
  if (draw) {
    // An image's own colour table takes precedence over the global one; with neither, the pixels
    // have no colours.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : m_pGif->SColorMap;
    status = map ? DrawImage(map) : L_ERROR_FILE_CORRUPT;
  } else {
    status = SkipImage();
  }
  if (status != L_SUCCESS) return status;
  if (page == m_walk.nTargetPage) m_walk.nTargetDelay = m_gcb.DelayTime;
  // The page is counted only once its data has been read, so nPages leaves out an image that is
  // cut short.
  m_walk.nPages = page;
  // A graphics control block applies to one image. Without the reset, its delay, transparency and
  // disposal would carry over to an image that has none.
  m_gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  return L_SUCCESS;
}

void CTWGifWalker::FillArea(int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y) {
    BYTE* row = CTWEngineBitmap::ShownRow(m_walk.pCanvas, y);
    for (int x = left; x < right; ++x) SetRawPixel(row, x, 24, kBackground);
  }
}

// Undoes the previous image as its disposal asks, then clears the record. Before the first image
// the method is 0 and nothing is drawn.
void CTWGifWalker::Dispose() {
  TWDisposal& d = m_disposal;
  if (d.nMethod == DISPOSE_BACKGROUND) {
    FillArea(d.left, d.top, d.right, d.bottom);
  } else if (d.nMethod == DISPOSE_PREVIOUS && d.pSaved) {
    size_t bytes = size_t(d.right - d.left) * 3;
    for (int y = d.top; y < d.bottom; ++y)
      std::memcpy(CTWEngineBitmap::ShownRow(m_walk.pCanvas, y) + size_t(d.left) * 3,
                  d.pSaved + bytes * size_t(y - d.top), bytes);
  }
  delete[] d.pSaved;
  d = TWDisposal{};
}

int CTWGifWalker::SaveArea() {
  TWDisposal& d = m_disposal;
  size_t bytes = size_t(d.right - d.left) * 3;
  // The extra byte keeps the request above zero when the area is empty.
  d.pSaved = new (std::nothrow) BYTE[bytes * size_t(d.bottom - d.top) + 1];
  if (!d.pSaved) return L_ERROR_NO_MEMORY;
  for (int y = d.top; y < d.bottom; ++y)
    std::memcpy(d.pSaved + bytes * size_t(y - d.top),
                CTWEngineBitmap::ShownRow(m_walk.pCanvas, y) + size_t(d.left) * 3, bytes);
  return L_SUCCESS;
}

int CTWGifWalker::DrawImage(const ColorMapObject* map) {
  // This must come first: the lines below overwrite the previous area, and SaveArea has to copy
  // the canvas after that disposal. This image's own disposal waits for the next call, so the
  // target page keeps its image.
  Dispose();
  const GifImageDesc& img = m_pGif->Image;
  LBITMAPHANDLE* canvas = m_walk.pCanvas;
  TWDisposal& d = m_disposal;
  d.nMethod = m_gcb.DisposalMode;
  // Clipping keeps left <= right and top <= bottom. On a canvas 100 wide, an image at 80 with
  // width 50 covers 80 to 100, and one at 120 becomes the empty span 100 to 100.
  d.left = img.Left < canvas->Width ? img.Left : canvas->Width;
  d.top = img.Top < canvas->Height ? img.Top : canvas->Height;
  d.right = img.Left + img.Width < canvas->Width ? img.Left + img.Width : canvas->Width;
  d.bottom = img.Top + img.Height < canvas->Height ? img.Top + img.Height : canvas->Height;
  if (d.nMethod == DISPOSE_PREVIOUS && SaveArea() != L_SUCCESS) return L_ERROR_NO_MEMORY;
  delete[] m_pLine;
  // Sized by the image, not the canvas, since giflib decodes whole lines and the width can differ
  // from image to image.
  m_pLine = new (std::nothrow) GifPixelType[size_t(img.Width)];
  if (!m_pLine) return L_ERROR_NO_MEMORY;
  // Interlaced images arrive in four passes: rows 0, 8, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  int passes = img.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    int start = img.Interlace ? kStart[pass] : 0, step = img.Interlace ? kStep[pass] : 1;
    for (int line = start; line < img.Height; line += step) {
      if (DGifGetLine(m_pGif, m_pLine, img.Width) == GIF_ERROR) return L_ERROR_FILE_CORRUPT;
      int y = img.Top + line;
      // The line is decoded before this test, because rows below the canvas must still be consumed
      // to keep the stream in step.
      if (y >= canvas->Height) continue;
      BYTE* row = CTWEngineBitmap::ShownRow(canvas, y);
      for (int x = 0; x < img.Width && img.Left + x < canvas->Width; ++x) {
        int index = m_pLine[x];
        // Without transparency the value is -1, which no pixel index equals.
        if (index == m_gcb.TransparentColor) continue;
        DWORD color = 0;
        // An index beyond the colour table is drawn black rather than read out of range.
        if (index < map->ColorCount) {
          const GifColorType& c = map->Colors[index];
          color = BgrxFromRgb(c.Red, c.Green, c.Blue);
        }
        SetRawPixel(row, img.Left + x, 24, color);
      }
    }
  }
  return L_SUCCESS;
}

// Opens the file with giflib and walks it; the canvas, when given, is allocated here.
int Walk(const CTWInputFile& file, TWGifWalk& walk) {
  // The source must outlive the giflib handle, which keeps a pointer to it; both end in this
  // function.
  TWGifSource source{file.Data(), file.Size(), 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, ReadFn, &error);
  if (!gif) return L_ERROR_FILE_CORRUPT;
  int status = L_SUCCESS;
  // Filled in before the walk, so Info has the screen size even when a later record fails.
  walk.nWidth = gif->SWidth;
  walk.nHeight = gif->SHeight;
  if (gif->SColorMap) walk.nMapBits = gif->SColorMap->BitsPerPixel;
  if (walk.pCanvas) {
    status = CTWEngineBitmap::Allocate(walk.pCanvas, gif->SWidth, gif->SHeight, 24);
    if (status == L_ERROR_INV_PARAMETER) status = L_ERROR_FILE_CORRUPT;
  }
  if (status == L_SUCCESS) {
    CTWGifWalker walker(gif, walk);
    status = walker.Run();
  }
  DGifCloseFile(gif, &error);
  return status;
}

// A walk to the end that failed part way still knows the pages before the damage.
int CountPages(const CTWInputFile& file, TWGifWalk& walk) {
  int status = Walk(file, walk);
  // Three whole images followed by a broken fourth count as 3 pages and success. An error is
  // returned only when no image was complete.
  return walk.nPages > 0 ? L_SUCCESS : status == L_SUCCESS ? L_ERROR_NO_PAGES : status;
}

}  // namespace

bool CTWGifReader::Sniff(const BYTE* data, size_t size) {
  return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

int CTWGifReader::Info(const CTWInputFile& file, int page, LFILEINFO* info) {
  TWGifWalk walk;
  walk.nTargetPage = page;
  int status = CountPages(file, walk);
  if (status != L_SUCCESS) return status;
  if (page > walk.nPages) return L_ERROR_PAGE_NOT_FOUND;
  info->Format = L_FMT_GIF;
  info->Width = walk.nWidth;
  info->Height = walk.nHeight;
  info->BitsPerPixel = 8;
  info->BitsPerSample = walk.nMapBits;
  info->SamplesPerPixel = 1;
  info->Flags = L_INFO_PALETTE | (walk.nInterlaced ? L_INFO_INTERLACED : 0);
  info->Delay = walk.nTargetDelay;
  info->LoopCount = walk.nLoops;
  info->TotalPages = walk.nPages;
  // Checked at 24 bits because Read composes every page at that depth, even one that ends up at 8.
  status = CTWEngineBitmap::CheckSize(info->Width, info->Height, 24);
  return status == L_ERROR_INV_PARAMETER ? L_ERROR_FILE_CORRUPT : status;
}

int CTWGifReader::Read(const CTWInputFile& file, int page, LBITMAPHANDLE* bitmap) {
  TWGifWalk walk;
  walk.nTargetPage = page;
  walk.pCanvas = bitmap;
  int status = Walk(file, walk);
  if (status != L_SUCCESS) return status;
  // Reached when the file ends properly before the requested page.
  if (walk.nPages < page) return L_ERROR_PAGE_NOT_FOUND;
  // At 8 bits only when that is exact.
  LBITMAPHANDLE indexed;
  CTWEngineBitmap::Prepare(&indexed, 0, 0, 0);
  // The 24-bit canvas is replaced only if the conversion succeeds; otherwise the page stays as
  // composed.
  if (CTWDepthConverter::ExactPalette(bitmap, &indexed, 8))
    CTWEngineBitmap::Adopt(bitmap, &indexed);
  bitmap->nDelay = walk.nTargetDelay;
  bitmap->Format = L_FMT_GIF;
  return L_SUCCESS;
}

int CTWGifReader::PageDelay(const CTWInputFile& file, int page, int* delay) {
  // Page 0 would mean "no target" to the walk and come back as a delay of 0.
  if (page < 1) return L_ERROR_INV_PARAMETER;
  TWGifWalk walk;
  walk.nTargetPage = page;
  int status = Walk(file, walk);
  // An error after the wanted page is ignored, since its delay is already known.
  if (status != L_SUCCESS && walk.nPages < page) return status;
  if (walk.nPages < page) return L_ERROR_PAGE_NOT_FOUND;
  *delay = walk.nTargetDelay;
  return L_SUCCESS;
}

int CTWGifReader::LoopCount(const CTWInputFile& file, int* loops) {
  TWGifWalk walk;
  // No target page is set; the walk covers the whole file, so the loop extension is found wherever
  // it stands.
  int status = CountPages(file, walk);
  if (status != L_SUCCESS) return status;
  *loops = walk.nLoops;
  return L_SUCCESS;
}
