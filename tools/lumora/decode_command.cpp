#include "tools/lumora/decode_command.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lumora/framework/image_stream.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/screen.h"
#include "tools/lumora/image_type.h"
#include "tools/lumora/input_file.h"
#include "tools/lumora/option_parser.h"
#include "tools/lumora/picture_writer.h"
#include "tools/lumora/progress_bar.h"
#include "tools/lumora/stream_window.h"
#include "tools/lumora/window_picture.h"

namespace {

constexpr long kDefaultBlock = 2048;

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
  CStreamWindow window(stream, request.background);
  if (!window.CreateOffscreen(1, 1)) return Fail(request.path, "cannot create the window", 1);
  window.Clear();

  std::string typeName;
  int result = BeginStreamByType(stream, window, request.bPaint ? 1 : 0, request.type, data,
                                 request.path, typeName);
  if (result != TW_STREAM_MORE) return Fail(request.path, StreamBeginFailure(result), 1);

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
  window.Repaint();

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
