// `lumora trace` on GIF files, run as a user runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/test_files.h"

namespace {

// Runs the tool at once. The arguments go to the shell unchanged, so paths must arrive quoted.
CommandResult Trace(const std::string& arguments) {
  return RunCommand(ShellQuote(BinaryPath("bin/lumora")) + " trace " + arguments);
}

// The path comes back already quoted for pasting into a command.
std::string Fixture(const std::string& name) {
  return ShellQuote(SourcePath("tests/data/gif/" + name + ".gif"));
}

// GIF interlacing sends rows 0, 8, ... first, then those from 4, from 2 and from 1. With three
// rows the second pass is empty, so row 0 has repeat 8, row 2 has repeat 2 and row 1 has repeat 1.
TEST(LumoraTraceGif, PrintsHeaderRowsAndCompletion) {
  CommandResult result = Trace("--block 5 " + Fixture("lzw-interlaced-height-3"));
  ASSERT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(result.output.rfind("header width=3 height=3 bpp=8 stride=4 transparent=-1 palette=16\n"
                                "rows first=0 count=1 repeat=8 crc=",
                                0),
            0u)
      << result.output;
  EXPECT_NE(result.output.find("rows first=2 count=1 repeat=2 "), std::string::npos);
  EXPECT_NE(result.output.find("rows first=1 count=1 repeat=1 "), std::string::npos);
  EXPECT_NE(result.output.find("\ndone\n"), std::string::npos);
}

// Status 3 means the data ran out and 1 that it was refused. Both inputs are written in turn to
// the same temporary file.
TEST(LumoraTraceGif, ExitStatusSaysHowTheDataEnded) {
  char truncated[] = "/tmp/tarnwick-gif-XXXXXX";
  int fd = mkstemp(truncated);
  ASSERT_GE(fd, 0);
  close(fd);
  std::string cut = ShellQuote(truncated);
  ASSERT_EQ(
      RunCommand("head -c 60 " + Fixture("im-w37-h23-c16-interlaced") + " > " + cut).exitStatus, 0);
  CommandResult partial = Trace(cut);
  EXPECT_EQ(partial.exitStatus, 3) << partial.errors;
  EXPECT_NE(partial.errors.find("data ended before the image was complete"), std::string::npos);

  // A 1x1 GIF without a palette, ending at the code size byte, octal 014. LZW codes in GIF have at
  // most 12 bits, and a minimum size of 12 would need 13 from the start.
  ASSERT_EQ(RunCommand("printf 'GIF89a\\001\\000\\001\\000\\000\\000\\000,\\000\\000\\000\\000"
                       "\\001\\000\\001\\000\\000\\014' > " +
                       cut)
                .exitStatus,
            0);
  CommandResult refused = Trace(cut);  // a minimum code size of 12
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.errors.find("corrupt or unsupported data"), std::string::npos);
  unlink(truncated);
}

}  // namespace
