#include "tools/lumora/decode_command.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lumora/framework/image_stream.h"
#include "lumora/framework/stream_callback.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/screen.h"
#include "tools/lumora/image_type.h"
#include "tools/lumora/input_file.h"
#include "tools/lumora/option_parser.h"
#include "tools/lumora/picture_writer.h"
#include "tools/lumora/progress_bar.h"
#include "tools/lumora/window_picture.h"

namespace {

constexpr long kDefaultBlock = 2048;
constexpr UINT kImageCreated = WM_USER + 1;

const char kUsage[] =
    "usage: lumora decode [--display 32|24|565|555|8|4|4planar] [--block N]\n"
    "                     [--type MIME-or-number] [--no-paint] [--background RRGGBB]\n"
    "                     [-o OUT.png|.ppm|.bmp] [--bitmap OUT.png|.ppm|.bmp] FILE\n";

int Fail(const std::string& file, const std::string& reason, int status) {
  std::fprintf(stderr, "lumora decode: %s: %s\n", file.c_str(), reason.c_str());
  return status;
}

bool ParseColour(const std::string& text, COLORREF& colour) {
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return false;
  }
  unsigned long value = std::strtoul(text.c_str(), nullptr, 16);
  colour = RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  return true;
}

// The window the stream paints into. When the stream announces the image, the window takes the
// image's size and is filled with the background colour, so its picture is the image.
class CDecodeWindow : public CWnd {
 public:
  CDecodeWindow(CTWImageStream& stream, COLORREF background)
      : m_stream(stream), m_background(background) {}

  void Clear() {
    CDC* dc = GetDC();
    if (!dc) return;
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, m_background);
    ReleaseDC(dc);
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kImageCreated) return CWnd::WindowProc(message, wParam, lParam);
    int size[2];
    if (m_stream.GetImageSize(size) && size[0] > 0 && size[1] > 0) {
      SetClientSize(size[0], size[1]);
      Clear();
    }
    return 0;
  }

 private:
  CTWImageStream& m_stream;
  COLORREF m_background;
};

// Passes the decoder's reports on to the stream's callback and notes the end of the image, which
// the stream itself does not tell its caller (a GIF, say, answers 1 only when fed after its end).
class CCompletionWatch : public TWImageCallback {
 public:
  void OnHeader(CTWImageDecoder* pDecoder) override { g_streamCallback.OnHeader(pDecoder); }
  void OnProgress(CTWImageDecoder* pDecoder, int done) override {
    if (done) m_bDone = true;
    g_streamCallback.OnProgress(pDecoder, done);
  }
  bool m_bDone = false;
};

struct CDecodeRequest {
  std::string path;
  std::string display = "32";
  long block = kDefaultBlock;
  std::string type;  // as given; empty: from the data
  bool bPaint = true;
  COLORREF background = RGB(255, 255, 255);
  std::string output;
  std::string bitmapOutput;
};

bool ParseRequest(int argc, char** argv, CDecodeRequest& request, std::string& error) {
  COptionParser options({"--display", "--block", "--type", "--background", "-o", "--bitmap"},
                        {"--no-paint"});
  if (!options.Parse(argc, argv, error)) return false;
  if (options.Positional().size() != 1) {
    error = "expected exactly one FILE";
    return false;
  }
  request.path = options.Positional()[0];
  request.display = options.Value("--display", request.display);
  if (!ParseScreenFormat(request.display.c_str(), nullptr)) {
    error = "unknown display " + request.display;
    return false;
  }
  if (options.Has("--block") && !ParsePositive(options.Value("--block"), 1L << 30, request.block)) {
    error = "--block wants a whole number of bytes from 1";
    return false;
  }
  request.type = options.Value("--type");
  request.bPaint = !options.Has("--no-paint");
  if (options.Has("--background") &&
      !ParseColour(options.Value("--background"), request.background)) {
    error = "--background wants RRGGBB in hexadecimal";
    return false;
  }
  request.output = options.Value("-o");
  request.bitmapOutput = options.Value("--bitmap");
  for (const std::string* out : {&request.output, &request.bitmapOutput}) {
    if (!out->empty() && PictureFormatOf(*out) == PictureFormat::Unknown) {
      error = *out + ": the extension names no known format (use .png, .ppm or .bmp)";
      return false;
    }
  }
  return true;
}

