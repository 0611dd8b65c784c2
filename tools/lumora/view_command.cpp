#include "tools/lumora/view_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "lumora/framework/image_stream.h"
#include "platform/desktop/gtk_session.h"
#include "platform/desktop/paced_feed.h"
#include "platform/desktop/wnd_surface_window.h"
#include "platform/gdi/screen.h"
#include "tools/lumora/image_type.h"
#include "tools/lumora/input_file.h"
#include "tools/lumora/option_parser.h"
#include "tools/lumora/stream_window.h"

namespace {

constexpr long kDefaultRate = 8192;
constexpr int kPlaceholderWidth = 240, kPlaceholderHeight = 80;

const char kUsage[] =
    "usage: lumora view [--display 32|24|565|555|8|4|4planar] [--rate BYTES-PER-SECOND]\n"
    "                   [--type MIME-or-number] FILE\n"
    "  --rate  how fast the file is fed to the decoder (default 8192; 0 feeds it at once)\n"
    "The window stays until it is closed (Escape or the close box).\n";

int Fail(const std::string& file, const std::string& reason, int status) {
  std::fprintf(stderr, "lumora view: %s: %s\n", file.c_str(), reason.c_str());
  return status;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int RunViewCommand(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  COptionParser options({"--display", "--rate", "--type"}, {});
  std::string error;
  if (!options.Parse(argc, argv, error) || options.Positional().size() != 1) {
    std::fprintf(stderr, "lumora view: %s\n%s",
                 error.empty() ? "expected exactly one FILE" : error.c_str(), kUsage);
    return 2;
  }
  std::string path = options.Positional()[0];
  std::string display = options.Value("--display", "32");
  if (!ParseScreenFormat(display.c_str(), nullptr))
    return Fail(path, "unknown display " + display, 2);
  long rate = kDefaultRate;
  std::string rateText = options.Value("--rate");
  if (!rateText.empty() && rateText != "0" && !ParsePositive(rateText, 1L << 30, rate))
    return Fail(path, "--rate wants a whole number of bytes a second", 2);
  if (rateText == "0") rate = 0;
  std::vector<BYTE> data;
  if (!ReadInputFile(path, data, error)) return Fail(path, error, 2);
  if (!EnsureGtk()) return Fail(path, "cannot open the display", 2);
  SetScreenFormat(display.c_str());

  CTWImageStream stream;
  CStreamWindow window(stream, RGB(255, 255, 255));
  if (!window.CreateOffscreen(kPlaceholderWidth, kPlaceholderHeight))
    return Fail(path, "cannot create the window", 1);
  window.Clear();
  std::string title = "lumora view: " + BaseName(path);
  CWndSurfaceWindow view;
  if (!view.Show(&window, (title + " (decoding)").c_str()))
    return Fail(path, "cannot open a window", 1);

  std::string typeName;
  int result = BeginStreamByType(stream, window, 1, options.Value("--type"), data, path, typeName);
  if (result != TW_STREAM_MORE) return Fail(path, StreamBeginFailure(result), 1);
  CCompletionWatch watch;
  stream.m_pDecoder->SetCallback(&watch);

  size_t fed = 0;
  int streamResult = TW_STREAM_MORE;
  int fedAll =
      RunPacedFeed(&view, data.data(), data.size(), rate, [&](const BYTE* piece, size_t length) {
        streamResult = stream.Decompress(const_cast<BYTE*>(piece), static_cast<LONG>(length));
        fed += length;
        char progress[64];
        std::snprintf(progress, sizeof progress, " (%zu%%)",
                      data.empty() ? 100 : fed * 100 / data.size());
        view.SetTitle((title + progress).c_str());
        return streamResult == TW_STREAM_MORE ? 0 : 1;
      });
  if (fedAll == -1) return 0;  // closed while decoding
  bool failed = streamResult == TW_STREAM_ERROR;
  failed = stream.EndDecompress() == TW_STREAM_ERROR || failed;
  bool complete = !failed && (watch.m_bDone || streamResult == TW_STREAM_COMPLETE);
  window.Repaint();
  int size[2];
  stream.GetImageSize(size);
  const char* state = failed ? "corrupt" : complete ? "complete" : "incomplete";
  view.SetTitle((title + " (" + typeName + " " + std::to_string(size[0]) + "x" +
                 std::to_string(size[1]) + ", " + state + ")")
                    .c_str());
  view.Pump();
  view.RunUntilClosed();
  if (failed) return Fail(path, "corrupt or unsupported " + typeName + " data", 1);
  if (!complete) return Fail(path, "data ended before the image was complete", 3);
  return 0;
}
