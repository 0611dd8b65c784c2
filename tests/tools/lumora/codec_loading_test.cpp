// The codec libraries a run of the tool loads: libtiff, libpng and zlib only when the data or the
// output needs them, found by the dynamic loader at run time (its own log of the files it opens).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/support/test_folder.h"

namespace {

struct CCodecCase {
  const char* pszArguments;  // after "lumora", with OUT for a file in the test's folder
  std::vector<std::string> loaded;
  std::vector<std::string> notLoaded;
};

const CCodecCase kCases[] = {
    // The own readers and a PPM picture: none of them.
    {"decode -o OUT.ppm samples/photo-420.jpg", {}, {"libtiff", "libpng", "libz.so"}},
    {"decode --no-paint tests/data/tiff/rgb-le-128.tif", {}, {"libtiff", "libpng", "libz.so"}},
    // A PNG picture, a PNG file, a TIFF that only libtiff reads, the trace's checksums.
    {"decode -o OUT.png samples/plain.gif", {"libpng", "libz.so"}, {"libtiff"}},
    {"decode --no-paint tests/data/png/grey-16.png", {"libpng"}, {"libtiff"}},
    {"decode --no-paint tests/data/tiff/lzw.tif", {"libtiff"}, {"libpng"}},
    {"trace samples/plain.gif", {"libz.so"}, {"libtiff", "libpng"}},
};

// The loader's note of a library it opened, "file=libtiff.so.6 [0];  ...", by the start of the
// library's name ("libz.so", as libzstd is another library).
bool Opened(const std::string& log, const std::string& library) {
  return log.find("file=" + library) != std::string::npos;
}

TEST(CodecLoading, EachLibraryLoadsOnlyForWhatNeedsIt) {
  CTestFolder folder;
  for (const CCodecCase& c : kCases) {
    std::string arguments = c.pszArguments;
    size_t out = arguments.find("OUT");
    if (out != std::string::npos) arguments.replace(out, 3, ShellQuote(folder.File("picture")));
    CommandResult run =
        RunCommand("cd " + ShellQuote(SourcePath("")) + " && LD_DEBUG=files " +
                   ShellQuote(BinaryPath("bin/lumora")) + " " + arguments + " 2>&1 >/dev/null");
    EXPECT_EQ(run.exitStatus, 0) << c.pszArguments << "\n" << run.output;
    for (const std::string& library : c.loaded) {
      EXPECT_TRUE(Opened(run.output, library)) << c.pszArguments << " did not load " << library;
    }
    for (const std::string& library : c.notLoaded) {
      EXPECT_FALSE(Opened(run.output, library)) << c.pszArguments << " loaded " << library;
    }
  }
}

}  // namespace
