// The file entry points: description, loading, saving and the page option. Each goes through
// the format table; none knows a format.
#include <sys/stat.h>

#include "imaging/depth_converter.h"
#include "imaging/engine_bitmap.h"
#include "imaging/format_table.h"
#include "imaging/formats/gif_reader.h"
#include "imaging/input_file.h"
#include "imaging/output_file.h"

// The page of the last L_SetTIFFOption; it holds until the next one.
static thread_local int s_nPage = 0;

// Any value that names no single page reads as page 1.
static int RequestedPage() { return s_nPage <= 0 || s_nPage == L_PAGE_COUNT ? 1 : s_nPage; }

static int OpenKnown(const char* path, CTWInputFile& file, const TWFormat*& format) {
  int status = file.Open(path);
  if (status != L_SUCCESS) return status;
  format = CTWFormatTable::Sniff(file.Data(), file.Size());
  return format ? L_SUCCESS : L_ERROR_FILE_FORMAT;
}

// A null handle or a bad depth returns before anything is touched. Past those checks the caller's
// old picture is gone, and a later failure leaves the handle prepared and empty.
static int LoadFromFile(const CTWInputFile& file, int page, LBITMAPHANDLE* pBitmap, int bits) {
  if (!pBitmap) return L_ERROR_NO_BITMAP;
  if (bits != 0 && !CTWEngineBitmap::IsValidDepth(bits)) return L_ERROR_BITS_PER_PIXEL;
  // Release must come before Prepare, which would wipe the pointer. It reads the handle's flags,
  // so the caller must have initialised the handle.
  CTWEngineBitmap::Release(pBitmap);
  CTWEngineBitmap::Prepare(pBitmap, 0, 0, 0);
  const TWFormat* format = CTWFormatTable::Sniff(file.Data(), file.Size());
  if (!format) return L_ERROR_FILE_FORMAT;
  LBITMAPHANDLE loaded;
  CTWEngineBitmap::Prepare(&loaded, 0, 0, 0);
  int status = format->Read(file, page, &loaded);
  if (status == L_SUCCESS) {
    loaded.nPage = page;
    // A reader that recognised a particular variant sets its own code; otherwise the format's
    // first code stands in.
    if (!loaded.Format) loaded.Format = format->nCodes[0];
    // Convert chooses between the grey ramp and the system palette by this flag, so it must be set
    // before the conversion.
    CTWEngineBitmap::UpdateGreyFlag(&loaded);
    if (bits != 0 && bits != loaded.BitsPerPixel)
      status = CTWDepthConverter::Convert(&loaded, &loaded, bits);
  }
  if (status != L_SUCCESS) {
    CTWEngineBitmap::Release(&loaded);
    return status;
  }
  CTWEngineBitmap::Adopt(pBitmap, &loaded);
  return L_SUCCESS;
}

