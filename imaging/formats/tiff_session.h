// A libtiff handle over a file in memory, with libtiff's errors and warnings kept out of the
// terminal (a per-handle handler, so other users of libtiff in the process are untouched).
#pragma once

#include <tiffio.h>

#include "imaging/include/tarnwick/lead50n.h"

class CTWInputFile;

class CTWTiffSession {
 public:
  explicit CTWTiffSession(const CTWInputFile& file);
  ~CTWTiffSession();
  CTWTiffSession(const CTWTiffSession&) = delete;
  CTWTiffSession& operator=(const CTWTiffSession&) = delete;

  TIFF* Handle() const { return m_pTiff; }
  // True when libtiff reported an error since the handle was opened.
  bool HadError() const { return m_bError; }
  // Opens page `page` (from 1): L_SUCCESS, L_ERROR_PAGE_NOT_FOUND or L_ERROR_FILE_CORRUPT.
  int SelectPage(int page);
  int PageCount();

  // libtiff's handlers: nothing is printed; errors, and warnings that data could not be read
  // (libtiff then drops the tag and carries on with another picture), mark the handle damaged.
  static int OnError(TIFF*, void* user, const char*, const char*, va_list);
  static int OnWarning(TIFF*, void* user, const char*, const char* format, va_list);

 private:
  static tmsize_t Read(thandle_t h, void* buf, tmsize_t size);
  static tmsize_t Write(thandle_t, void*, tmsize_t) { return 0; }
  static toff_t Seek(thandle_t h, toff_t off, int whence);
  static int Close(thandle_t) { return 0; }
  static toff_t Size(thandle_t h);
  static int Map(thandle_t h, void** base, toff_t* size);
  static void Unmap(thandle_t, void*, toff_t) {}

  const CTWInputFile& m_file;
  toff_t m_nPos = 0;
  TIFF* m_pTiff = nullptr;
  bool m_bError = false;
};
