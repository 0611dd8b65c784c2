// The vector paths against the plain loops across the whole fixture set: every sample and test
// file traced and decoded on a palette and a true-colour screen, once as the processor allows and
// once with TARNWICK_SCALAR=1, must give the same reports and the same pictures.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/test_files.h"
#include "tests/support/test_folder.h"

namespace {

// The files the decoders read, without the scripts and expected pictures kept beside them.
std::string FixtureList() {
  return RunCommand("cd " + ShellQuote(SourcePath("")) +
                    " && { find samples -maxdepth 1 -type f; find tests/data -mindepth 2 "
                    "-maxdepth 2 -type f; } | grep -v -E '\\.(sh|txt|png|ppm|md)$' | sort")
      .output;
}

// The trace at a block size that splits every structure, and the pictures on the 8-bit and
// 32-bit screens, as checksums (a difference is then narrowed down by hand with the same runs).
std::string Fingerprint(const std::string& file, const CTestFolder& folder, bool scalar) {
  const std::string env = scalar ? "TARNWICK_SCALAR=1 " : "TARNWICK_SCALAR= ";
  const std::string tool = env + ShellQuote(BinaryPath("bin/lumora"));
  const std::string input = ShellQuote(SourcePath(file));
  std::string command = tool + " trace --block 7 " + input + " | cksum";
  for (const char* screen : {"8", "32"}) {
    const std::string out = ShellQuote(folder.File(std::string("picture.") + screen + ".ppm"));
    command += "; rm -f " + out + "; " + tool + " decode --display " + screen + " -o " + out + " " +
               input + " >/dev/null 2>&1; echo rc=$?; cat " + out + " 2>/dev/null | cksum";
  }
  return RunCommand(command).output;
}

// The fixtures are shared out among a few tests that run side by side; each takes every
// kShards-th file.
constexpr int kShards = 8;

class SimdScalarMatch : public ::testing::TestWithParam<int> {};

TEST_P(SimdScalarMatch, EveryFixtureTracesAndPaintsTheSameBothWays) {
  CTestFolder folder;
  std::istringstream list(FixtureList());
  std::string file;
  int files = 0;
  for (int index = 0; std::getline(list, file); ++index) {
    if (file.empty() || index % kShards != GetParam()) continue;
    SCOPED_TRACE(file);
    EXPECT_EQ(Fingerprint(file, folder, false), Fingerprint(file, folder, true));
    ++files;
  }
  EXPECT_GT(files, 0) << "no fixtures found";
}

INSTANTIATE_TEST_SUITE_P(Shards, SimdScalarMatch, ::testing::Range(0, kShards));

}  // namespace