// Begins the stream by the type as given: a number through the numeric form, anything else as a
// MIME type; without one, by the type the data's first bytes show.
int BeginStream(CTWImageStream& stream, CDecodeWindow& window, const CDecodeRequest& request,
                const std::vector<BYTE>& data, std::string& typeName) {
  if (request.type.empty()) {
    int type = SniffImageType(data.data(), data.size(), request.path.c_str());
    typeName = ImageTypeName(type);
    return stream.BeginDecompress(type, &window, kImageCreated, request.bPaint ? 1 : 0);
  }
  long number = 0;
  if (ParsePositive(request.type, 1000, number)) {
    typeName = ImageTypeName(static_cast<int>(number));
    return stream.BeginDecompress(static_cast<int>(number), &window, kImageCreated,
                                  request.bPaint ? 1 : 0);
  }
  typeName = request.type;
  CString mimeType(request.type.c_str());
  return stream.BeginDecompress(&mimeType, &window, kImageCreated, request.bPaint ? 1 : 0);
}

const char* BeginFailure(int result) {
  switch (result) {
    case TW_STREAM_UNKNOWN_TYPE:
      return "not an image of a type Lumora decodes";
    case TW_STREAM_NO_TYPE:
      return "empty image type";
    case TW_STREAM_NO_MEMORY:
      return "out of memory";
    default:
      return "the decoder could not start";
  }
}

// Repaints the window as a window's paint handler would once the data has ended: the background
// erased, then the image. Painting during the decode never erases, so with a transparent
// interlaced image the early passes' repeated lines would otherwise show through.
void Repaint(CTWImageStream& stream, CDecodeWindow& window) {
  window.Clear();
  CDC* dc = window.GetDC();
  if (!dc) return;
  CPalette* previous = nullptr;
  if (stream.m_pDisplayPalette) {
    previous = dc->SelectPalette(stream.m_pDisplayPalette, FALSE);
    dc->RealizePalette();
  }
  int size[2];
  stream.GetImageSize(size);
  stream.Paint(dc, stream.m_pDisplayPalette, CRect(0, 0, size[0], size[1]));
  if (stream.m_pDisplayPalette) dc->SelectPalette(previous, FALSE);
  window.ReleaseDC(dc);
}

}  // namespace

int RunDecodeCommand(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  CDecodeRequest request;
  std::string error;
  if (!ParseRequest(argc, argv, request, error)) {
    std::fprintf(stderr, "lumora decode: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  std::vector<BYTE> data;
  if (!ReadInputFile(request.path, data, error)) return Fail(request.path, error, 2);
  SetScreenFormat(request.display.c_str());

  CTWImageStream stream;
  CDecodeWindow window(stream, request.background);
  if (!window.CreateOffscreen(1, 1)) return Fail(request.path, "cannot create the window", 1);
  window.Clear();

  std::string typeName;
  int result = BeginStream(stream, window, request, data, typeName);
  if (result != TW_STREAM_MORE) return Fail(request.path, BeginFailure(result), 1);

  CCompletionWatch watch;
  stream.m_pDecoder->SetCallback(&watch);

  CProgressBar progress("decoding " + request.path, data.size());
  for (size_t offset = 0; offset < data.size() && result == TW_STREAM_MORE;) {
    size_t block = std::min<size_t>(request.block, data.size() - offset);
    result = stream.Decompress(data.data() + offset, static_cast<LONG>(block));
    offset += block;
    progress.Update(offset);
  }
  progress.Finish();
  bool failed = result == TW_STREAM_ERROR;
  failed = stream.EndDecompress() == TW_STREAM_ERROR || failed;
  bool complete = !failed && (watch.m_bDone || result == TW_STREAM_COMPLETE);
  Repaint(stream, window);

  if (!request.output.empty() && !WriteWindowPicture(window, request.output, error)) {
    return Fail(request.output, error, 2);
  }
  if (!request.bitmapOutput.empty()) {
    if (!stream.GetBitmap())
      return Fail(request.path, "no bitmap: the image was never announced", 1);
    if (!WriteBitmapPicture(*stream.GetBitmap(), request.bitmapOutput, error)) {
      return Fail(request.bitmapOutput, error, 2);
    }
  }
  int size[2];
  stream.GetImageSize(size);
  if (failed) return Fail(request.path, "corrupt or unsupported " + typeName + " data", 1);
  if (!complete) return Fail(request.path, "data ended before the image was complete", 3);
  std::printf("%s: %s %dx%d on the %s screen, complete%s%s\n", request.path.c_str(),
              typeName.c_str(), size[0], size[1], request.display.c_str(),
              request.output.empty() ? "" : " -> ", request.output.c_str());
  return 0;
}
