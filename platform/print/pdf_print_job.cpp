/*
 * Turns page bitmaps into a PDF through cairo and delivers it only once it is complete. Open
 * reserves a temporary file, AddPage draws each bitmap as a page of that file, and Finish closes
 * the PDF and has Deliver rename it or pass it to the spooler. The calls must come in that order,
 * as each step checks the state left by the one before. A failing step leaves its reason in
 * m_strError.
 */
#include "platform/print/pdf_print_job.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/print/print_spooler.h"

namespace {

constexpr double kPointsPerInch = 72.0;

// "out.pdf" gives ".", "/out.pdf" gives "/" and "a/out.pdf" gives "a".
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

CPdfPrintJob::CPdfPrintJob(std::string docName, std::string printer, std::string output,
                           int dotsPerInch)
    : m_strDocName(std::move(docName)),
      m_strPrinter(std::move(printer)),
      m_strOutput(std::move(output)),
      m_nDotsPerInch(dotsPerInch) {}

// A job dropped before delivery takes its temporary file with it; after delivery the name is gone
// already, so m_bDone guards the unlink.
CPdfPrintJob::~CPdfPrintJob() {
  if (m_pSurface) cairo_surface_destroy(m_pSurface);
  if (!m_bDone && !m_strTemp.empty()) unlink(m_strTemp.c_str());
}

// Returns false so that a caller can record the reason and leave in one statement.
bool CPdfPrintJob::Fail(const std::string& reason) {
  m_strError = reason;
  return false;
}

bool CPdfPrintJob::Open() {
  // A file output is written beside its target, so that the rename at the end is atomic.
  std::string pattern = m_strOutput.empty()
                            ? std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                  "/tarnwick-print-XXXXXX"
                            : DirectoryOf(m_strOutput) + "/.tarnwick-print-XXXXXX";
  // mkstemp replaces the X's inside `pattern` itself, which is why the string is kept afterwards
  // as the file's name.
  int fd = mkstemp(pattern.data());
  if (fd < 0) {
    const std::string& where = m_strOutput.empty() ? pattern : m_strOutput;
    return Fail("cannot write " + where + ": " + std::strerror(errno));
  }
  // Only the reserved name is needed: cairo opens the file again by its path.
  close(fd);
  m_strTemp = pattern;
  return true;
}

BOOL CPdfPrintJob::AddPage(const BYTE* pPixels, int width, int height, size_t stride) {
  if (m_bDone || m_strTemp.empty()) return Fail("the document is not open");
  // Points per pixel: at 600 dots per inch this is 0.12, so a page 5100 pixels wide becomes 612
  // points, or 8.5 inches.
  double scale = kPointsPerInch / m_nDotsPerInch;
  if (!m_pSurface) {
    m_pSurface = cairo_pdf_surface_create(m_strTemp.c_str(), width * scale, height * scale);
  } else {
    // Pages may differ in size; cairo wants the new size before anything is drawn on the page.
    cairo_pdf_surface_set_size(m_pSurface, width * scale, height * scale);
  }
  if (cairo_surface_status(m_pSurface) != CAIRO_STATUS_SUCCESS)
    return Fail(std::string("cannot write the PDF: ") +
                cairo_status_to_string(cairo_surface_status(m_pSurface)));
  // The page's pixels are blue, green, red, 0 in memory: cairo's RGB24 on a little-endian machine.
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      const_cast<BYTE*>(pPixels), CAIRO_FORMAT_RGB24, width, height, int(stride));
  cairo_t* cr = cairo_create(m_pSurface);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_show_page(cr);
  // The status must be read before cairo_destroy gives up the context that holds it.
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  if (status != CAIRO_STATUS_SUCCESS)
    return Fail(std::string("cannot draw the page: ") + cairo_status_to_string(status));
  ++m_nPages;
  return TRUE;
}

BOOL CPdfPrintJob::Finish() {
  if (m_bDone) return Fail("the document is finished already");
  if (m_nPages == 0) return Fail("the document has no pages");
  // Finishing writes out the rest of the PDF, so write errors can still appear here and are
  // checked before delivery.
  cairo_surface_finish(m_pSurface);
  cairo_status_t status = cairo_surface_status(m_pSurface);
  cairo_surface_destroy(m_pSurface);
  m_pSurface = nullptr;
  if (status != CAIRO_STATUS_SUCCESS)
    return Fail(std::string("cannot write the PDF: ") + cairo_status_to_string(status));
  return Deliver();
}

bool CPdfPrintJob::Deliver() {
  if (!m_strOutput.empty()) {
    if (std::rename(m_strTemp.c_str(), m_strOutput.c_str()) != 0)
      return Fail("cannot write " + m_strOutput + ": " + std::strerror(errno));
    m_bDone = true;
    return true;
  }
  bool spooled = SpoolPdf(m_strPrinter, m_strDocName, m_strTemp, m_strError);
  unlink(m_strTemp.c_str());
  // Set even when spooling failed, because the PDF has just been removed and cannot be sent again.
  m_bDone = true;
  return spooled;
}
