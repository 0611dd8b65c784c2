// `lumora trace` drives the JPEG decoder over a file and prints its reports.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_files.h"

namespace {

// The fixture name is relative to tests/data/jpeg. Both paths are quoted because the command goes
// through a shell.
CommandResult Trace(const std::string& fixture) {
  return RunCommand(ShellQuote(BinaryPath("bin/lumora")) + " trace " +
                    ShellQuote(SourcePath("tests/data/jpeg/" + fixture)));
}

TEST(JpegTrace, PrintsTheHeaderBandsAndCompletion) {
  CommandResult result = Trace("size16x16_420.jpg");
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  // A row of 16 pixels at 3 bytes each gives the stride of 48. The expected text stops at "crc=",
  // so the checksum's value is not pinned here.
  EXPECT_EQ(
      result.output.rfind("header width=16 height=16 bpp=24 stride=48 transparent=-1 palette=0\n"
                          "rows first=0 count=16 repeat=1 crc=",
                          0),
      0u)
      << result.output;
  // The leading newline makes "done" a line of its own, directly followed by the status and end
  // lines.
  EXPECT_NE(result.output.find("\ndone\nstatus call=2 result=1\nend result=3\n"), std::string::npos)
      << result.output;
}

TEST(JpegTrace, ArithmeticCodedFileFailsWithOneLineNamingWhy) {
  CommandResult result = Trace("arithmetic.jpg");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.errors.find("arithmetic.jpg: arithmetic-coded JPEG is not supported"),
            std::string::npos)
      << result.errors;
  // The refusal has to come before a header is reported.
  EXPECT_EQ(result.output.find("header"), std::string::npos);
}

}  // namespace
