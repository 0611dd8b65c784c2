// lumora-view: the window of `lumora view`, a program of its own so that only it loads the
// desktop libraries. `lumora view ARGS` runs it as `lumora-view ARGS`.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/desktop/gtk_session.h"
#include "platform/gdi/screen.h"
#include "tools/lumora/image_type.h"
#include "tools/lumora/input_file.h"
#include "tools/lumora/option_parser.h"
#include "tools/lumora/tool_messages.h"
#include "tools/lumora/view_command.h"
#include "tools/lumora/view_session.h"

namespace {

constexpr long kDefaultRate = 0;
const char kName[] = "view";

struct CViewRequest {
  std::vector<std::string> paths;
  std::string display;
  CViewOptions options;
};

bool ParseRequest(int argc, char** argv, CViewRequest& request, std::string& error) {
  COptionParser options({"--display", "--rate", "--type", "--max-pixels"}, {});
  if (!options.Parse(argc, argv, error) || !options.TakeFiles(request.paths, error)) return false;
  if (!TakeDisplayOption(options, request.display, error)) return false;
  std::string rateText = options.Value("--rate");
  request.options.rate = kDefaultRate;
  if (!rateText.empty() && rateText != "0" &&
      !ParsePositive(rateText, 1L << 30, request.options.rate)) {
    error = "--rate wants a whole number of bytes a second";
    return false;
  }
  request.options.type = options.Value("--type");
  return TakeMaxPixelsOption(options, request.options.maxPixels, error);
}

// Without a display the files are still checked, so that what is wrong with one is told first.
int NoDisplay(const CViewRequest& request) {
  for (const std::string& path : request.paths) {
    std::vector<BYTE> data;
    std::string error;
    if (!ReadInputFile(path, data, error)) return ToolFailure(kName, path, error, 2);
    error = ImageSignatureMismatch(request.options.type, data.data(), data.size(), path.c_str());
    if (!error.empty()) return ToolFailure(kName, path, error, 1);
  }
  return ToolFailure(kName, request.paths[0], "cannot open the display", 2);
}

}  // namespace

int RunViewWindow(int argc, char** argv) {
  CViewRequest request;
  std::string error;
  if (!ParseRequest(argc, argv, request, error)) return ToolUsageFailure(kName, error);
  if (!EnsureGtk()) return NoDisplay(request);
  SetScreenFormat(request.display.c_str());
  CViewSession session(request.paths, request.options);
  return session.Run();
}

int main(int argc, char** argv) {
  if (WantsHelp(argc - 1, argv + 1)) {
    std::fputs(g_viewCommand.m_pszHelp, stdout);
    return 0;
  }
  return RunViewWindow(argc - 1, argv + 1);
}
