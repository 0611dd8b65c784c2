/*
 * Lets libtiff read a TIFF from the bytes of a CTWInputFile instead of from disk. The constructor
 * passes the session itself as client handle, so the static callbacks reach the bytes and the
 * shared read position through it. Errors set a flag that is not cleared again, and SelectPage
 * refuses once it is set. The input file must outlive the session, which keeps a reference to it.
 */
#include "imaging/formats/tiff_session.h"

#include <cstring>

#include "imaging/input_file.h"

CTWTiffSession::CTWTiffSession(const CTWInputFile& file) : m_file(file) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return;
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, this);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(L_MAX_BYTES));
  m_pTiff =
      TIFFClientOpenExt("memory", "r", this, Read, Write, Seek, Close, Size, Map, Unmap, options);
  TIFFOpenOptionsFree(options);
}

CTWTiffSession::~CTWTiffSession() {
  if (m_pTiff) TIFFClose(m_pTiff);
}

int CTWTiffSession::OnError(TIFF*, void* user, const char*, const char*, va_list) {
  static_cast<CTWTiffSession*>(user)->m_bError = true;
  // A non-zero answer tells libtiff the message is handled, so its process-wide handler is not
  // called as well.
  return 1;
}

// The TIFF writer installs this handler with a null user; warnings are then just swallowed.
int CTWTiffSession::OnWarning(TIFF*, void* user, const char*, const char* format, va_list) {
  if (user && format && std::strstr(format, "IO error"))
    static_cast<CTWTiffSession*>(user)->m_bError = true;
  return 1;
}

tmsize_t CTWTiffSession::Read(thandle_t h, void* buf, tmsize_t size) {
  auto* s = static_cast<CTWTiffSession*>(h);
  size_t total = s->m_file.Size();
  if (size < 0 || s->m_nPos >= total) return 0;
  size_t n = total - s->m_nPos < size_t(size) ? total - s->m_nPos : size_t(size);
  std::memcpy(buf, s->m_file.Data() + s->m_nPos, n);
  s->m_nPos += n;
  return tmsize_t(n);
}

toff_t CTWTiffSession::Seek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<CTWTiffSession*>(h);
  toff_t base = whence == SEEK_CUR ? s->m_nPos : whence == SEEK_END ? s->m_file.Size() : 0;
  // The position is not clamped: one beyond the end is kept, and Read then answers 0 bytes.
  s->m_nPos = base + off;
  return s->m_nPos;
}

toff_t CTWTiffSession::Size(thandle_t h) { return static_cast<CTWTiffSession*>(h)->m_file.Size(); }

int CTWTiffSession::Map(thandle_t h, void** base, toff_t* size) {
  auto* s = static_cast<CTWTiffSession*>(h);
  *base = const_cast<BYTE*>(s->m_file.Data());
  *size = s->m_file.Size();
  return 1;
}

int CTWTiffSession::SelectPage(int page) {
  if (!m_pTiff || m_bError) return L_ERROR_FILE_CORRUPT;
  if (page < 1 || page > PageCount()) return L_ERROR_PAGE_NOT_FOUND;
  // libtiff counts directories from 0, so page 1 is directory 0. The flag is tested again because
  // the call itself can raise an error.
  return TIFFSetDirectory(m_pTiff, tdir_t(page - 1)) && !m_bError ? L_SUCCESS
                                                                  : L_ERROR_FILE_CORRUPT;
}

int CTWTiffSession::PageCount() { return m_pTiff ? int(TIFFNumberOfDirectories(m_pTiff)) : 0; }
