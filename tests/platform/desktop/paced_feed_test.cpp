#include "platform/desktop/paced_feed.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RunPacedFeed, PiecesFollowTheRateAndStopOnTheFirstAnswer) {
  std::vector<BYTE> data(100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i);
  struct RateCase {
    long rate;
    int stopAfter;  // answer 1 on this piece (1-based); 0 never
    std::vector<size_t> pieces;
    int result;
  };
  const RateCase cases[] = {
      {1000, 0, {40, 40, 20}, 0},  // 40 bytes every 40 ms
      {1000, 2, {40, 40}, 1},      // the decoder said it is complete
      {0, 0, {100}, 0},            // no rate: all at once
      {10, 3, {1, 1, 1}, 1},       // below one byte a tick: one byte a tick
  };
  for (const RateCase& c : cases) {
    std::vector<size_t> pieces;
    size_t next = 0;
    bool inOrder = true;
    int result = RunPacedFeed(nullptr, data.data(), data.size(), c.rate,
                              [&](const BYTE* piece, size_t length) {
                                inOrder = inOrder && piece == data.data() + next;
                                next += length;
                                pieces.push_back(length);
                                return static_cast<int>(pieces.size()) == c.stopAfter ? 1 : 0;
                              });
    EXPECT_EQ(result, c.result) << c.rate;
    EXPECT_EQ(pieces, c.pieces) << c.rate;
    EXPECT_TRUE(inOrder) << c.rate;
  }
}

}  // namespace
