// One decode through the image stream into an offscreen window, as decode and view both run it:
// begin by the type asked for, feed pieces until the stream wants no more, end, and judge.
#pragma once

#include <optional>
#include <string>

#include "lumora/framework/image_stream.h"
#include "tools/lumora/decode_watch.h"
#include "tools/lumora/option_parser.h"
#include "tools/lumora/stream_window.h"

// The screen --display names (default 32); false with a one-line reason for an unknown one.
bool TakeDisplayOption(const COptionParser& options, std::string& display, std::string& error);

// Images of more pixels than this are refused at their header unless --max-pixels says otherwise:
// 8192 x 8192, so that a few bytes of header cannot make the tool take gigabytes.
constexpr long kDefaultMaxPixels = 8192L * 8192L;

// --max-pixels N (0: no limit; default kDefaultMaxPixels); false with a one-line reason.
bool TakeMaxPixelsOption(const COptionParser& options, long& maxPixels, std::string& error);

// The decode sits between the decoder and the stream's callback, so that an image over the pixel
// limit is refused before anything of its size exists, and the window is made at the image's
// size once, when the header gives it.
class CStreamDecode : private TWImageCallback {
 public:
  explicit CStreamDecode(COLORREF background);

  // 0: no limit.
  void SetPixelLimit(long maxPixels) { m_maxPixels = maxPixels; }

  // Begins the stream by `typeText` (a number through the numeric form, anything else as a MIME
  // type; empty: the type that `head`, the data's first bytes, or the path's extension show).
  // A window made before (a placeholder on the desktop) takes the image's size at the header.
  // A failure answers its exit status and a one-line reason; 0 when the data may be fed.
  int Begin(int bPaint, const std::string& typeText, const BYTE* head, size_t headLength,
            const std::string& path, std::string& reason);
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

  // Lets the stream go with its decoder and display image once only the window's picture is still
  // wanted, so that a large picture is not held twice while it is written. After it, only Window,
  // Width, Height and TypeName are of use.
  void ReleaseStream();

  CTWImageStream& Stream() { return *m_stream; }
  CStreamWindow& Window() { return m_window; }
  const std::string& TypeName() const { return m_typeName; }
  int Width() const;
  int Height() const;
  // After End: the decoder refused the data as corrupt or unsupported, not for its size, so
  // another reader may still take the file.
  bool Refused();
  // "complete", "incomplete" or "corrupt", for a window title.
  const char* State();

 private:
  void OnHeader(CTWImageDecoder* pDecoder) override;
  void OnProgress(CTWImageDecoder* pDecoder, int done) override;
  // A header came but no bitmap or window of its size could be made.
  bool ImageMissing();

  std::optional<CTWImageStream> m_stream{std::in_place};
  CStreamWindow m_window;
  CDecodeWatch m_watch;
  std::string m_typeName;
  long m_maxPixels = kDefaultMaxPixels;
  bool m_bOverLimit = false;
  int m_result = TW_STREAM_MORE;
  bool m_bFailed = false;
  int m_nImageMissing = -1;  // ImageMissing's answer since the last header; -1 not yet found
  int m_width = 0;           // the image's size, kept when the stream goes
  int m_height = 0;
};
