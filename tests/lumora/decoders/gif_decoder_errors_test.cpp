// Refused and damaged GIF data: the answers, and that nothing reads or writes outside a buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lumora/decoders/gif_decoder.h"
#include "tests/lumora/decoders/gif_test_streams.h"
#include "tests/support/decoder_harness.h"
#include "tests/support/test_files.h"

namespace {

using Codes = std::vector<std::pair<int, int>>;

std::vector<BYTE> Fixture(const std::string& name) {
  return ReadBytes(SourcePath("tests/data/gif/" + name + ".gif"));
}

std::vector<BYTE> Concat(std::initializer_list<std::vector<BYTE>> parts) {
  std::vector<BYTE> out;
  for (const auto& part : parts) Append(out, part);
  return out;
}

// `count` must not exceed the size: the subtraction is unsigned, so a larger one wraps to a huge
// length and `resize` throws. The vector is taken by value, so the caller's bytes keep their
// length.
std::vector<BYTE> Cut(std::vector<BYTE> bytes, size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

// One pixel of index 1 for a minimum code size of 2: clear (4), the pixel, end (5), three bits
// each. Packed from the low bit this is 4 + (1 << 3) + (5 << 6) = 0x14C, so the sub-block is 2,
// 0x4C, 0x01 and the terminator 0.
const std::vector<BYTE> kPixels = SubBlocks(PackCodes({{4, 3}, {1, 3}, {5, 3}}));
// Four colours, red, green, blue.
const std::vector<BYTE> kLocal = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};

struct StreamCase {
  const char* name;
  std::vector<BYTE> data;
  // Answer of the last Decompress call: in this table 2 refuses the structure, 4 refuses a code,
  // and 3 stands both for a completed image and for data that merely ran out.
  int lastStatus;
  bool header;
  std::vector<BYTE> picture;  // compared when the header came
};

// With a minimum code size of 2, clear is 4, end is 5 and the first free code is 6. After a clear
// and pixel 1, code 6 would be the highest one allowed, so 7 is refused; straight after a clear
// there is no previous string, so 6 is refused as well. None of the streams has a trailer: a byte
// fed after the terminator would be answered with 1 and make the last status depend on the split.
std::vector<StreamCase> Cases() {
  std::vector<BYTE> good = Concat({GifHead(2), Descriptor(1, 1, 2), kPixels});
  return {
      {"a typical file", good, 3, true, {1}},
      {"signature in capitals",
       Concat({GifHead(2, "GIF89A"), Descriptor(1, 1, 2), kPixels}),
       3,
       true,
       {1}},
      {"unknown signature",
       Concat({GifHead(2, "GIF88a"), Descriptor(1, 1, 2), kPixels}),
       2,
       false,
       {}},
      {"not a GIF", BytesOf("\x89PNG\r\n\x1a\n and more"), 2, false, {}},
      {"local colour table",
       Concat({GifHead(2), LocalDescriptor(1, 1, 2, kLocal), kPixels}),
       3,
       true,
       {1}},
      {"local colour table without a global one",
       Concat({GifHead(0), LocalDescriptor(1, 1, 2, kLocal), kPixels}),
       3,
       true,
       {1}},
      {"data ends inside the local colour table",
       Concat({GifHead(2), Cut(LocalDescriptor(1, 1, 2, kLocal), 2)}),
       3,
       false,
       {}},
      {"code size 12 after a local colour table",
       Concat({GifHead(2), LocalDescriptor(1, 1, 12, kLocal), kPixels}),
       2,
       false,
       {}},
      {"width 0", Concat({GifHead(2), Descriptor(0, 1, 2), kPixels}), 2, false, {}},
      {"height 0", Concat({GifHead(2), Descriptor(1, 0, 2), kPixels}), 2, false, {}},
      {"code size 12", Concat({GifHead(2), Descriptor(1, 1, 12), kPixels}), 2, false, {}},
      {"code size 11", GifWithCodes(2, 1, 1, 11, {{2048, 12}, {7, 12}, {2049, 12}}), 3, true, {7}},
      {"junk where a block begins",
       Concat({GifHead(2), {'x'}, Descriptor(1, 1, 2), kPixels}),
       2,
       false,
       {}},
      {"junk after an extension",
       Concat({GifHead(2), {'!', 0xFE, 1, 'c', 0, 'x'}, Descriptor(1, 1, 2), kPixels}),
       2,
       false,
       {}},
      {"graphic control of length 0 ends the extension",
       Concat({GifHead(2), {'!', 0xF9, 0}, Descriptor(1, 1, 2), kPixels}),
       3,
       true,
       {1}},
      {"graphic control too short for an index",
       Concat({GifHead(2), {'!', 0xF9, 2, 1, 0, 0}, Descriptor(1, 1, 2), kPixels}),
       3,
       true,
       {1}},
      {"code past the next free code",
       GifWithCodes(2, 4, 1, 2, {{4, 3}, {1, 3}, {7, 3}}),
       4,
       true,
       {0, 0, 0, 0}},
      {"table code right after a clear",
       GifWithCodes(2, 4, 1, 2, {{4, 3}, {6, 3}}),
       4,
       true,
       {0, 0, 0, 0}},
      {"table code as the very first code",
       GifWithCodes(2, 4, 1, 2, {{6, 3}, {1, 3}}),
       4,
       true,
       {0, 0, 0, 0}},
      {"clear codes in a row",
       GifWithCodes(2, 2, 1, 2, {{4, 3}, {4, 3}, {4, 3}, {2, 3}, {3, 3}}),
       3,
       true,
       {2, 3}},
      {"a bad code after the last row is not read",
       GifWithCodes(2, 2, 1, 2, {{4, 3}, {1, 3}, {2, 3}, {7, 3}, {5, 3}}),
       3,
       true,
       {1, 2}},
      {"end code at once leaves the rows unreported",
       GifWithCodes(2, 2, 2, 2, {{4, 3}, {5, 3}}),
       3,
       true,
       {0, 0, 0, 0}},
      {"data ends inside the image",
       Concat({GifHead(2), Descriptor(2, 2, 2), {3, 0x0C}}),
       3,
       true,
       {0, 0, 0, 0}},
  };
}

TEST(GifDecoderErrors, AnswersForEveryFeed) {
  for (const StreamCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWGIF>(), c.data, 2);
    EXPECT_EQ(run.outcome.lastStatus, c.lastStatus);
    EXPECT_EQ(run.outcome.endStatus, 3);
    // The prefix of the first line is tested, not just whether there are lines, because a run
    // without a header can still record other lines. A failed ASSERT leaves the whole test, so the
    // cases after it do not run.
    ASSERT_EQ(!run.lines.empty() && run.lines[0].rfind("header", 0) == 0, c.header);
    // Only small pictures are compared index by index; those listed in the table have four pixels
    // at most.
    if (c.header && run.width * run.height <= 16) {
      EXPECT_EQ(run.picture, c.picture);
    }
  }
}

