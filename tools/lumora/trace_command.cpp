#include "tools/lumora/trace_command.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/lumora/decode_driver.h"
#include "tools/lumora/image_type.h"
#include "tools/lumora/input_file.h"
#include "tools/lumora/option_parser.h"
#include "tools/lumora/trace_recorder.h"

namespace {

constexpr long kDefaultBlock = 2048;

int Fail(const std::string& file, const std::string& reason, int status) {
  std::fprintf(stderr, "lumora trace: %s: %s\n", file.c_str(), reason.c_str());
  return status;
}

}  // namespace

const char kTraceUsage[] = "usage: lumora trace [--block N] [--type MIME-or-number] FILE\n";

int RunTraceCommand(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::fputs(kTraceUsage, stdout);
    return 0;
  }
  COptionParser options({"--block", "--type"}, {});
  std::string error;
  if (!options.Parse(argc, argv, error) || options.Positional().size() != 1) {
    if (error.empty()) error = "expected exactly one FILE";
    std::fprintf(stderr, "lumora trace: %s\n%s", error.c_str(), kTraceUsage);
    return 2;
  }
  const std::string& path = options.Positional()[0];
  long block = kDefaultBlock;
  if (options.Has("--block") && !ParsePositive(options.Value("--block"), 1L << 30, block)) {
    return Fail(path, "--block wants a whole number of bytes from 1", 2);
  }

  std::vector<BYTE> data;
  if (!ReadInputFile(path, data, error)) return Fail(path, error, 2);

  int type = options.Has("--type") ? ParseImageType(options.Value("--type").c_str())
                                   : SniffImageType(data.data(), data.size(), path.c_str());
  if (type == TW_TYPE_UNKNOWN) {
    return Fail(path,
                options.Has("--type") ? "unknown type " + options.Value("--type")
                                      : "not an image of a known type",
                2);
  }

  CTraceRecorder recorder(stdout);
  std::unique_ptr<CTWImageDecoder> decoder(CreateDecoderForType(type, &recorder));
  if (!decoder) return Fail(path, std::string("no decoder for ") + ImageTypeName(type), 1);

  CDecodeOutcome outcome =
      DriveDecoder(*decoder, recorder, data.data(), data.size(), [block] { return block; });
  std::fflush(stdout);
  int status = DecodeExitStatus(outcome);
  if (status == 1) return Fail(path, "corrupt or unsupported data", 1);
  if (status == 3) return Fail(path, "data ended before the image was complete", 3);
  return 0;
}
