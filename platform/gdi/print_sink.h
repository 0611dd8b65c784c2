// CPrintSink: where a printer context's finished pages go. The platform renders each page into a
// bitmap and hands it to the sink that a program registered; the printing library (PDF through
// cairo, and the spooler) is one, so that the platform itself depends on nothing.
#pragma once

#include <cstddef>

#include "platform/types.h"

// One document being printed. Destroying a job that was not finished abandons it and leaves no
// output behind.
class CPrintJob {
 public:
  virtual ~CPrintJob() = default;
  // A finished page: `height` rows top down of 32-bit pixels (blue, green, red, 0), `stride` bytes
  // apart, at the job's resolution.
  virtual BOOL AddPage(const BYTE* pPixels, int width, int height, size_t stride) = 0;
  // Completes the document: the output file is in place, or the spooler has it.
  virtual BOOL Finish() = 0;
  // The one-line reason of the last failure.
  virtual LPCSTR ErrorText() const = 0;
};

class CPrintSink {
 public:
  virtual ~CPrintSink() = default;
  // Starts a document for the printer `printer`, or, when `output` is not null, for the PDF file
  // `output`. Null with a reason in *pError when the document cannot be started.
  virtual CPrintJob* StartJob(LPCSTR docName, LPCSTR printer, LPCSTR output, int dotsPerInch,
                              const char** pError) = 0;
};

// The sink printer contexts use; null (the default) makes StartDoc fail with a reason.
void SetPrintSink(CPrintSink* pSink);
CPrintSink* GetPrintSink();