// A refused file stays refused; a later block is not taken for a continuation.
TEST(GifDecoderErrors, RefusalIsRepeatedForLaterBlocks) {
  const struct {
    std::vector<BYTE> head;
    int status;
  } cases[] = {
      {Concat({GifHead(2), {'x'}}), 2},
      {BytesOf("GIF88a"), 2},
      {GifWithCodes(2, 4, 1, 2, {{4, 3}, {1, 3}, {7, 3}}), 4},
  };
  for (const auto& c : cases) {
    CTraceRecorder recorder;
    CTWGIF decoder(&recorder, 0);
    decoder.BeginDecompress();
    EXPECT_EQ(decoder.Decompress(c.head.data(), static_cast<LONG>(c.head.size())), c.status);
    // A well-formed image. After the junk byte, a decoder that had slipped back to looking for a
    // block would accept it, so the repeated status shows that the refusal is remembered.
    std::vector<BYTE> rest = Concat({Descriptor(1, 1, 2), kPixels});
    EXPECT_EQ(decoder.Decompress(rest.data(), static_cast<LONG>(rest.size())), c.status);
    EXPECT_FALSE(recorder.SawDone());
  }
}

TEST(GifDecoderErrors, NoColourTableGivesAGreyRamp) {
  std::vector<BYTE> file = Fixture("lzw-no-colour-table");
  // Left in, the trailer would be answered with 1 when it arrives in a call of its own but with 3
  // when it comes along with the image, so the feeds would differ.
  file.pop_back();  // the trailer
  DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWGIF>(), file, 2);
  // The first byte is the highest index, then three bytes follow for each entry. Four entries are
  // spaced 255 / 3 = 85 apart.
  std::vector<BYTE> expected = {3, 0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255};
  EXPECT_EQ(run.palette, expected);
  // A two-colour code size gives black and white.
  run = RunDecoder(MakeFactory<CTWGIF>(),
                   GifWithCodes(0, 2, 1, 1, {{2, 2}, {1, 2}, {0, 3}, {3, 3}}), {0});
  EXPECT_EQ(run.palette, (std::vector<BYTE>{1, 0, 0, 0, 255, 255, 255}));
  // With a code size of 1 the first free code is 4, which no longer fits in two bits, so after the
  // first pixel the stream goes on with three-bit codes.
  EXPECT_EQ(run.picture, (std::vector<BYTE>{1, 0}));
}

