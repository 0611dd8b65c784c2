#include "tools/lumora/decode_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/screen.h"
#include "tools/lumora/block_reader.h"
#include "tools/lumora/image_type.h"
#include "tools/lumora/option_parser.h"
#include "tools/lumora/picture_writer.h"
#include "tools/lumora/progress_bar.h"
#include "tools/lumora/stream_decode.h"
#include "tools/lumora/tool_messages.h"
#include "tools/lumora/window_picture.h"

namespace {

constexpr long kDefaultBlock = 2048;
// The data's first bytes, read before the first block to recognise the type; an XBM file's
// leading comments may take some of them.
constexpr size_t kHeadBytes = 4096;
const char kName[] = "decode";

// The length and digit checks come first because strtoul alone would also take blanks, a sign or a
// 0x prefix. COLORREF keeps red in its lowest byte, the reverse of the text's order, so the
// channels are split and joined again: ff8000 gives 255, 128, 0 and the value 0x0080FF. On failure
// `colour` keeps its old value.
bool ParseColour(const std::string& text, COLORREF& colour) {
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return false;
  }
  unsigned long value = std::strtoul(text.c_str(), nullptr, 16);
  colour = RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  return true;
}

// The initial values are what an absent option means. An empty output or bitmapOutput says that
// this picture was not asked for.
struct CDecodeRequest {
  std::string path;
  std::string display = "32";
  long block = kDefaultBlock;
  std::string type;  // as given; empty: from the data
  bool bPaint = true;
  COLORREF background = RGB(255, 255, 255);
  std::string output;
  std::string bitmapOutput;
  int pngLevel = kDefaultPngLevel;
  long maxPixels = kDefaultMaxPixels;
};

bool ParseOutputs(const COptionParser& options, CDecodeRequest& request, std::string& error) {
  request.output = options.Value("-o");
  request.bitmapOutput = options.Value("--bitmap");
  // Checked while parsing, so that a mistyped extension fails as a usage error before any data is
  // decoded.
  for (const std::string* out : {&request.output, &request.bitmapOutput}) {
    if (!out->empty() && PictureFormatOf(*out) == PictureFormat::Unknown) {
      error = *out + ": the extension names no known format (use .png, .ppm or .bmp)";
      return false;
    }
  }
  if (request.output == "-" && request.bitmapOutput == "-") {
    error = "only one of -o and --bitmap can write to standard output";
    return false;
  }
  return true;
}

bool ParseRequest(int argc, char** argv, CDecodeRequest& request, std::string& error) {
  COptionParser options({"--display", "--block", "--type", "--background", "-o", "--bitmap",
                         "--png-level", "--max-pixels"},
                        {"--no-paint"});
  if (!options.Parse(argc, argv, error) || !options.TakeOneFile(request.path, error)) {
    return false;
  }
  if (!TakeDisplayOption(options, request.display, error)) return false;
  // Up to 1 GiB is taken here; BlockBytes later cuts the figure down to what the input can use.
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
  long level = 0;
  if (options.Has("--png-level")) {
    std::string text = options.Value("--png-level");
    // Zero is tested apart from ParsePositive, and `level` then keeps the 0 it started with, so
    // `--png-level 0` asks for level 0 and not for the default.
    if (text != "0" && !ParsePositive(text, 9, level)) {
      error = "--png-level wants zlib's level, 0 to 9";
      return false;
    }
    request.pngLevel = int(level);
  }
  if (!TakeMaxPixelsOption(options, request.maxPixels, error)) return false;
  return ParseOutputs(options, request, error);
}

// Writes what was asked for; a failure answers false with the file it concerns and the reason.
bool WriteOutputs(CStreamDecode& decode, const CDecodeRequest& request, std::string& file,
                  std::string& error) {
  if (!request.output.empty() &&
      !WriteWindowPicture(decode.Window(), request.output, error, request.pngLevel)) {
    file = request.output;
    return false;
  }
  // Reached only when the window's picture was written or not wanted. The bitmap is dereferenced
  // here, so the caller must have seen HasPicture answer true.
  if (!request.bitmapOutput.empty() &&
      !WriteBitmapPicture(*decode.Stream().GetBitmap(), request.bitmapOutput, error,
                          request.pngLevel)) {
    file = request.bitmapOutput;
    return false;
  }
  return true;
}

// Feeds the data in pieces of `block` bytes, starting with the `have` bytes already in `buffer` (a
// whole number of pieces) and reading a buffer at a time after them; false with the reason when
// reading fails.
bool FeedFile(CStreamDecode& decode, CBlockReader& input, std::vector<BYTE>& buffer, size_t have,
              size_t block, CProgressBar& progress, std::string& error) {
  size_t fed = 0;
  bool more = true;
  while (more && have > 0) {
    for (size_t at = 0; more && at < have; at += block) {
      more = decode.Feed(buffer.data() + at, std::min(block, have - at));
    }
    fed += have;
    progress.Update(fed);
    // A short read was the end of the data.
    have = more && have == buffer.size() ? input.Read(buffer.data(), buffer.size()) : 0;
  }
  return !input.Failed(error);
}

