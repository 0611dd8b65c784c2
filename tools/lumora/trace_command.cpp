/*
 * Runs one format decoder without the image stream and prints what it reports to standard output.
 * RunTrace settles the options, the data and the type first, then builds a chain in which the
 * decoder reports to the watch and the watch to the recorder, which echoes each line. Once
 * DriveDecoder returns, TraceExitStatus turns the outcome and what the watch saw into the exit
 * status.
 */
#include "tools/lumora/trace_command.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lumora/codecs/zlib_api.h"
#include "tools/lumora/decode_driver.h"
#include "tools/lumora/decode_watch.h"
#include "tools/lumora/image_type.h"
#include "tools/lumora/input_file.h"
#include "tools/lumora/option_parser.h"
#include "tools/lumora/tool_messages.h"
#include "tools/lumora/trace_recorder.h"

namespace {

constexpr long kDefaultBlock = 2048;
const char kName[] = "trace";

// The decoder's own answer, and then the rows: a decoder may announce the end before its last row.
int TraceExitStatus(const CDecodeOutcome& outcome, const CDecodeWatch& watch,
                    const CTWImageDecoder& decoder, std::string& reason) {
  int status = DecodeExitStatus(outcome);
  // A decoder may fail without naming a reason, so a general one stands in.
  if (status == 1) {
    const char* named = decoder.GetFailureReason();
    reason = named ? named : "corrupt or unsupported data";
  } else if (status == 3) {
    reason = "data ended before the image was complete";
  } else if (watch.SawHeader() && (watch.Width() <= 0 || watch.Height() <= 0)) {
    // The decoder's own answer was no failure here, yet a width or height of zero or less leaves
    // no picture, so the status becomes 1.
    reason = "the image has no size: " + watch.SizeText();
    status = 1;
  } else if (watch.SawHeader() && !watch.AllRowsReported()) {
    reason = "data ended before the image was complete: " + watch.RowsNote();
    status = 3;
  }
  return status;
}

int RunTrace(int argc, char** argv) {
  COptionParser options({"--block", "--type"}, {});
  std::string error, path;
  if (!options.Parse(argc, argv, error) || !options.TakeOneFile(path, error)) {
    return ToolUsageFailure(kName, error);
  }
  long block = kDefaultBlock;
  if (options.Has("--block") && !ParsePositive(options.Value("--block"), 1L << 30, block)) {
    return ToolFailure(kName, path, "--block wants a whole number of bytes from 1", 2);
  }

  // Checked before the input is read: without zlib the recorder would print crc=00000000 for every
  // row report.
  if (!TWGetZlib())
    return ToolFailure(kName, path, "zlib, for the rows' CRC-32, cannot be loaded", 2);
  std::vector<BYTE> data;
  if (!ReadInputFile(path, data, error)) return ToolFailure(kName, path, error, 2);

  int type = options.Has("--type") ? ParseImageType(options.Value("--type").c_str())
                                   : SniffImageType(data.data(), data.size(), path.c_str());
  if (type == TW_TYPE_UNKNOWN) {
    return ToolFailure(kName, path,
                       options.Has("--type") ? "unknown type " + options.Value("--type")
                                             : "not an image of a known type",
                       2);
  }
  // The check is made for a sniffed type as well as a named one; an empty answer lets the decode
  // go on.
  error = ImageSignatureMismatch(options.Value("--type"), data.data(), data.size(), path.c_str());
  if (!error.empty()) return ToolFailure(kName, path, error, 1);

  // The recorder and the watch are declared before the decoder, so they outlive it while it holds
  // the watch as its callback.
  CTraceRecorder recorder(stdout);
  CDecodeWatch watch(&recorder);
  std::unique_ptr<CTWImageDecoder> decoder(CreateDecoderForType(type, &watch));
  if (!decoder)
    return ToolFailure(kName, path, std::string("no decoder for ") + ImageTypeName(type), 1);

  CDecodeOutcome outcome =
      DriveDecoder(*decoder, recorder, data.data(), data.size(), [block] { return block; });
  // The trace is flushed first so that its lines come out before a failure's line on standard
  // error.
  std::fflush(stdout);
  int status = TraceExitStatus(outcome, watch, *decoder, error);
  return status == 0 ? 0 : ToolFailure(kName, path, error, status);
}

}  // namespace

const CToolCommand g_traceCommand = {
    kName,
    "drive the format decoder directly and print every report",
    "usage: lumora trace [options] FILE\n"
    "Drives the format decoder directly (FILE - reads standard input) and prints one line per\n"
    "report: header, rows (with a CRC-32 of their pixel bytes), done, status, end.\n"
    "options:\n"
    "  --block N                   bytes per Decompress call (default 2048)\n"
    "  --type MIME-or-number       the image type (default: from the file's first bytes)\n"
    "  -h, --help                  show this help\n",
    RunTrace,
};
