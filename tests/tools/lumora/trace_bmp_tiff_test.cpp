// `lumora trace` on BMP and TIFF files: the decoder is picked from the file's first bytes, and the
// exit status says whether the image was complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/test_files.h"

namespace {

// Builds the command line without running it. The arguments are pasted in as they are so that
// options and a path can share one string, which leaves the quoting of paths to the caller.
std::string Trace(const std::string& arguments) {
  return ShellQuote(BinaryPath("bin/lumora")) + " trace " + arguments;
}

// The expected strides show two layouts. BMP rows are rounded up to four bytes: 2 pixels at 24
// bits take 6 and become 8, and 13 take 39 and become 40. TIFF rows are packed: 3 pixels take 9
// and 36 take 108. The 4-bit files are reported with bpp=8 because the rows come out as one byte a
// pixel, while the palette keeps its 16 entries.
TEST(TraceBmpTiff, TracesBothFormatsWithTheirExitStatus) {
  const struct {
    const char* fixture;
    const char* options;
    int exitStatus;
    const char* firstLine;
    const char* error;  // in the message on standard error, "" when none
  } kCases[] = {
      {"bmp/im3-24-w2.bmp", "", 0,
       "header width=2 height=3 bpp=24 stride=8 transparent=-1 palette=0", ""},
      {"bmp/im2-4-w5.bmp", "--block 1", 0,
       "header width=5 height=3 bpp=8 stride=8 transparent=-1 palette=16", ""},
      {"bmp/rle8.bmp", "", 0, "header width=13 height=3 bpp=8 stride=16 transparent=-1 palette=256",
       ""},
      {"bmp/argb8888-w13.bmp", "--block 3", 0,
       "header width=13 height=3 bpp=24 stride=40 transparent=-1 palette=0", ""},
      {"bmp/embedded-png.bmp", "--block 7", 1,
       "status call=", "embedded-png.bmp: BMP with embedded PNG data is not supported\n"},
      {"tiff/rgb-w3.tif", "", 0, "header width=3 height=5 bpp=24 stride=9 transparent=-1 palette=0",
       ""},
      {"tiff/pal4-be-128.tif", "--block 10241", 0,
       "header width=36 height=300 bpp=8 stride=36 transparent=-1 palette=16", ""},
      {"tiff/lzw.tif", "", 0,
       "header width=36 height=300 bpp=24 stride=108 transparent=-1 palette=0", ""},
      {"tiff/cut-lzw.tif", "", 3, "header width=36 height=300 bpp=24",
       "data ended before the image was complete"},
      {"tiff/corrupt-lzw.tif", "--block 7", 1, "header width=36 height=300 bpp=24",
       "corrupt TIFF image data"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fixture);
    std::string path = SourcePath(std::string("tests/data/") + c.fixture);
    CommandResult result = RunCommand(Trace(std::string(c.options) + " " + ShellQuote(path)));
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.errors;
    // Searching backward from position 0 can match only there, so this is a starts-with test, and
    // the table may give just the beginning of a line.
    EXPECT_EQ(result.output.rfind(c.firstLine, 0), 0u) << result.output.substr(0, 200);
    // An empty expected error is found in any string, so for those rows this check passes whatever
    // was printed.
    EXPECT_NE(result.errors.find(c.error), std::string::npos) << result.errors;
    // One line of the tool's own at most: libtiff's complaints never reach the terminal.
    EXPECT_LE(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    // The newlines on both sides make "done" a line of its own, after at least one other line.
    if (c.exitStatus == 0) {
      EXPECT_NE(result.output.find("\ndone\n"), std::string::npos);
    }
  }
}

// BMP stores the bottom row first, so a cut file yields row 2 but not row 1. Headers of 14 and 40
// bytes and 256 palette entries of 4 come to 1078, which would leave 22 of the 1100 bytes: one
// 16-byte row and 6 bytes of the next, too few to deliver.
TEST(TraceBmpTiff, BitmapCutShortEndsWithStatusThree) {
  std::string cut = BinaryPath("trace_cut_short.bmp");
  std::string source = SourcePath("tests/data/bmp/im3-8-w13.bmp");
  // The redirection truncates the target, so a copy left by an earlier run does no harm.
  ASSERT_EQ(RunCommand("head -c 1100 " + ShellQuote(source) + " > " + ShellQuote(cut)).exitStatus,
            0);
  CommandResult result = RunCommand(Trace(ShellQuote(cut)));
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_NE(result.errors.find("data ended before the image was complete"), std::string::npos);
  EXPECT_NE(result.output.find("rows first=2 "), std::string::npos);
  EXPECT_EQ(result.output.find("rows first=1 "), std::string::npos);
}

}  // namespace
