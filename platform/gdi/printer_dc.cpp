/*
 * Implements printer contexts as memory contexts over one page bitmap, handing each finished page
 * to the registered sink. CreateDC builds the state that hangs off the context; StartDoc opens a
 * job, StartPage and EndPage bracket each page, and EndDoc or AbortDoc drops the job, after which
 * the same context can start another document. The sink, the last error text and the job counter
 * are shared by the whole process. The CDC methods only forward to the global functions with their
 * own handle.
 */
#include "platform/gdi/printer_dc.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/gdi/cdc.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_handles.h"
#include "platform/gdi/print_sink.h"
#include "platform/kernel/handle.h"

// The printer state behind a printer context.
struct CPrinterState {
  std::string device;
  std::string output;  // a PDF file, or empty for the printer
  PaperSize paper;
  // Created once with the context and reused for each page, so its pixels must reach the sink
  // before the next StartPage clears them.
  HBITMAP page;
  // Owned here, and non-null exactly while a document is open.
  CPrintJob* pJob = nullptr;
  int nJob = 0;
  // Implies that pJob is set: StartPage requires a job and DropJob clears both, which lets EndPage
  // use pJob without testing it.
  bool bPageOpen = false;
};

namespace {

CPrintSink* g_pPrintSink = nullptr;
// Replaced by each recorded failure and not cleared by success, so it means something only after a
// call has failed.
std::string g_lastPrintError;
int g_nLastJob = 0;

int Fail(const std::string& reason) {
  g_lastPrintError = reason;
  return SP_ERROR;
}

bool EndsWithPdf(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  // The cast matters because tolower is undefined for negative char values, which bytes of
  // non-ASCII names can be.
  for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".pdf";
}

// The territory of a locale name such as "en_CA.UTF-8@euro".
std::string Territory(const char* locale) {
  // For "en_CA.UTF-8@euro" the underscore is at 2 and the dot at 5, so two characters from
  // position 3 give "CA". A name without an underscore, such as "C", gives an empty string.
  std::string name = locale;
  size_t underscore = name.find('_');
  if (underscore == std::string::npos) return std::string();
  size_t end = name.find_first_of(".@", underscore);
  return name.substr(underscore + 1, end == std::string::npos ? end : end - underscore - 1);
}

// Null both for a handle that is not a printer context and for one whose state was released, so
// callers need a single test.
CPrinterState* StateOf(HDC hdc) {
  HDC dc = AsDC(hdc);
  return dc && dc->kind == DCKind::Printer ? dc->printer : nullptr;
}

void ClearPage(CPrinterState* state) { std::memset(state->page->bits, 0xFF, state->page->size); }

// Deleting an unfinished job abandons its output; after Finish it merely frees the object.
void DropJob(CPrinterState* state) {
  delete state->pJob;
  state->pJob = nullptr;
  state->bPageOpen = false;
}

}  // namespace

void SetPrintSink(CPrintSink* pSink) { g_pPrintSink = pSink; }
CPrintSink* GetPrintSink() { return g_pPrintSink; }
// The pointer refers to the stored string, so a later failure may invalidate it.
LPCSTR GetLastPrintError() { return g_lastPrintError.c_str(); }

PaperSize LocalePaperSize() {
  // The first variable that is set and not empty decides alone, even when it names no territory:
  // LC_ALL=C gives A4 although LANG may be en_US.
  for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    std::string territory = Territory(value);
    return territory == "US" || territory == "CA" ? PaperSize::Letter : PaperSize::A4;
  }
  return PaperSize::A4;
}

void PaperPixels(PaperSize paper, int* pWidth, int* pHeight) {
  // Letter comes to 2550 x 3300 pixels. A4 is rounded to the nearest pixel: 210 / 25.4 * 300 =
  // 2480.3 and 297 / 25.4 * 300 = 3507.9.
  if (paper == PaperSize::Letter) {
    *pWidth = 8.5 * kPrinterDotsPerInch;  // 8.5 x 11 inches
    *pHeight = 11 * kPrinterDotsPerInch;
  } else {
    *pWidth = 2480;  // 210 x 297 mm
    *pHeight = 3508;
  }
}

