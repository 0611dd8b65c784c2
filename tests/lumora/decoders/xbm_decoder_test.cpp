/*
 * Feeds XBM text to CTWXBM and checks its statuses, the decoded bytes and the order of its
 * reports. A table of texts runs through one parametrised test; the tests after it cut the text at
 * chosen characters to pin down in which call a header or a row is reported. Decompress answers 1
 * once the picture is finished, 2 when the text is refused and 3 while it wants more. A decoder
 * goes through BeginDecompress, Decompress calls and EndDecompress, and can then begin again with
 * another text. The last test compares whole pictures with ImageMagick's.
 */
#include "lumora/decoders/xbm_decoder.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/case_names.h"
#include "tests/support/decoder_harness.h"
#include "tests/support/event_recorder.h"
#include "tests/support/printers.h"
#include "tests/support/test_files.h"

namespace {

// Width 16 needs two bytes a row, so the four values make exactly two rows. A later test splits
// this text at 0x7e, so that value must stay the last one and occur once.
const char kTypical[] =
    "#define test_width 16\n#define test_height 2\n"
    "static unsigned char test_bits[] = {\n   0xff, 0x00, 0x81, 0x7e};\n";

struct XbmCase {
  const char* name;
  std::string text;
  int lastStatus;                       // the final answer of Decompress
  int width, height;                    // 0, 0: no header expected
  std::vector<std::vector<BYTE>> rows;  // the reported rows, top first
  // Whether "done" is reported. It is true as well for a picture whose closing brace came before
  // its last row.
  bool done;
};

// Size macros followed by enough text that both are read.
std::string Xbm(const char* width, const char* height, const char* values) {
  // The braces belong to the values argument, so a case can leave out the opening one or break off
  // in the middle of the data.
  return std::string("#define t_width ") + width + "\n#define t_height " + height +
         "\nstatic unsigned char t_bits[] = " + values;
}

// Some results hang on single characters. In the short-text case only 16 characters follow the
// underscore of _height, too few for the macro to be read. In the junk case G lies 6 past A and
// counts 10 + 6 = 16, which is 0x10; the first digit is worth a multiple of 256 once shifted up,
// and drops out of the byte.
const XbmCase kCases[] = {
    {"typical", kTypical, 1, 16, 2, {{0xFF, 0x00}, {0x81, 0x7E}}, true},
    {"width 10 takes two bytes a row",
     Xbm("10", "2", "{0x01,0xfc,0x02,0x03 };\n"),
     1,
     10,
     2,
     {{0x01, 0xFC}, {0x02, 0x03}},
     true},
    {"height macro first, any prefix",
     "#define some_long_name_height 1\n#define other_width 8\nstatic char bits[] = { 0x5a };\n",
     1,
     8,
     1,
     {{0x5A}},
     true},
    {"four-digit value gives two bytes, high first",
     Xbm("16", "1", "{ 0x1234 };\n"),
     1,
     16,
     1,
     {{0x12, 0x34}},
     true},
    {"upper-case X is passed over",
     Xbm("8", "2", "{ 0X1F, 0x22, 0x33 };\n"),
     1,
     8,
     2,
     {{0x22}, {0x33}},
     true},
    {"upper-case hex digits read", Xbm("8", "1", "{ 0xAB };\n"), 1, 8, 1, {{0xAB}}, true},
    {"closing brace before the last row finishes early",
     Xbm("8", "3", "{ 0x01, 0x02 };\n"),
     1,
     8,
     3,
     {{0x01}, {0x02}},
     true},
    {"the rest after the last row is not read",
     Xbm("8", "1", "{ 0x01, 0x02, junk"),
     1,
     8,
     1,
     {{0x01}},
     true},
    {"tab before the number is not a macro",
     "#define q_width\t8\n#define q_height\t1\nstatic char bits[] = { 0x01 };\n",
     3,
     0,
     0,
     {},
     false},
    {"short text after a macro waits",
     "#define q_width 8\n#define q_height 1\n{0x01}\n",
     3,
     0,
     0,
     {},
     false},
    {"value near the end of the data is never read",
     Xbm("8", "2", "{ 0x01, 0x02"),
     3,
     8,
     2,
     {{0x01}},
     false},
    {"no brace waits", Xbm("8", "1", " 0x01, 0x02, 0x03 \n"), 3, 8, 1, {}, false},
    {"width 0 refused", Xbm("0", "1", "{ 0x01 };\n"), 2, 0, 0, {}, false},
    {"macro without digits refused", Xbm("zz", "1", "{ 0x01 };\n"), 2, 0, 0, {}, false},
    {"negative width refused", Xbm("-8", "1", "{ 0x01 };\n"), 2, 0, 0, {}, false},
    {"height 0 refused", Xbm("8", "0", "{ 0x01 };\n"), 2, 0, 0, {}, false},
    {"enormous width refused", Xbm("99999999999", "1", "{ 0x01 };\n"), 2, 0, 0, {}, false},
    {"junk digits convert by their distance from A",
     Xbm("8", "1", "{ 0xgG };\n"),
     1,
     8,
     1,
     {{0x10}},
     true},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const XbmCase& c, std::ostream* out) { *out << c.name; }

class XbmCases : public testing::TestWithParam<XbmCase> {};

TEST_P(XbmCases, DecodesTheSameForEveryFeed) {
  const XbmCase& c = GetParam();
  DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWXBM>(), BytesOf(c.text));
  EXPECT_EQ(run.outcome.lastStatus, c.lastStatus);
  EXPECT_EQ(run.outcome.endStatus, 3);
  ASSERT_EQ(run.width, c.width);
  ASSERT_EQ(run.height, c.height);
  if (c.width == 0) {
    // Reports may exist without a header, but the first one must not be a header. There is no
    // picture to compare, so the test ends here.
    EXPECT_TRUE(run.lines.empty() || run.lines[0].rfind("header", 0) != 0);
    return;
  }
  // Rows are padded to whole bytes: width 10 gives (10 + 7) / 8 = 2.
  int stride = (c.width + 7) / 8;
  for (size_t row = 0; row < c.rows.size(); ++row) {
    std::vector<BYTE> got(run.picture.begin() + row * stride,
                          run.picture.begin() + (row + 1) * stride);
    EXPECT_EQ(got, c.rows[row]) << "row " << row;
    EXPECT_EQ(run.lineReports[row], 1);
  }
  // Rows without expected bytes must have no report, even when the picture counts as finished: the
  // early-brace case has height 3 and two rows, so row 2 stays at 0.
  for (size_t row = c.rows.size(); row < static_cast<size_t>(c.height); ++row) {
    EXPECT_EQ(run.lineReports[row], 0) << "row " << row << " was never complete";
  }
  EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "done"), c.done ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, XbmCases, testing::ValuesIn(kCases), CaseNameByField());