// Codes 0 to 4095 where each is the next free code: every string is one longer than the one
// before, up to 4091 pixels, far past the 1028 pixels a small stack would hold.
TEST(GifDecoderErrors, LongestStringsDecodeWithoutOverrun) {
  // Each code repeats the string before it plus one pixel: 0 gives one pixel, 6 gives two, 7 gives
  // three, and any code from 6 on gives code - 4, hence 4095 - 4 = 4091.
  Codes codes = {{4, 3}, {0, 3}};
  int size = 3;
  for (int code = 6; code < 4096; ++code) {
    // The code is written at the present width before the width is raised: 7 still takes three
    // bits, then 7 + 1 reaches 8 and code 8 takes four. Writer and decoder must widen at the same
    // code, or every later code is misread.
    codes.push_back({code, size});
    // The decoder widens its codes once the entry just made reaches the code limit.
    if (code + 1 >= (1 << size) && size < 12) ++size;
  }
  codes.push_back({5, 12});
  // The sum is 4091 * 4092 / 2 = 4091 * 2046, so the strings fill the image exactly and the
  // longest one ends on its last pixel.
  const int width = 4091, height = 2046;  // 1 + 2 + ... + 4091 pixels
  std::vector<BYTE> file = GifWithCodes(2, width, height, 2, codes);
  // 0 feeds the file in one call, 1 feeds it byte by byte.
  for (size_t block : {size_t{0}, size_t{1}}) {
    DecoderRun run = RunDecoder(MakeFactory<CTWGIF>(), file, {block});
    EXPECT_EQ(run.outcome.lastStatus, 3);
    EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "done"), 1);
    EXPECT_TRUE(
        std::all_of(run.lineReports.begin(), run.lineReports.end(), [](int n) { return n == 1; }));
    // Every string grows from pixel 0, so any other value would have come from outside the
    // strings.
    EXPECT_TRUE(std::all_of(run.picture.begin(), run.picture.end(), [](BYTE p) { return p == 0; }));
  }
}

// Without keeping the picture, which a hostile size would make enormous.
struct BareRun {
  std::vector<std::string> lines;
  int height = 0;
  CDecodeOutcome outcome;
};

