/*
 * Feeds encoded data to an image decoder in blocks of chosen sizes and collects what a trace
 * recorder saw: lines, dimensions, picture and palette. RunDecoder() makes one such run with a new
 * decoder. ExpectSameForEveryFeed() repeats it with many block sizes and requires the results of
 * the single-block run, so a decoder that mishandles a block boundary is caught.
 */
#include "tests/support/decoder_harness.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "tests/support/printers.h"

namespace {

// The call number depends on how many blocks were fed, so it is cut out before traces are
// compared: "status call=12 x" becomes "status x".
std::string WithoutCallNumber(const std::string& line) {
  static const std::regex kStatus("^status call=[0-9]+ ");
  return std::regex_replace(line, kStatus, "status ");
}

// Lists at most the first eight sizes, to keep failure messages short when a random feed has very
// many blocks.
std::string DescribeFeed(const std::vector<size_t>& blocks) {
  std::string text;
  for (size_t i = 0; i < blocks.size() && i < 8; ++i) text += std::to_string(blocks[i]) + " ";
  return blocks.size() > 8 ? text + "..." : text;
}

}  // namespace

DecoderRun RunDecoder(const DecoderFactory& factory, const std::vector<BYTE>& data,
                      const std::vector<size_t>& blockSizes) {
  CTraceRecorder recorder(nullptr, true);
  std::unique_ptr<CTWImageDecoder> decoder = factory(&recorder);
  size_t next = 0;
  DecoderRun run;
  run.outcome = DriveDecoder(*decoder, recorder, data.data(), data.size(), [&]() -> size_t {
    // The last size repeats once the list is used up: {2, 3} feeds 2, 3, 3 and so on. An empty
    // list or a size of 0 means all the data at once.
    size_t size = blockSizes.empty() ? 0 : blockSizes[std::min(next, blockSizes.size() - 1)];
    ++next;
    return size == 0 ? data.size() : size;
  });
  for (const std::string& line : recorder.Lines()) run.lines.push_back(WithoutCallNumber(line));
  run.width = recorder.m_width;
  run.height = recorder.m_height;
  run.bitsPerPixel = recorder.m_bitsPerPixel;
  run.picture = recorder.m_picture;
  run.palette = recorder.m_palette;
  run.lineReports = recorder.m_lineReports;
  return run;
}

void ExpectBegunAfresh(CTWImageDecoder& decoder) {
  EXPECT_EQ(decoder.BeginDecompress(), TW_DECODE_MORE);
  EXPECT_EQ(decoder.m_firstRow, 0);
  EXPECT_EQ(decoder.m_updateRect, CRect(0, 0, 0, 0));
  // Starts with non-zero values, so the check fails unless GetUpdateRect() really writes the
  // rectangle.
  CRect rect(1, 2, 3, 4);
  decoder.GetUpdateRect(rect);
  EXPECT_EQ(rect, CRect(0, 0, 0, 0));
}

std::vector<size_t> RandomBlocks(unsigned seed, size_t total, size_t maxBlock) {
  std::mt19937 random(seed);
  // The lower bound is 1 because a size of 0 would mean the whole data to RunDecoder(). The
  // maximum is raised to 1 as well, since the distribution needs its bounds in order.
  std::uniform_int_distribution<size_t> size(1, std::max<size_t>(maxBlock, 1));
  std::vector<size_t> blocks;
  // The last block may reach past total. The same seed gives the same sizes again, so a failure
  // can be repeated.
  for (size_t covered = 0; covered < total;) {
    blocks.push_back(size(random));
    covered += blocks.back();
  }
  // With no data the loop adds nothing, and an empty list would mean one whole block.
  if (blocks.empty()) blocks.push_back(1);
  return blocks;
}

DecoderRun ExpectSameForEveryFeed(const DecoderFactory& factory, const std::vector<BYTE>& data,
                                  int randomSplits) {
  DecoderRun whole = RunDecoder(factory, data, {0});
  // One byte at a time puts a boundary at every position; the mixed list settles at 4093 after its
  // small blocks.
  std::vector<std::vector<size_t>> feeds = {{1}, {7}, {2, 3, 5, 11, 13, 4093}, {4096}};
  for (int seed = 1; seed <= randomSplits; ++seed) {
    // Odd seeds make small blocks of up to 16 bytes, even seeds blocks of up to 3000.
    feeds.push_back(RandomBlocks(seed, data.size(), seed % 2 ? 16 : 3000));
  }
  for (const auto& feed : feeds) {
    SCOPED_TRACE("feed of blocks " + DescribeFeed(feed));
    DecoderRun run = RunDecoder(factory, data, feed);
    EXPECT_EQ(run.lines, whole.lines);
    EXPECT_EQ(run.outcome.lastStatus, whole.outcome.lastStatus);
    EXPECT_EQ(run.outcome.endStatus, whole.outcome.endStatus);
    EXPECT_EQ(run.picture, whole.picture);
    EXPECT_EQ(run.palette, whole.palette);
  }
  return whole;
}
