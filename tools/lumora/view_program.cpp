// lumora-view: the window of `lumora view`, a program of its own so that only it loads the
// desktop libraries. `lumora view ARGS` runs it as `lumora-view ARGS`.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/desktop/gtk_session.h"
#include "platform/desktop/paced_feed.h"
#include "platform/desktop/wnd_surface_window.h"
#include "platform/gdi/screen.h"
#include "tools/lumora/image_type.h"
#include "tools/lumora/input_file.h"
#include "tools/lumora/option_parser.h"
#include "tools/lumora/stream_decode.h"
#include "tools/lumora/tool_messages.h"
#include "tools/lumora/view_command.h"

namespace {

constexpr long kDefaultRate = 8192;
constexpr int kPlaceholderWidth = 240, kPlaceholderHeight = 80;
const char kName[] = "view";

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct CViewRequest {
  std::string path;
  std::string display;
  std::string type;
  long rate = kDefaultRate;
  long maxPixels = kDefaultMaxPixels;
};

bool ParseRequest(int argc, char** argv, CViewRequest& request, std::string& error) {
  COptionParser options({"--display", "--rate", "--type", "--max-pixels"}, {});
  if (!options.Parse(argc, argv, error) || !options.TakeOneFile(request.path, error)) return false;
  if (!TakeDisplayOption(options, request.display, error)) return false;
  std::string rateText = options.Value("--rate");
  if (rateText == "0") {
    request.rate = 0;
  } else if (!rateText.empty() && !ParsePositive(rateText, 1L << 30, request.rate)) {
    error = "--rate wants a whole number of bytes a second";
    return false;
  }
  request.type = options.Value("--type");
  return TakeMaxPixelsOption(options, request.maxPixels, error);
}

}  // namespace

int RunViewWindow(int argc, char** argv) {
  CViewRequest request;
  std::string error;
  if (!ParseRequest(argc, argv, request, error)) return ToolUsageFailure(kName, error);
  const std::string& path = request.path;
  std::vector<BYTE> data;
  if (!ReadInputFile(path, data, error)) return ToolFailure(kName, path, error, 2);
  error = ImageSignatureMismatch(request.type, data.data(), data.size(), path.c_str());
  if (!error.empty()) return ToolFailure(kName, path, error, 1);
  if (!EnsureGtk()) return ToolFailure(kName, path, "cannot open the display", 2);
  SetScreenFormat(request.display.c_str());

  CStreamDecode decode(RGB(255, 255, 255));
  decode.SetPixelLimit(request.maxPixels);
  // A placeholder to show until the header gives the image's size.
  if (!decode.Window().CreateOffscreen(kPlaceholderWidth, kPlaceholderHeight)) {
    return ToolFailure(kName, path, "cannot create the window", 1);
  }
  int status = decode.Begin(1, request.type, data.data(), data.size(), path, error);
  if (status != 0) return ToolFailure(kName, path, error, status);
  std::string title = "lumora view: " + BaseName(path);
  CWndSurfaceWindow view;
  if (!view.Show(&decode.Window(), (title + " (decoding)").c_str())) {
    return ToolFailure(kName, path, "cannot open a window", 1);
  }

  size_t fed = 0;
  int fedAll = RunPacedFeed(&view, data.data(), data.size(), request.rate,
                            [&](const BYTE* piece, size_t length) {
                              bool more = decode.Feed(piece, length);
                              fed += length;
                              char progress[64];
                              std::snprintf(progress, sizeof progress, " (%zu%%)",
                                            data.empty() ? 100 : fed * 100 / data.size());
                              view.SetTitle((title + progress).c_str());
                              return more ? 0 : 1;
                            });
  if (fedAll == -1) return 0;  // closed while decoding
  decode.End();
  // A failure is told at once, not when the window is closed; with no picture to show there is
  // no window to keep.
  status = decode.Verdict(error);
  if (status != 0) ToolFailure(kName, path, error, status);
  if (!decode.HasPicture()) return status;
  view.SetTitle((title + " (" + decode.TypeName() + " " + std::to_string(decode.Width()) + "x" +
                 std::to_string(decode.Height()) + ", " + decode.State() + ")")
                    .c_str());
  view.Pump();
  view.RunUntilClosed();
  return status;
}

int main(int argc, char** argv) {
  if (WantsHelp(argc - 1, argv + 1)) {
    std::fputs(g_viewCommand.m_pszHelp, stdout);
    return 0;
  }
  return RunViewWindow(argc - 1, argv + 1);
}
