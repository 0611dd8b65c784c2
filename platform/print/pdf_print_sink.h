// CPdfPrintSink: the print sink of programs. Each document becomes a PDF, one page per printed
// page; a document for a file lands there whole (written beside it and renamed at the end), one for
// a printer is handed to CUPS's lp.
#pragma once

#include "platform/gdi/print_sink.h"

class CPdfPrintSink : public CPrintSink {
 public:
  CPrintJob* StartJob(LPCSTR docName, LPCSTR printer, LPCSTR output, int dotsPerInch,
                      const char** pError) override;
};

// Registers one process-wide CPdfPrintSink with the platform.
void InstallPdfPrinting();
