// One decode through the image stream into an offscreen window, as decode and view both run it:
// begin by the type asked for, feed pieces until the stream wants no more, end, and judge.
#pragma once

#include <string>
#include <vector>

#include "lumora/framework/image_stream.h"
#include "tools/lumora/decode_watch.h"
#include "tools/lumora/option_parser.h"
#include "tools/lumora/stream_window.h"

// The screen --display names (default 32); false with a one-line reason for an unknown one.
bool TakeDisplayOption(const COptionParser& options, std::string& display, std::string& error);

class CStreamDecode {
 public:
  explicit CStreamDecode(COLORREF background);

  // Creates the window at the given size (until the image gives its own) and begins the stream by
  // `typeText` (a number through the numeric form, anything else as a MIME type; empty: the type
  // the data's first bytes or the path's extension show). A failure answers its exit status and
  // a one-line reason; 0 when the data may be fed.
  int Begin(int width, int height, int bPaint, const std::string& typeText,
            const std::vector<BYTE>& data, const std::string& path, std::string& reason);
  // Feeds one piece; false once the stream wants no more: the image ended, failed, or was too
  // large to hold.
  bool Feed(const BYTE* piece, size_t length);
  // Ends the stream and repaints the window as its paint handler would.
  void End();

  // After End: whether the window holds the image's picture (partial or whole) to write or show.
  bool HasPicture();
  // After End: 0 for a complete image, else the exit status (1 corrupt, unsupported or too large;
  // 3 the data ended early) and a one-line reason.
  int Verdict(std::string& reason);

  CTWImageStream& Stream() { return m_stream; }
  CStreamWindow& Window() { return m_window; }
  const std::string& TypeName() const { return m_typeName; }
  int Width() const;
  int Height() const;
  // "complete", "incomplete" or "corrupt", for a window title.
  const char* State();

 private:
  // A header came but no bitmap or window of its size could be made.
  bool ImageMissing();

  CTWImageStream m_stream;
  CStreamWindow m_window;
  CDecodeWatch m_watch;
  std::string m_typeName;
  int m_result = TW_STREAM_MORE;
  bool m_bFailed = false;
};
