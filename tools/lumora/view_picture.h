// One file of `lumora view`: decoded through the image stream while its data arrives (fed a
// slice at a time by the caller, so that the window keeps answering), or loaded page by page by
// the graphics document when the engine is the one that reads it (PNG, TIFF, BMP kinds the
// stream refuses, a progressive JPEG) or when it holds several pages (an animated GIF). Either
// way the picture is a CWnd's surface at the picture's own size.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lumora/document/graphics.h"
#include "tools/lumora/stream_decode.h"

struct CViewOptions {
  std::string type;
  long rate = 0;  // bytes a second, 0 at once
  long maxPixels = kDefaultMaxPixels;
};

class CViewPicture {
 public:
  CViewPicture(const std::string& path, const CViewOptions& options);
  CViewPicture(const CViewPicture&) = delete;
  CViewPicture& operator=(const CViewPicture&) = delete;

  // Reads the file and starts the decode or loads the first page.
  void Open();
  // Feeds the data that is due until `deadline` (monotonic microseconds); false once no more
  // is to be fed.
  bool Feed(long long deadline);
  bool IsArriving() const { return m_pDecode && !m_bEnded; }
  // Percent of the data fed.
  int Arrived() const;

  // The window holding the picture, or null (an error only). It may change after Feed and
  // GotoPage; the one before stays valid until the next change.
  CWnd* Surface();
  // 0, or the exit status of a failure told by Error().
  int Status() const { return m_status; }
  const std::string& Error() const { return m_error; }
  const std::string& Path() const { return m_path; }
  // "image/jpeg 6000x4000, page 2 of 3, complete": format, size, page and state, for the title.
  std::string Description() const;

  int Pages() const { return m_pages; }
  int Page() const { return m_page; }
  // Shows another page of a document; false when there is none such or it cannot be loaded.
  bool GotoPage(int page);
  // A page's delay in milliseconds when the file is an animation (several GIF pages), else 0.
  int AnimationDelay(int page) const;
  // How many times the animation plays after its first showing (-1: forever).
  int Repeats() const;
  // The EXIF orientation to show the picture in (1 as stored).
  int Orientation() const { return m_orientation; }

 private:
  bool StartStream();
  void EndStream();
  bool LoadDocument();
  bool DrawPage();
  void Fail(int status, const std::string& error);

  std::string m_path;
  CViewOptions m_options;
  std::vector<BYTE> m_data;
  size_t m_fed = 0;
  long long m_start = 0;
  std::unique_ptr<CStreamDecode> m_pDecode;
  bool m_bEnded = false;
  std::unique_ptr<CTWGraphics> m_pDocument;
  std::unique_ptr<CWnd> m_pPageWnd;
  // The surfaces shown before the current one, kept until the next change: the window may still
  // follow one until it is given the new one.
  std::unique_ptr<CWnd> m_pRetiredWnd;
  std::unique_ptr<CStreamDecode> m_pRetiredDecode;
  std::string m_format;
  int m_width = 0;
  int m_height = 0;
  int m_pages = 1;
  int m_page = 1;
  bool m_bAnimation = false;
  int m_loopCount = -1;
  int m_orientation = 1;
  int m_status = 0;
  std::string m_error;
  std::string m_state;
};