extern "C" {

// The page is stored unchecked and per thread. It steers later L_FileInfo and L_LoadBitmap calls
// on this thread, and whether L_SaveBitmap appends.
int L_SetTIFFOption(const LTIFFOPTIONS* pOptions) {
  if (!pOptions) return L_ERROR_INV_PARAMETER;
  s_nPage = pOptions->PageNumber;
  return L_SUCCESS;
}

int L_FileInfo(const char* pszFile, LFILEINFO* pInfo) {
  if (!pInfo) return L_ERROR_INV_PARAMETER;
  CTWInputFile file;
  const TWFormat* format = nullptr;
  int status = OpenKnown(pszFile, file, format);
  if (status != L_SUCCESS) return status;
  // Filled locally, so the caller's structure stays unchanged when the format's Info fails.
  LFILEINFO info{};
  status = format->Info(file, RequestedPage(), &info);
  if (status != L_SUCCESS) return status;
  // The field has 32 bits, so a size beyond it is reported as the largest value instead of
  // wrapping.
  info.SizeDisk = file.Size() > 0xFFFFFFFFull ? 0xFFFFFFFFu : DWORD(file.Size());
  info.ViewPerspective = L_VIEW_BOTTOM_UP;
  info.PageNumber = RequestedPage();
  info.SizeMem =
      DWORD(CTWEngineBitmap::BytesPerLine(info.Width, info.BitsPerPixel) * size_t(info.Height));
  *pInfo = info;
  return L_SUCCESS;
}

int L_LoadBitmap(const char* pszFile, pBITMAPHANDLE pBitmap, int nBitsPerPixel, int nOrder) {
  if (!pBitmap) return L_ERROR_NO_BITMAP;
  CTWInputFile file;
  int status = file.Open(pszFile);
  // When the file cannot be opened the old pixels are released, but the handle's size and depth
  // fields stay.
  if (status != L_SUCCESS) {
    CTWEngineBitmap::Release(pBitmap);
    return status;
  }
  return LoadFromFile(file, RequestedPage(), pBitmap, nBitsPerPixel);
}

// Appending needs an existing TIFF at the path and a page number from 2 on.
static bool AppendsPage(const char* path, const TWFormat& format) {
  // Tests the page as it was set, not RequestedPage, which would turn unset into 1. With page 2
  // set, saving over an existing TIFF appends; with page 1 it does not.
  if (format.nCodes[0] != L_FMT_TIFF || s_nPage < 2 || s_nPage == L_PAGE_COUNT) return false;
  CTWInputFile existing;
  return existing.Open(path) == L_SUCCESS &&
         CTWFormatTable::Sniff(existing.Data(), existing.Size()) == &format;
}

// The caller's picture is not modified: a depth change goes into a separate handle. Begin, Write
// and Commit run in that order, each after the previous step has succeeded, so a failed write is
// not committed.
int L_SaveBitmap(const char* pszFile, pBITMAPHANDLE pBitmap, int nFormat, int nBitsPerPixel,
                 int nQuality) {
  if (!CTWEngineBitmap::HasPixels(pBitmap)) return L_ERROR_NO_BITMAP;
  const TWFormat* format = CTWFormatTable::ForCode(nFormat);
  if (!format) return L_ERROR_FILE_FORMAT;
  int bits = nBitsPerPixel == 0 ? pBitmap->BitsPerPixel : nBitsPerPixel;
  if (!CTWEngineBitmap::IsValidDepth(bits)) return L_ERROR_BITS_PER_PIXEL;
  // The format has the last word on depth, so the result can differ from what the caller asked
  // for.
  bits = CTWFormatTable::WriteDepth(*format, bits);
  // Zero or a negative quality selects the default, and 150 is cut to 100. AppendsPage looks at
  // the existing file here, before Begin is given the same path.
  TWSaveOptions options{nFormat,
                        nQuality <= 0    ? L_DEFAULT_QUALITY
                        : nQuality > 100 ? 100
                                         : nQuality,
                        AppendsPage(pszFile, *format)};
  const LBITMAPHANDLE* source = pBitmap;
  LBITMAPHANDLE converted;
  CTWEngineBitmap::Prepare(&converted, 0, 0, 0);
  int status = L_SUCCESS;
  if (bits != pBitmap->BitsPerPixel) {
    status = CTWDepthConverter::Convert(pBitmap, &converted, bits);
    source = &converted;
  }
  CTWOutputFile out;
  if (status == L_SUCCESS) status = out.Begin(pszFile, options.bAppend);
  if (status == L_SUCCESS) status = format->Write(source, options, out);
  if (status == L_SUCCESS) status = out.Commit();
  // Does nothing when no conversion was needed, because the handle was prepared empty.
  CTWEngineBitmap::Release(&converted);
  return status;
}

// Uses the page number passed in, not the one kept by L_SetTIFFOption.
int L_GetGIFPageDelay(const char* pszFile, int nPage, int* pnDelay) {
  if (!pnDelay) return L_ERROR_INV_PARAMETER;
  CTWInputFile file;
  int status = file.Open(pszFile);
  return status == L_SUCCESS ? CTWGifReader::PageDelay(file, nPage, pnDelay) : status;
}

int L_GetGIFLoopCount(const char* pszFile, int* pnLoops) {
  if (!pnLoops) return L_ERROR_INV_PARAMETER;
  CTWInputFile file;
  int status = file.Open(pszFile);
  return status == L_SUCCESS ? CTWGifReader::LoopCount(file, pnLoops) : status;
}

}  // extern "C"
