// The samples on the 8-bit and 4-bit screens, dithered onto the system palette, against the
// pictures that were looked at and committed (tests/data/palette-screens/make-expected.sh).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace {

TEST(PaletteScreens, SamplesDitherToTheCommittedPictures) {
  if (!HaveProgram("convert")) GTEST_SKIP() << "needs ImageMagick to read the expected pictures";
  std::string folder = SourcePath("tests/data/palette-screens");
  // Outside pipefail the pipeline's status is grep's, which is 1 when no name matches, so a folder
  // without pictures fails at the assertion below.
  CommandResult list = RunCommand("ls -1 " + ShellQuote(folder) + " | grep '\\.png$'");
  ASSERT_EQ(list.exitStatus, 0);
  char outPath[] = "/tmp/palette-screen-XXXXXX.ppm";
  // The 4 is the length of ".ppm", which mkstemps leaves in place after the six characters it
  // replaces.
  int fd = mkstemps(outPath, 4);
  ASSERT_GE(fd, 0);
  close(fd);
  int compared = 0;
  size_t start = 0;
  while (start < list.output.size()) {
    size_t end = list.output.find('\n', start);
    std::string name = list.output.substr(start, end - start);
    // grep ends its lines with a newline, so find succeeds here and start lands on the next name
    // or on the end of the output.
    start = end + 1;
    // NAME.EXT.SCREEN.png
    size_t screenDot = name.rfind('.', name.size() - 5);
    // For "a.bmp.4.png" (11 characters) the backward search starts at index 6, just before the dot
    // of ".png", and finds index 5. That gives screen "4" and sample "a.bmp".
    std::string screen = name.substr(screenDot + 1, name.size() - 4 - screenDot - 1);
    std::string sample = name.substr(0, screenDot);
    SCOPED_TRACE(name);
    CommandResult run =
        RunCommand(BinaryPath("bin/lumora") + " decode --display " + screen + " -o " +
                   ShellQuote(outPath) + " " + ShellQuote(SourcePath("samples/" + sample)));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    CommandResult ours = RunCommand("convert " + ShellQuote(outPath) + " -depth 8 rgb:-");
    CommandResult expected =
        RunCommand("convert " + ShellQuote(folder + "/" + name) + " -depth 8 rgb:-");
    ASSERT_EQ(expected.exitStatus, 0);
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print two binary pictures.
    EXPECT_TRUE(ours.output == expected.output) << "the picture differs from the committed one";
    ++compared;
  }
  unlink(outPath);
  // Guards against a pass with hardly any pictures compared.
  EXPECT_GE(compared, 30);
}

}  // namespace
