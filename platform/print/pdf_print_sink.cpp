/*
 * Starts print jobs for the platform: StartJob builds a CPdfPrintJob, opens it and hands it over
 * only when its temporary file exists. InstallPdfPrinting registers the sink that does so.
 */
#include "platform/print/pdf_print_sink.h"

#include <new>
#include <string>

#include "platform/print/pdf_print_job.h"
#include "platform/print/print_spooler.h"

CPrintJob* CPdfPrintSink::StartJob(LPCSTR docName, LPCSTR printer, LPCSTR output, int dotsPerInch,
                                   const char** pError) {
  // Static because *pError points into it after the return; the next failure overwrites the text.
  static std::string s_error;
  if (!output && !HavePrintSpooler()) {
    s_error = "cannot print to '" + std::string(printer ? printer : "") +
              "': the print spooler (CUPS's lp) is not installed; print to a PDF file instead";
    *pError = s_error.c_str();
    return nullptr;
  }
  CPdfPrintJob* job = new (std::nothrow) CPdfPrintJob(
      docName ? docName : "", printer ? printer : "", output ? output : "", dotsPerInch);
  if (!job) {
    *pError = "out of memory";
    return nullptr;
  }
  if (!job->Open()) {
    // The reason is copied first, since the job's own text dies with the job.
    s_error = job->ErrorText();
    *pError = s_error.c_str();
    delete job;
    return nullptr;
  }
  return job;
}

void InstallPdfPrinting() {
  static CPdfPrintSink s_sink;
  SetPrintSink(&s_sink);
}