// A callback that keeps the order of reports with the decoder's fields at each.
constexpr int kHeaderFields =
    CEventRecorder::kSize | CEventRecorder::kStride | CEventRecorder::kRight;

TEST(XbmDecoder, TypicalTextReportsInTheCallThatDeliversTheFourthValue) {
  CEventRecorder recorder(kHeaderFields);
  CTWXBM decoder(&recorder, 7);
  EXPECT_EQ(decoder.GetFormatFactor(), 50);
  EXPECT_EQ(decoder.GetBitsPerPixel(), 1);
  EXPECT_EQ(decoder.GetUserData(), 7u);
  ASSERT_EQ(decoder.BeginDecompress(), 3);
  std::string text = kTypical;
  // The first call ends just before the fourth value. Three values fill row 0 and half of row 1,
  // so only row 0 may be reported until the second call.
  size_t fourth = text.find("0x7e");
  // Everything up to the fourth value's last digit, then 4 more characters so its look-ahead holds.
  EXPECT_EQ(decoder.Decompress(text.data(), static_cast<LONG>(fourth)), 3);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"header 16x2 stride 2 right 16", "row 0"}));
  EXPECT_EQ(decoder.Decompress(text.data() + fourth, static_cast<LONG>(text.size() - fourth)), 1);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"header 16x2 stride 2 right 16", "row 0", "row 1", "done"}));
  // Fed again when finished: still complete, and completion is not announced again.
  EXPECT_EQ(decoder.Decompress("x", 1), 1);
  EXPECT_EQ(recorder.events.size(), 4u);
  EXPECT_EQ(decoder.EndDecompress(), 3);
  EXPECT_EQ(decoder.GetRows(), nullptr);
}

TEST(XbmDecoder, WaitsUntilTheUnderscoreHasNineteenCharactersBehindIt) {
  CEventRecorder recorder(kHeaderFields);
  CTWXBM decoder(&recorder, 0);
  decoder.BeginDecompress();
  std::string text = "#define q_width 8\n#define q_height 1\n{ 0x01 };\n";
  size_t underscore = text.find("_height");
  // One character a call shows exactly which one releases the header. The loop ends with the
  // underscore and 18 characters behind it, the 19 that are still buffered; the next character is
  // the nineteenth behind it.
  for (size_t i = 0; i < underscore + 19; ++i) EXPECT_EQ(decoder.Decompress(&text[i], 1), 3);
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_EQ(decoder.m_input.m_nBuffered, 19);
  decoder.Decompress(&text[underscore + 19], 1);
  ASSERT_FALSE(recorder.events.empty());
  EXPECT_EQ(recorder.events[0], "header 8x1 stride 1 right 8");
}