// The bytes of one Decompress call: as asked, but never more than the file holds (or, from a pipe,
// than a reasonable buffer), so that a large --block costs no memory beyond the data.
size_t BlockBytes(long block, const CBlockReader& input) {
  // The result is at least 1, which RunDecode relies on when it divides by it. A --block of
  // 1000000 on a 5000-byte file gives 5000.
  const size_t kMaxPipeBlock = size_t(16) << 20;
  size_t limit = input.Size() > 0 ? input.Size() : kMaxPipeBlock;
  return std::max<size_t>(1, std::min(size_t(block), limit));
}

// The input is read this much at a time (a whole number of blocks), so that small blocks do not
// each cost a read of their own; the buffer stays small beside the picture, and no larger than a
// small file.
size_t ReadBufferBytes(size_t block, const CBlockReader& input) {
  const size_t kReadBytes = size_t(32) << 10;
  size_t wanted = std::max(kHeadBytes, kReadBytes);
  if (input.Size() > 0) wanted = std::min(wanted, input.Size());
  return (wanted + block - 1) / block * block;
}

// After the data: writes what was asked for and reports the outcome; answers the exit status.
int FinishDecode(CStreamDecode& decode, const CDecodeRequest& request) {
  std::string reason, file, error;
  const int status = decode.Verdict(reason);
  // Without the image's picture (no header, or one too large to hold) nothing is written.
  const bool bPicture = decode.HasPicture();
  // The window holds the picture -o writes; unless --bitmap wants the stream's own, that copy goes.
  if (request.bitmapOutput.empty()) decode.ReleaseStream();
  if (bPicture && !WriteOutputs(decode, request, file, error)) {
    return ToolFailure(kName, file, error, 2);
  }
  if (status != 0) return ToolFailure(kName, request.path, reason, status);
  if (request.output == "-" || request.bitmapOutput == "-") return 0;  // the picture has stdout
  std::printf("%s: %s %dx%d on the %s screen, complete%s%s\n", request.path.c_str(),
              decode.TypeName().c_str(), decode.Width(), decode.Height(), request.display.c_str(),
              request.output.empty() ? "" : " -> ", request.output.c_str());
  return 0;
}

int RunDecode(int argc, char** argv) {
  CDecodeRequest request;
  std::string error;
  if (!ParseRequest(argc, argv, request, error)) return ToolUsageFailure(kName, error);
  CBlockReader input;
  if (!input.Open(request.path, error)) return ToolFailure(kName, request.path, error, 2);
  const size_t block = BlockBytes(request.block, input);
  std::vector<BYTE> buffer(ReadBufferBytes(block, input));
  size_t have = input.Read(buffer.data(), buffer.size());
  if (input.Failed(error)) return ToolFailure(kName, request.path, error, 2);
  // The type is told from the first blocks that hold kHeadBytes, however much was read.
  const size_t head = std::min(have, (kHeadBytes + block - 1) / block * block);
  error = ImageSignatureMismatch(request.type, buffer.data(), head, request.path.c_str());
  if (!error.empty()) return ToolFailure(kName, request.path, error, 1);
  SetScreenFormat(request.display.c_str());

  CStreamDecode decode(request.background);
  decode.SetPixelLimit(request.maxPixels);
  int status =
      decode.Begin(request.bPaint ? 1 : 0, request.type, buffer.data(), head, request.path, error);
  if (status != 0) return ToolFailure(kName, request.path, error, status);
  CProgressBar progress("decoding " + request.path, input.Size());
  bool read = FeedFile(decode, input, buffer, have, block, progress, error);
  progress.Finish();
  decode.End();
  if (!read) return ToolFailure(kName, request.path, error, 2);
  return FinishDecode(decode, request);
}

}  // namespace

// The header's extern declaration gives this const object external linkage; without that include
// it would be private to this file. The defaults quoted in the help are typed by hand and have to
// follow kDefaultBlock, kDefaultPngLevel, kDefaultMaxPixels and the request's initial values.
const CToolCommand g_decodeCommand = {
    kName,
    "decode through the image stream onto a screen; -o writes the picture",
    "usage: lumora decode [options] FILE\n"
    "Decodes FILE through the image stream into an offscreen window of the chosen screen.\n"
    "options:\n"
    "  --display 32|24|565|555|8|4|4planar  the screen's pixel format (default 32)\n"
    "  --block N                   bytes per Decompress call (default 2048)\n"
    "  --type MIME-or-number       image/jpeg, image/gif, image/bmp, image/xbm (or\n"
    "                              image/x-xbitmap), image/tiff, image/png or 1 to 6\n"
    "                              (default: from the file's first bytes)\n"
    "  --no-paint                  paint once at the end, not as rows arrive\n"
    "  --background RRGGBB         the window's colour before painting (default ffffff)\n"
    "  -o OUT                      write the window's picture: .png, .ppm or .bmp by the\n"
    "                              extension; - writes PNG to standard output\n"
    "  --bitmap OUT                write the stream's bitmap the same way\n"
    "  --png-level N               zlib's level for PNG output, 0 to 9 (default 1, fast)\n"
    "  --max-pixels N              refuse images of more pixels (default 67108864, that is\n"
    "                              8192 x 8192; 0: no limit)\n"
    "  -h, --help                  show this help\n"
    "Exit status: 0 complete, 3 the data ended early (the partial picture is still written),\n"
    "1 corrupt or unsupported data, 2 usage or file errors.\n",
    RunDecode,
};
