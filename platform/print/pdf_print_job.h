// CPdfPrintJob: one document written as a PDF with cairo, into a temporary file that becomes the
// output file, or goes to the spooler, only when the document is finished.
#pragma once

#include <string>

#include "platform/gdi/print_sink.h"

typedef struct _cairo_surface cairo_surface_t;

class CPdfPrintJob : public CPrintJob {
 public:
  // `output` empty: the document is for `printer`.
  CPdfPrintJob(std::string docName, std::string printer, std::string output, int dotsPerInch);
  ~CPdfPrintJob() override;
  // Creates the temporary file; false with the reason in ErrorText().
  bool Open();

  BOOL AddPage(const BYTE* pPixels, int width, int height, size_t stride) override;
  BOOL Finish() override;
  LPCSTR ErrorText() const override { return m_strError.c_str(); }

 private:
  bool Fail(const std::string& reason);
  bool Deliver();

  std::string m_strDocName;
  std::string m_strPrinter;
  std::string m_strOutput;
  std::string m_strTemp;
  std::string m_strError;
  int m_nDotsPerInch;
  int m_nPages = 0;
  bool m_bDone = false;
  cairo_surface_t* m_pSurface = nullptr;
};