// Drives one decoder over `data` in pieces of `block` bytes, or in a single call when `block` is
// 0, and keeps only the recorded lines, the outcome and the height.
BareRun RunBare(const std::vector<BYTE>& data, size_t block) {
  CTraceRecorder recorder;
  CTWGIF decoder(&recorder, 0);
  BareRun run;
  run.outcome = DriveDecoder(decoder, recorder, data.data(), data.size(),
                             [&] { return block ? block : data.size(); });
  run.lines = recorder.Lines();
  run.height = decoder.m_height;
  return run;
}

// The data holds one pixel of a row of 65535, so no row is ever filled and "done" must follow the
// header directly. The stride is the width rounded up to a multiple of four, 65536.
TEST(GifDecoderErrors, HugeDeclaredSizesTakeOneRowBuffer) {
  for (int height : {1, 65535}) {
    std::vector<BYTE> file = Concat({GifHead(2), Descriptor(65535, height, 2), kPixels, {';'}});
    BareRun run = RunBare(file, 1);
    // The trailer is fed in a call of its own after the image has completed, hence 1 and not 3.
    EXPECT_EQ(run.outcome.lastStatus, 1);
    ASSERT_EQ(run.lines.size(), 4u);
    EXPECT_EQ(run.lines[0], "header width=65535 height=" + std::to_string(height) +
                                " bpp=8 stride=65536 transparent=-1 palette=4");
    EXPECT_EQ(run.lines[1], "done");
  }
}

TEST(GifDecoderErrors, TruncatedAtEveryOffset) {
  std::vector<BYTE> file = Fixture("lzw-comment-application-transparent");
  size_t dataEnd = file.size() - 1;  // the trailer follows the terminator
  // The last cut equals `dataEnd` and holds the whole image, so it alone expects "done". Each
  // shorter one must answer 3: data that stops early is not treated as damage.
  for (size_t cut = 1; cut < file.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    std::vector<BYTE> part(file.begin(), file.begin() + cut);
    DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWGIF>(), part, 1);
    EXPECT_EQ(run.outcome.lastStatus, 3);
    EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "done"), cut >= dataEnd ? 1 : 0);
  }
}

// Damaged compressed data or structure never leads outside a buffer, into a loop without end, or
// to a report of a line outside the image; the sanitizer build checks the first.
TEST(GifDecoderErrors, CorruptedBytesAreSurvived) {
  // The fixed seed gives the same damage in every run, so a trial named in a failure can be
  // repeated. Adding a name or changing the number of trials shifts the random values of whatever
  // comes after.
  std::mt19937 random(5);
  for (const char* name : {"lzw-full-table-without-clear", "im-w37-h23-c16-interlaced",
                           "lzw-one-byte-sub-blocks", "lzw-pixels-past-last-pass"}) {
    std::vector<BYTE> file = Fixture(name);
    for (int trial = 0; trial < 40; ++trial) {
      std::vector<BYTE> bad = file;
      for (int flips = 1 + trial % 4; flips > 0; --flips) {
        // Offsets start at 13, past the six signature bytes and the seven of the screen
        // descriptor, so that the signature stays intact and the damage reaches the code behind
        // it. The drawn byte may equal the old one, so a trial can change fewer bytes than it
        // counts.
        bad[13 + random() % (bad.size() - 13)] = static_cast<BYTE>(random());
      }
      SCOPED_TRACE(std::string(name) + " trial " + std::to_string(trial));
      // Even trials go in one call, odd ones byte by byte. As the count of writes is 1 + trial %
      // 4, single calls get one or three and byte feeds two or four.
      BareRun run = RunBare(bad, trial % 2);
      for (const std::string& line : run.lines) {
        int first = -1;
        // Lines that are not row reports fail to match and are skipped.
        if (std::sscanf(line.c_str(), "rows first=%d", &first) == 1) {
          ASSERT_GE(first, 0);
          // The bound is the height the decoder itself holds, because the damage may have altered
          // the one in the image descriptor.
          ASSERT_LT(first, run.height);
        }
      }
    }
  }
}

}  // namespace
