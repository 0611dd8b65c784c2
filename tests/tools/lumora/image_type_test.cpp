// How the tool names and recognises image types: the MIME names it takes for --type, and the type
// it sees in a file's first bytes.
#include "tools/lumora/image_type.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_files.h"
#include "tests/support/test_folder.h"

namespace {

// Names are matched whole and without regard to case: one letter too many, as in
// "image/x-xbitmaps", or a missing "image/" gives 0. A number is taken as the type's own value, so
// "3" gives BMP and "6" gives PNG. Zero is the answer for a refusal, and "0" itself gives it too.
TEST(ImageType, MimeNamesAndNumbersInAnyCase) {
  const struct {
    const char* text;
    int type;
  } kCases[] = {
      {"image/jpeg", TW_TYPE_JPEG},
      {"IMAGE/GIF", TW_TYPE_GIF},
      {"image/bmp", TW_TYPE_BMP},
      {"image/xbm", TW_TYPE_XBM},
      {"image/x-xbitmap", TW_TYPE_XBM},
      {"Image/X-XBitmap", TW_TYPE_XBM},
      {"image/tiff", TW_TYPE_TIFF},
      {"3", TW_TYPE_BMP},
      {"image/png", TW_TYPE_PNG},
      {"6", TW_TYPE_PNG},
      {"image/x-xbitmaps", 0},
      {"x-xbitmap", 0},
      {"", 0},
      {"0", 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ParseImageType(c.text), c.type) << c.text;
  }
}

// The two functions answer different questions. SniffImageType must be sure of the type, while
// HasImageSignature only has to rule it out. Data that ends inside a comment, or holds nothing but
// comments, is therefore unknown to the first and still possible for the second.
TEST(ImageType, XbmTextIsSeenPastBlankLinesAndComments) {
  const char* kDefine = "#define t_width 3\n#define t_height 2\n";
  const struct {
    const char* name;
    std::string text;
    int type;        // without a telling extension
    bool signature;  // may be XBM: also when the data ends before anything but comments
  } kCases[] = {
      {"at the start", kDefine, TW_TYPE_XBM, true},
      {"after blank lines", std::string("\n\r\n  \t\n") + kDefine, TW_TYPE_XBM, true},
      {"after a C comment", std::string("/* made by hand\n   on two lines */\n") + kDefine,
       TW_TYPE_XBM, true},
      {"after C++ comments", std::string("// one\n\n// two\n") + kDefine, TW_TYPE_XBM, true},
      {"after both", std::string("/* a */ // b\n  /**/\n") + kDefine, TW_TYPE_XBM, true},
      {"inside an unclosed comment", std::string("/* ") + kDefine, TW_TYPE_UNKNOWN, true},
      {"after other text", std::string("x ") + kDefine, TW_TYPE_UNKNOWN, false},
      {"a comment alone", "// nothing else", TW_TYPE_UNKNOWN, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> data = BytesOf(c.text);
    // The name "picture" has no extension, so the type found here has to come from the bytes.
    EXPECT_EQ(SniffImageType(data.data(), data.size(), "picture"), c.type);
    EXPECT_EQ(HasImageSignature(TW_TYPE_XBM, data.data(), data.size()), c.signature);
  }
}

// The tool decodes such a file by its first bytes and by the other MIME name.
TEST(ImageType, CommentedXbmDecodesUnderEitherName) {
  // The file has no extension either, so the run without --type depends on its contents alone.
  CTestFolder folder;
  std::string path = folder.File("picture");
  {
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // XBM starts each row on a new byte with the lowest bit leftmost, so 0x05 is the row 1 0 1 and
    // 0x02 is the row 0 1 0.
    std::fputs(
        "/* a ring */\n\n// from X11\n#define r_width 3\n#define r_height 2\n"
        "static char r_bits[] = { 0x05, 0x02 };\n",
        out);
    std::fclose(out);
  }
  std::string lumora = ShellQuote(BinaryPath("bin/lumora"));
  // The empty entry passes no option. The others end in a space to stay apart from the path that
  // follows.
  for (const char* type : {"", "--type image/x-xbitmap ", "--type image/xbm "}) {
    SCOPED_TRACE(type);
    CommandResult trace = RunCommand(lumora + " trace " + type + ShellQuote(path));
    EXPECT_EQ(trace.exitStatus, 0) << trace.errors;
    // rfind with position 0 matches only at the start, so the header has to be the first thing
    // printed.
    EXPECT_EQ(trace.output.rfind("header width=3 height=2 bpp=1 ", 0), 0u) << trace.output;
    CommandResult decode = RunCommand(lumora + " decode " + type + "-o " +
                                      ShellQuote(folder.File("out.ppm")) + " " + ShellQuote(path));
    EXPECT_EQ(decode.exitStatus, 0) << decode.errors;
    // The report reads image/xbm whichever of the two names was passed in.
    EXPECT_NE(decode.output.find("image/xbm 3x2"), std::string::npos) << decode.output;
  }
}

}  // namespace
