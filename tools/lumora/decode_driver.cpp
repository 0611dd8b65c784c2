/*
 * Runs a decoder over data held in memory, traces its answers and sums them up in an outcome that
 * maps to an exit status. Calls are numbered from 1 through begin, blocks and end, and
 * EndDecompress is called even after a failure.
 */
#include "tools/lumora/decode_driver.h"

#include <algorithm>
#include <string>

namespace {

bool IsFailure(int status) { return status == TW_DECODE_ERROR || status == TW_DECODE_CORRUPT; }

void NoteStatus(CTraceRecorder& recorder, int call, int status) {
  if (status == TW_DECODE_MORE) return;
  recorder.AddLine("status call=" + std::to_string(call) + " result=" + std::to_string(status));
}

}  // namespace

CDecodeOutcome DriveDecoder(CTWImageDecoder& decoder, CTraceRecorder& recorder, const BYTE* data,
                            size_t length, const std::function<size_t()>& nextBlock) {
  CDecodeOutcome outcome;
  int call = 1;
  outcome.lastStatus = decoder.BeginDecompress();
  NoteStatus(recorder, call, outcome.lastStatus);
  size_t offset = 0;
  while (outcome.lastStatus == TW_DECODE_MORE && offset < length) {
    // A size of 0 becomes 1, or the loop would never advance; the upper bounds keep the block
    // within the data left and within a LONG.
    size_t block = std::clamp<size_t>(nextBlock(), 1, std::min<size_t>(length - offset, 1 << 30));
    outcome.lastStatus = decoder.Decompress(data + offset, static_cast<LONG>(block));
    offset += block;
    NoteStatus(recorder, ++call, outcome.lastStatus);
  }
  outcome.endStatus = decoder.EndDecompress();
  NoteStatus(recorder, ++call, outcome.endStatus);
  recorder.AddLine("end result=" + std::to_string(outcome.endStatus));
  outcome.bFailed = IsFailure(outcome.lastStatus) || IsFailure(outcome.endStatus);
  // Data that runs out while more is wanted, with no end announced, is neither failed nor complete
  // and exits with 3.
  outcome.bComplete =
      !outcome.bFailed && (recorder.SawDone() || outcome.lastStatus == TW_DECODE_COMPLETE);
  return outcome;
}

int DecodeExitStatus(const CDecodeOutcome& outcome) {
  if (outcome.bFailed) return 1;
  return outcome.bComplete ? 0 : 3;
}
