// Runs a decoder over a file fed in many ways and requires the same reports from each: whole, one
// byte per call, and seeded random splits.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lumora/framework/image_decoder.h"
#include "tools/lumora/decode_driver.h"
#include "tools/lumora/trace_recorder.h"

using DecoderFactory = std::function<std::unique_ptr<CTWImageDecoder>(TWImageCallback*)>;

template <class Decoder>
DecoderFactory MakeFactory() {
  return [](TWImageCallback* callback) { return std::make_unique<Decoder>(callback, 0); };
}

struct DecoderRun {
  std::vector<std::string> lines;  // the trace, with status lines stripped of their call numbers
  CDecodeOutcome outcome;
  int width = 0, height = 0, bitsPerPixel = 0;
  std::vector<BYTE> picture;  // as CTraceRecorder keeps it
  std::vector<BYTE> palette;
  std::vector<int> lineReports;
};

// One feed: `blockSizes` are used in turn and the last repeats; {0} means the whole file at once.
DecoderRun RunDecoder(const DecoderFactory& factory, const std::vector<BYTE>& data,
                      const std::vector<size_t>& blockSizes);

// Feeds whole, one byte per call, in fixed odd blocks and in `randomSplits` seeded random splits,
// EXPECTs every run to equal the whole-file run, and answers that run.
DecoderRun ExpectSameForEveryFeed(const DecoderFactory& factory, const std::vector<BYTE>& data,
                                  int randomSplits = 6);

// BeginDecompress answers 3 and leaves the row counter and the update rectangle as they are after
// construction, whatever the decoder did before.
void ExpectBegunAfresh(CTWImageDecoder& decoder);

// Random block sizes between 1 and `maxBlock`, reproducible from `seed`.
std::vector<size_t> RandomBlocks(unsigned seed, size_t total, size_t maxBlock);