TEST(XbmDecoder, UpdateRectFollowsTheCompletedRows) {
  CEventRecorder recorder(kHeaderFields);
  CTWXBM decoder(&recorder, 0);
  // Starts with other numbers, so the zeros below must come from the call.
  CRect rect(1, 2, 3, 4);
  decoder.GetUpdateRect(rect);
  EXPECT_EQ(rect, CRect(0, 0, 0, 0));
  decoder.BeginDecompress();
  // The comma and space after 0x03 are needed: a value that ends the data is not read yet.
  std::string text = "#define q_width 8\n#define q_height 4\n{ 0x01, 0x02, 0x03, ";
  decoder.Decompress(text.data(), static_cast<LONG>(text.size()));
  decoder.GetUpdateRect(rect);
  EXPECT_EQ(rect, CRect(0, 0, 8, 3));
  decoder.GetUpdateRect(rect);
  // Each call starts where the previous one ended. With no new row, top and bottom are both 3 and
  // the rectangle is empty.
  EXPECT_EQ(rect, CRect(0, 3, 8, 3));
  decoder.Decompress("0x04 }", 6);
  decoder.GetUpdateRect(rect);
  EXPECT_EQ(rect, CRect(0, 3, 8, 4));
}

TEST(XbmDecoder, EndBeforeCompletionSendsNoDoneAndBeginStartsAfresh) {
  CEventRecorder recorder(kHeaderFields);
  CTWXBM decoder(&recorder, 0);
  decoder.BeginDecompress();
  std::string first = "#define a_width 8\n#define a_height 3\n{ 0x01, 0x02, ";
  decoder.Decompress(first.data(), static_cast<LONG>(first.size()));
  EXPECT_EQ(decoder.EndDecompress(), 3);
  // Two of three rows were complete, so ending adds no event after the last row's.
  EXPECT_EQ(recorder.events.back(), "row 1");

  recorder.Clear();
  ExpectBegunAfresh(decoder);
  // Another size than the first text, so leftovers would show in the header or the row number. The
  // one four-digit value fills the whole two-byte row.
  std::string second = "#define b_width 16\n#define b_height 1\n{ 0x0102 };\n";
  EXPECT_EQ(decoder.Decompress(second.data(), static_cast<LONG>(second.size())), 1);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"header 16x1 stride 2 right 16", "row 0", "done"}));
}

TEST(XbmDecoder, HostileTextNeverOverrunsOrSpins) {
  // The third text asks for 8192 bytes a row times 2147483647 rows, far beyond 32 bits. The last
  // one gives its length, 18, because a string built from a plain pointer would end at the leading
  // zero byte.
  const std::string texts[] = {
      std::string(5000, '_'),
      std::string(3000, 'x'),
      "#define q_width 65536\n#define q_height 2147483647\n{" + std::string(4000, 'x') + "}",
      "#define q_width 1\n#define q_height 1\n" + std::string(10000, '{'),
      std::string("\0\xff\x80_width _height ", 18) + std::string(100, '\0'),
  };
  for (const std::string& text : texts) {
    DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWXBM>(), BytesOf(text), 2);
    EXPECT_NE(run.outcome.lastStatus, 4);
  }
}

// The X11 bitmaps that Debian ships decode to the pixels ImageMagick reads from them.
TEST(XbmDecoder, MatchesImageMagickOnTheX11Bitmaps) {
  const std::string folder = "/usr/include/X11/bitmaps";
  DIR* dir = opendir(folder.c_str());
  if (!dir || !HaveProgram("convert")) {
    // The folder may be open when only the program is absent, and GTEST_SKIP returns from the
    // test.
    if (dir) closedir(dir);
    GTEST_SKIP() << "needs the xbitmaps package and ImageMagick (scripts/setup installs them)";
  }
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') names.push_back(entry->d_name);
  }
  closedir(dir);
  // readdir promises no order; sorting makes runs repeatable.
  std::sort(names.begin(), names.end());
  // Keeps a nearly empty folder from passing with hardly any comparison.
  ASSERT_GT(names.size(), 50u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::vector<BYTE> text = ReadBytes(folder + "/" + name);
    DecoderRun run = RunDecoder(MakeFactory<CTWXBM>(), text, {0});
    ASSERT_EQ(run.outcome.lastStatus, 1);
    // ImageMagick as one grey byte a pixel: set bits (foreground) are black.
    CommandResult magick =
        RunCommand("convert xbm:" + ShellQuote(folder + "/" + name) + " -depth 8 gray:-");
    ASSERT_EQ(magick.exitStatus, 0) << magick.errors;
    ASSERT_EQ(magick.output.size(), static_cast<size_t>(run.width) * run.height);
    int stride = (run.width + 7) / 8;
    int mismatches = 0;
    for (int y = 0; y < run.height; ++y) {
      for (int x = 0; x < run.width; ++x) {
        // The lowest bit is the leftmost pixel: x = 10 is bit 2 of the row's second byte.
        bool set = run.picture[y * stride + x / 8] >> (x % 8) & 1;
        // Without the cast, white (0xFF) would be -1 where char is signed, and would count as
        // black.
        bool black = static_cast<BYTE>(magick.output[y * run.width + x]) < 128;
        mismatches += set != black;
      }
    }
    EXPECT_EQ(mismatches, 0);
    ExpectSameForEveryFeed(MakeFactory<CTWXBM>(), text, 2);
  }
}

}  // namespace
