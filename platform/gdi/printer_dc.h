// Printer device contexts. A printer context draws, through the same GDI calls as any other, into
// a page bitmap of 32 bits per pixel at 300 dots per inch, A4 or US Letter by the locale (LC_ALL,
// then LC_PAPER, then LANG: the territories US and CA print on Letter, every other on A4).
// EndPage hands the page to the registered print sink (print_sink.h), EndDoc completes the
// document. GetDeviceCaps of a printer context answers for its page.
#pragma once

#include "platform/gdi/gdi.h"

constexpr int kPrinterDotsPerInch = 300;

struct DOCINFO {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;  // a PDF file to print to instead of the printer
  LPCSTR lpszDatatype;
  DWORD fwType;
};
typedef DOCINFO* LPDOCINFO;

#define SP_ERROR (-1)
#define DT_RASPRINTER 2
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113

enum class PaperSize { A4, Letter };

// A printer context. `device` names the printer; a device with a '/' or ending in ".pdf" names a
// PDF file instead, and so does `output` when it is given. `driver` and `devMode` are ignored.
// Null (ERROR_INVALID_PARAMETER) without a device, or when the page cannot be allocated.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* devMode);
// A positive job number, or SP_ERROR (no sink, the sink refused, a document already open).
int StartDoc(HDC hdc, const DOCINFO* info);
// StartPage clears the page to white; EndPage hands it to the sink.
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);
// The reason of the last printer call that failed in this process.
LPCSTR GetLastPrintError();

// The paper the locale's environment asks for.
PaperSize LocalePaperSize();
// The page in pixels at kPrinterDotsPerInch.
void PaperPixels(PaperSize paper, int* pWidth, int* pHeight);

// For the gdi layer: printer contexts answer their own capabilities and free their page.
bool IsPrinterDC(HDC dc);
int PrinterDeviceCaps(HDC dc, int index);
void ReleasePrinterDC(HDC dc);