HDC CreateDC(LPCSTR, LPCSTR device, LPCSTR output, const void*) {
  if (!device || !*device) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  CPrinterState* state = new (std::nothrow) CPrinterState;
  if (!state) return nullptr;
  state->device = device;
  // An explicit output wins over a device that looks like a file; the suffix test ignores case, so
  // "Report.PDF" also becomes a file.
  if (output && *output)
    state->output = output;
  else if (state->device.find('/') != std::string::npos || EndsWithPdf(state->device))
    state->output = state->device;
  state->paper = LocalePaperSize();
  int width, height;
  PaperPixels(state->paper, &width, &height);
  state->page = CreateBitmap(width, height, 1, 32, nullptr);
  HDC dc = state->page ? CreateSurfaceDC(state->page) : nullptr;
  if (!dc) {
    // No context took over the page, so it is freed here, before the state that holds its handle.
    if (state->page) DeleteObject(state->page);
    delete state;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  ClearPage(state);
  dc->kind = DCKind::Printer;
  dc->printer = state;
  return dc;
}

bool IsPrinterDC(HDC dc) { return dc->kind == DCKind::Printer; }

void ReleasePrinterDC(HDC dc) {
  CPrinterState* state = dc->printer;
  if (!state) return;
  DropJob(state);
  // Makes a second release return early and StateOf answer null.
  dc->printer = nullptr;
  // The context lets go of the page when it is deleted; the handle can go now.
  DeleteObject(state->page);
  delete state;
}

int PrinterDeviceCaps(HDC dc, int index) {
  const CPrinterState* state = dc->printer;
  int width, height;
  PaperPixels(state->paper, &width, &height);
  switch (index) {
    case DRIVERVERSION:
      return 0x400;
    case TECHNOLOGY:
      return DT_RASPRINTER;
    case HORZSIZE:
      // An inch is 25.4 mm, kept in integers as 254 / 10. The division truncates: 2480 * 254 /
      // 3000 gives 209.
      return int(width * 254LL / (kPrinterDotsPerInch * 10));
    case VERTSIZE:
      return int(height * 254LL / (kPrinterDotsPerInch * 10));
    case HORZRES:
    case PHYSICALWIDTH:
      return width;
    case VERTRES:
    case PHYSICALHEIGHT:
      return height;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return kPrinterDotsPerInch;
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    // PHYSICALOFFSETX and PHYSICALOFFSETY end here: the printable area starts at the corner of the
    // sheet and covers all of it.
    default:
      return 0;
  }
}

int StartDoc(HDC hdc, const DOCINFO* info) {
  CPrinterState* state = StateOf(hdc);
  if (!state) return Fail("not a printer context");
  if (state->pJob) return Fail("a document is already being printed on this context");
  if (!g_pPrintSink) return Fail("printing is not available in this program");
  // An output named for this document takes precedence over the one given to CreateDC.
  std::string output = info && info->lpszOutput ? info->lpszOutput : state->output;
  const char* error = nullptr;
  state->pJob = g_pPrintSink->StartJob(
      info && info->lpszDocName ? info->lpszDocName : "", state->device.c_str(),
      output.empty() ? nullptr : output.c_str(), kPrinterDotsPerInch, &error);
  if (!state->pJob) return Fail(error ? error : "the document cannot be started");
  // Counted only once the sink has accepted the document, so a refused start uses up no number.
  state->nJob = ++g_nLastJob;
  return state->nJob;
}

int StartPage(HDC hdc) {
  CPrinterState* state = StateOf(hdc);
  if (!state || !state->pJob) return Fail("no document has been started");
  // Also wipes what was drawn if a page is already open, since the bitmap is shared by all pages.
  ClearPage(state);
  state->bPageOpen = true;
  return 1;
}

int EndPage(HDC hdc) {
  CPrinterState* state = StateOf(hdc);
  if (!state || !state->bPageOpen) return Fail("no page has been started");
  // Closed before the sink is asked, so that EndDoc does not submit a refused page again. The job
  // itself stays open after a failure.
  state->bPageOpen = false;
  HBITMAP page = state->page;
  if (!state->pJob->AddPage(page->bits, page->width, page->height, page->rowBytes))
    return Fail(state->pJob->ErrorText());
  return 1;
}

int EndDoc(HDC hdc) {
  CPrinterState* state = StateOf(hdc);
  if (!state || !state->pJob) return Fail("no document has been started");
  // A page still open is part of the document.
  if (state->bPageOpen && EndPage(hdc) <= 0) {
    DropJob(state);
    return SP_ERROR;
  }
  BOOL done = state->pJob->Finish();
  // Fail copies the reason into the process-wide string, which must happen before DropJob deletes
  // the job that supplied it.
  int result = done ? 1 : Fail(state->pJob->ErrorText());
  DropJob(state);
  return result;
}

int AbortDoc(HDC hdc) {
  CPrinterState* state = StateOf(hdc);
  // Leaves the last recorded reason untouched, unlike the other document calls.
  if (!state || !state->pJob) return SP_ERROR;
  DropJob(state);
  return 1;
}

BOOL CDC::CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* devMode) {
  if (m_hDC) return FALSE;
  HDC h = ::CreateDC(driver, device, output, devMode);
  if (!h) return FALSE;
  // The wrapper owns the handle only once Attach succeeds; otherwise it is deleted here so that it
  // does not leak.
  if (Attach(h)) return TRUE;
  ::DeleteDC(h);
  return FALSE;
}

int CDC::StartDoc(LPDOCINFO info) { return ::StartDoc(m_hDC, info); }
int CDC::StartPage() { return ::StartPage(m_hDC); }
int CDC::EndPage() { return ::EndPage(m_hDC); }
int CDC::EndDoc() { return ::EndDoc(m_hDC); }
int CDC::AbortDoc() { return ::AbortDoc(m_hDC); }
