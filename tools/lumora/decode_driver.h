// Drives a format decoder through BeginDecompress, Decompress per block and EndDecompress, writing
// a status line for every answer other than "more wanted".
#pragma once

#include <cstddef>
#include <functional>

#include "lumora/framework/image_decoder.h"
#include "tools/lumora/trace_recorder.h"

struct CDecodeOutcome {
  int lastStatus = TW_DECODE_MORE;  // the last answer of BeginDecompress or Decompress
  int endStatus = TW_DECODE_MORE;   // EndDecompress's answer
  bool bComplete = false;
  bool bFailed = false;
};

// `nextBlock` gives the size of each block in turn (at least 1 is used).
CDecodeOutcome DriveDecoder(CTWImageDecoder& decoder, CTraceRecorder& recorder, const BYTE* data,
                            size_t length, const std::function<size_t()>& nextBlock);

// The tool's exit status for an outcome: 0 complete, 3 data ended early, 1 corrupt or unsupported.
int DecodeExitStatus(const CDecodeOutcome& outcome);
