// lumora info, convert and print end to end, through the graphics document and the real imaging
// engine, against ImageMagick's and poppler's reading of the results.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/magick_picture.h"
#include "tests/support/test_files.h"
#include "tests/support/test_folder.h"

namespace {

std::string Lumora() { return BinaryPath("bin/lumora"); }

CommandResult RunLumora(const std::string& arguments) {
  // The tool runs in /tmp, so a relative path in the arguments is looked up there and not in the
  // test's own working folder.
  return RunCommand("cd /tmp && " + ShellQuote(Lumora()) + " " + arguments);
}

std::string Q(const std::string& path) { return ShellQuote(path); }

// The files a folder holds, hidden ones too.
std::vector<std::string> FolderEntries(const std::string& folder) {
  // A folder that cannot be opened gives the same empty list as an empty one. The order is
  // whatever readdir yields, so callers should not rely on it.
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

int LineCount(const std::string& text) {
  int n = 0;
  // Counts newline characters, so a last line without one is not counted.
  for (char c : text) n += c == '\n';
  return n;
}

// Each test gets a new folder, removed when the fixture is destroyed. Without the engine library
// or ImageMagick the tests are skipped, not failed.
class DocumentCommands : public testing::Test {
 protected:
  void SetUp() override {
    if (access(BinaryPath("lib/liblead50n.so").c_str(), R_OK) != 0)
      GTEST_SKIP() << "the imaging engine is not built";
    if (!HaveProgram("convert")) GTEST_SKIP() << "needs ImageMagick";
  }
  static std::string Source(const std::string& name) { return SourcePath(name); }
  CTestFolder folder;
};

TEST_F(DocumentCommands, InfoDescribesEachFile) {
  // Each line is searched for as a part of the output. The last case names just the loader,
  // because that is what it is about: an arithmetic-coded JPEG goes to the engine, while the other
  // JPEG is read by lumora itself.
  const struct {
    const char* file;
    const char* line;
  } cases[] = {
      {"samples/photo-420.jpg", "jpeg (10), 320x240, 24 bpp, 1 page, 7349 bytes, read by lumora"},
      {"samples/ring.xbm", "xbm (14), 64x48, 1 bpp, 1 page, 2478 bytes, read by lumora"},
      {"samples/rgb24.bmp", "bmp (6), 150x113, 24 bpp, 1 page, 51130 bytes, read by the engine"},
      {"tests/data/document/pages.tif",
       "tiff (3), 40x30, 24 bpp, 3 pages, 1392 bytes, read by the engine"},
      {"tests/data/document/local-colour.gif",
       "gif (2), 6x4, 8 bpp, 1 page, 58 bytes, read by lumora"},
      {"tests/data/jpeg/arithmetic.jpg", "read by the engine"},
  };
  std::string all;
  for (auto c : cases) {
    CommandResult r = RunLumora("info " + Q(Source(c.file)));
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_NE(r.output.find(Source(c.file) + ": "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
    all += " " + Q(Source(c.file));
  }
  CommandResult json = RunLumora("info --json " + all);
  EXPECT_EQ(json.exitStatus, 0);
  // One JSON object per line and file, so six files give six lines.
  EXPECT_EQ(LineCount(json.output), 6);
  // The whole object is matched up to its newline, which pins the order of the keys, the spacing
  // and which values are numbers rather than strings.
  EXPECT_NE(json.output.find("{\"file\": \"" + Source("tests/data/document/pages.tif") +
                             "\", \"format\": \"tiff\", \"code\": 3, \"width\": 40, \"height\": "
                             "30, \"bitsPerPixel\": 24, \"pages\": 3, \"fileSize\": 1392, "
                             "\"loader\": \"engine\"}\n"),
            std::string::npos)
      << json.output;

  // Files that cannot be described are named, one line each; the others are still described.
  std::string text = folder.File("notes.txt");
  WriteText(text, "not a picture\n");
  CommandResult mixed = RunLumora("info " + Q(folder.File("missing.png")) + " " + Q(text) + " " +
                                  Q(Source("samples/ring.xbm")));
  // One failing file is enough for status 1, even though ring.xbm is still described on standard
  // output.
  EXPECT_EQ(mixed.exitStatus, 1);
  EXPECT_EQ(LineCount(mixed.output), 1);
  // Standard error is compared as a whole, so the reasons must also come in the order of the
  // arguments.
  EXPECT_EQ(mixed.errors, "lumora info: " + folder.File("missing.png") +
                              ": No such file or directory\nlumora info: " + text +
                              ": not an image format the engine knows\n");
}

// Each file to each writable format and back to PNG: the pictures stay those ImageMagick reads
// (exactly where no format on the way loses anything).
TEST_F(DocumentCommands, ConvertEachToEachFormatAndBack) {
  const char* inputs[] = {"samples/photo-420.jpg",
                          "samples/plain.gif",
                          "samples/ring.xbm",
                          "samples/rgb24.bmp",
                          "tests/data/document/picture.png",
                          "tests/data/document/pages.tif"};
  const char* formats[] = {"png", "bmp", "tif", "gif", "jpg", "xbm"};
  for (const char* input : inputs) {
    std::string in = Source(input);
    CRgbPicture original;
    // The suffix picks the first page. pages.tif holds three, and MagickPicture expects the pixels
    // of a single one.
    ASSERT_TRUE(MagickPicture(in + "[0]", original));
    bool lossyIn = std::string(input).find(".jpg") != std::string::npos;
    // GIF and XBM pictures already fit a palette of 256 colours, so writing them as GIF need not
    // change a colour.
    bool paletteIn = std::string(input).find(".gif") != std::string::npos ||
                     std::string(input).find(".xbm") != std::string::npos;
    for (const char* format : formats) {
      SCOPED_TRACE(std::string(input) + " -> " + format);
      std::string out = folder.File("out." + std::string(format));
      std::string back = folder.File("back.png");
      CommandResult r = RunLumora("convert " + Q(in) + " " + Q(out));
      ASSERT_EQ(r.exitStatus, 0) << r.errors;
      // The second conversion reads the file just written, which tests our reading of each format
      // as well as our writing.
      r = RunLumora("convert " + Q(out) + " " + Q(back));
      ASSERT_EQ(r.exitStatus, 0) << r.errors;
      CRgbPicture written, returned;
      ASSERT_TRUE(MagickPicture(out + "[0]", written));
      ASSERT_TRUE(MagickPicture(back, returned));
      EXPECT_EQ(written.width, original.width);
      EXPECT_EQ(written.height, original.height);
      std::string f = format;
      // XBM holds two colours, so it is exact just for a picture that came from XBM. A true-colour
      // picture written as GIF is in neither branch below: its size and its way back are checked,
      // but not its distance from the original.
      bool lossless = f == "png" || f == "bmp" || f == "tif" || (f == "gif" && paletteIn) ||
                      (f == "xbm" && std::string(input).find(".xbm") != std::string::npos);
      if (lossless && !lossyIn) {
        EXPECT_EQ(PictureMaxDifference(written, original), 0);
      } else if (f == "jpg" || lossyIn) {
        // The limit of 5 dB applies to the photo written as XBM, where black and white is all that
        // remains of it.
        EXPECT_GE(PicturePsnr(written, original), f == "xbm" ? 5.0 : 20.0);
      }
      // Back again the picture is the written file's (within the own JPEG decoder's distance).
      if (f == "jpg") {
        EXPECT_GE(PicturePsnr(returned, written), 24.0);
      } else {
        // The comparison is with the written file, not the original, so loss from the first
        // conversion does not count here. PNG can hold what was read, hence no difference is
        // allowed.
        EXPECT_EQ(PictureMaxDifference(returned, written), 0);
      }
    }
  }
}

TEST_F(DocumentCommands, ConvertAppliesTheOperationsInTheOrderGiven) {
  std::string in = Source("tests/data/document/picture.png");
  // Our positive angles turn the other way from ImageMagick's, hence the opposite signs. The last
  // two cases hold the same operations in both orders: a corner pixel filled before the turn ends
  // up in another corner than one filled after it, so an ignored order shows.
  const struct {
    const char* ours;
    // Our fill takes x, y, width and height, while ImageMagick's rectangle takes both corners,
    // inclusive. So 2,1,3,2 ends at 2 + 3 - 1 = 4 and 1 + 2 - 1 = 2.
    const char* magick;
  } cases[] = {
      {"--rotate 90:resize", "-rotate -90"},
      {"--rotate -90:resize --invert", "-rotate 90 -negate"},
      {"--flip --reverse", "-flip -flop"},
      {"--fill 00ff00@2,1,3,2", "-fill '#00ff00' -draw 'rectangle 2,1 4,2'"},
      {"--fill 00ff00@0,0,1,1 --rotate 90:resize", "-fill '#00ff00' -draw 'point 0,0' -rotate -90"},
      {"--rotate 90:resize --fill 00ff00@0,0,1,1", "-rotate -90 -fill '#00ff00' -draw 'point 0,0'"},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.ours);
    std::string out = folder.File("ops.png"), want = folder.File("want.png");
    CommandResult r = RunLumora("convert " + Q(in) + " " + Q(out) + " " + c.ours);
    ASSERT_EQ(r.exitStatus, 0) << r.errors;
    // want.png is reused by every case, so a failed reference command must stop the test before an
    // older picture is compared.
    ASSERT_EQ(RunCommand("convert " + Q(in) + " " + c.magick + " " + Q(want)).exitStatus, 0);
    CRgbPicture got, expected;
    ASSERT_TRUE(MagickPicture(out, got));
    ASSERT_TRUE(MagickPicture(want, expected));
    EXPECT_EQ(PictureMaxDifference(got, expected), 0);
  }
  // A merged picture lands at the point given, cut to the destination.
  std::string out = folder.File("merged.png"), want = folder.File("want.png");
  std::string ring = Source("samples/ring.xbm");
  // The ring is 64 x 48. Placed at -30,-20 it loses 30 columns and 20 rows, which leaves 34 x 28
  // pixels at the top left corner.
  ASSERT_EQ(
      RunLumora("convert " + Q(in) + " " + Q(out) + " --merge " + Q(ring) + "@-30,-20").exitStatus,
      0);
  // The reference cuts out that same part beforehand. +repage drops the offset the crop leaves
  // behind, so that the piece lands at 0,0.
  ASSERT_EQ(RunCommand("convert " + Q(in) + " \\( " + Q(ring) +
                       " -crop 34x28+30+20 +repage \\) -geometry +0+0 -composite " + Q(want))
                .exitStatus,
            0);
  CRgbPicture got, expected;
  ASSERT_TRUE(MagickPicture(out, got));
  ASSERT_TRUE(MagickPicture(want, expected));
  EXPECT_EQ(PictureMaxDifference(got, expected), 0);
  // Reductions write the depth they reduce to.
  ASSERT_EQ(RunLumora("convert " + Q(in) + " " + Q(folder.File("two.png")) + " --dither 1:nearest")
                .exitStatus,
            0);
  CommandResult info = RunLumora("info " + Q(folder.File("two.png")));
  // The leading comma and space keep a depth that merely ends in 1 from matching.
  EXPECT_NE(info.output.find(", 1 bpp,"), std::string::npos) << info.output;
}

TEST_F(DocumentCommands, ConvertKeepsPagesWhereTheFormatHoldsThem) {
  std::string in = Source("tests/data/document/pages.tif");
  // Arguments count pages from 1 and the expected lists from 0, so "--pages 2-3" is {1, 2}. An
  // open range runs to the last page. A range past the end is refused rather than shortened, and
  // so is a range of several pages for PNG, although PNG without a page option takes the first.
  const struct {
    std::string arguments;
    int exit;
    std::vector<int> pages;  // source pages the output holds, in order
  } cases[] = {
      {"out.tif", 0, {0, 1, 2}},
      {"out.tif --pages 2-3", 0, {1, 2}},
      {"out.tif --pages 2-", 0, {1, 2}},
      {"out.tif --page 3", 0, {2}},
      {"out.png", 0, {0}},
      {"out.png --page 2", 0, {1}},
      {"out.tif --invert", 0, {0, 1, 2}},
      {"out.png --pages 1-2", 2, {}},
      {"out.tif --pages 2-5", 2, {}},
      {"out.tif --page 4", 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Both possible outputs go first. Otherwise a file from an earlier case could pass for this
    // one's result, or make the folder look used after a refusal.
    RunCommand("rm -f " + Q(folder.File("out.tif")) + " " + Q(folder.File("out.png")));
    // The tool runs inside the folder because the cases give their output by bare name.
    CommandResult r = RunCommand("cd " + Q(folder.Path()) + " && " + Q(Lumora()) + " convert " +
                                 Q(in) + " " + c.arguments);
    ASSERT_EQ(r.exitStatus, c.exit) << r.errors;
    if (c.exit != 0) {
      EXPECT_EQ(LineCount(r.errors), 1) << r.errors;
      // An empty folder also shows that no temporary or half-written file stayed behind.
      EXPECT_TRUE(FolderEntries(folder.Path()).empty());
      continue;
    }
    // Both output names, out.tif and out.png, are seven characters long, so the prefix is the file
    // name.
    std::string out = folder.File(c.arguments.substr(0, 7));
    // identify prints a line for each page, so the line count is the page count.
    CommandResult count = RunCommand("identify " + Q(out) + " | wc -l");
    EXPECT_EQ(std::atoi(count.output.c_str()), int(c.pages.size()));
    bool inverted = c.arguments.find("--invert") != std::string::npos;
    for (size_t i = 0; i < c.pages.size(); ++i) {
      CRgbPicture got, want;
      ASSERT_TRUE(MagickPicture(out + "[" + std::to_string(i) + "]", got));
      // Output page i is held against its source page: for "--pages 2-3", output page 0 against
      // source page 1.
      ASSERT_TRUE(MagickPicture(in + "[" + std::to_string(c.pages[i]) + "]", want));
      // Inverting the reference by hand, 10 becoming 245, checks that the operation reached each
      // page and not just the first.
      if (inverted)
        for (BYTE& b : want.rgb) b = BYTE(255 - b);
      EXPECT_EQ(PictureMaxDifference(got, want), 0) << "page " << i;
    }
  }
}

TEST_F(DocumentCommands, ConvertRefusesBadInputWithOneLineAndNoOutput) {
  std::string picture = Source("tests/data/document/picture.png");
  std::string corrupt = folder.File("corrupt.png");
  std::string bytes = ReadText(picture);
  // The first 60 bytes keep the PNG signature and the header chunk, 33 bytes together, so the file
  // is still recognised as PNG and fails on its image data instead of as an unknown format.
  WriteText(corrupt, bytes.substr(0, 60) + std::string(200, 'x'));
  // Results get a folder of their own, because corrupt.png already lies in the outer one and the
  // test needs a folder that must stay empty.
  std::string outFolder = folder.File("out");
  mkdir(outFolder.c_str(), 0755);
  std::string out = outFolder + "/result.png";
  // Status 2 stands for arguments and paths that cannot be used, status 1 for a file that was
  // opened but whose data is bad.
  const struct {
    std::string arguments;
    int exit;
    std::string message;
  } cases[] = {
      {Q(folder.File("missing.png")) + " " + Q(out), 2,
       folder.File("missing.png") + ": No such file or directory"},
      {Q(folder.Path()) + " " + Q(out), 2, folder.Path() + ": is a directory"},
      {Q(corrupt) + " " + Q(out), 1, corrupt + ": corrupt or truncated image data"},
      {Q(picture) + " " + Q(out) + " --format 99", 2, "unknown format 99"},
      {Q(picture) + " " + Q(outFolder + "/result.xyz"), 2, "the extension names no format"},
      {Q(picture) + " " + Q(out) + " --page 2", 2, "page 2 is out of range (the file has 1 page)"},
      {Q(picture) + " " + Q(folder.File("nowhere/result.png")), 2,
       folder.File("nowhere/result.png") + ": the folder " + folder.File("nowhere") +
           " does not exist"},
      {Q(picture) + " " + Q(outFolder + "/result.jpg") + " --bits 8", 2,
       "jpeg cannot be written at 8 bits per pixel; it takes 24"},
      {Q(picture) + " " + Q(out) + " --bits 16", 2,
       "png cannot be written at 16 bits per pixel; it takes 8 or 24"},
      {Q(picture) + " " + Q(out) + " --rotate sideways", 2, "--rotate wants DEGREES"},
      {Q(picture) + " " + Q(out) + " --merge " + Q(folder.File("missing.png")), 2,
       folder.File("missing.png") + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    CommandResult r = RunLumora("convert " + c.arguments);
    EXPECT_EQ(r.exitStatus, c.exit);
    // rfind from position 0 can match just at the start, so the command's name must open the
    // message.
    EXPECT_EQ(r.errors.rfind("lumora convert: ", 0), 0u) << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    // Usage errors add the usage; every other failure is one line.
    if (r.errors.find("usage:") == std::string::npos) {
      EXPECT_EQ(LineCount(r.errors), 1);
    }
    EXPECT_TRUE(FolderEntries(outFolder).empty());
  }
  // Root may read a file whatever its mode, so the refusal can be tested just as another user.
  if (geteuid() != 0) {
    std::string locked = folder.File("locked.png");
    // The content is the intact picture, which leaves the missing permission as the reason for the
    // failure.
    WriteText(locked, bytes);
    chmod(locked.c_str(), 0);
    CommandResult r = RunLumora("convert " + Q(locked) + " " + Q(out));
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.errors, "lumora convert: " + locked + ": Permission denied\n");
  }
}

TEST_F(DocumentCommands, PrintWritesAPdfPageForEachPage) {
  if (!HaveProgram("pdftoppm") || !HaveProgram("pdfinfo")) GTEST_SKIP() << "poppler-utils";
  std::string in = Source("tests/data/document/pages.tif");
  std::string pdf = folder.File("pages.pdf");
  // The locale chooses the paper: German gives A4 here and US English gives letter below. LC_ALL
  // and LC_PAPER take precedence over LANG, so values from the caller's environment are blanked.
  CommandResult r = RunCommand("LANG=de_DE.UTF-8 LC_ALL= LC_PAPER= " + Q(Lumora()) + " print " +
                               Q(in) + " -o " + Q(pdf));
  ASSERT_EQ(r.exitStatus, 0) << r.errors;
  CommandResult info = RunCommand("pdfinfo " + Q(pdf));
  EXPECT_NE(info.output.find("595.2 x 841.92 pts (A4)"), std::string::npos) << info.output;
  // Each page shows its picture across the sheet's width from the top: rendered at 24 dpi the
  // 40 x 30 picture covers 198 x 148 pixels, here scaled back down to compare.
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    // With -singlefile pdftoppm adds just ".png" to the prefix, without a page number.
    std::string prefix = folder.File("page");
    // pdftoppm counts pages from 1 and ImageMagick from 0, hence the page + 1 here and the plain
    // page in the reference.
    ASSERT_EQ(RunCommand("pdftoppm -r 24 -png -f " + std::to_string(page + 1) + " -l " +
                         std::to_string(page + 1) + " -singlefile " + Q(pdf) + " " + Q(prefix))
                  .exitStatus,
              0);
    std::string scaled = folder.File("scaled.png");
    // The crop leaves out a pixel at the edges, where the picture blends with the paper. The
    // exclamation mark forces 40 x 30 although 196 x 146 has a slightly different shape.
    ASSERT_EQ(RunCommand("convert " + Q(prefix + ".png") +
                         " -crop 196x146+1+1 +repage -resize 40x30! " + Q(scaled))
                  .exitStatus,
              0);
    CRgbPicture got, want;
    ASSERT_TRUE(MagickPicture(scaled, got));
    ASSERT_TRUE(MagickPicture(in + "[" + std::to_string(page) + "]", want));
    // The picture was scaled up and down again, so it can be close to the source but not equal.
    EXPECT_GE(PicturePsnr(got, want), 25.0);
  }
  // The same PDF is written again, so this run also has to replace an existing file, now with two
  // pages.
  r = RunCommand("LANG=en_US.UTF-8 LC_ALL= " + Q(Lumora()) + " print " + Q(in) +
                 " --pages 2-3 -o " + Q(pdf));
  ASSERT_EQ(r.exitStatus, 0) << r.errors;
  info = RunCommand("pdfinfo " + Q(pdf));
  // The run of spaces is pdfinfo's own column padding and must be kept for the text to match.
  EXPECT_NE(info.output.find("Pages:           2"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("612 x 792 pts (letter)"), std::string::npos) << info.output;
}

TEST_F(DocumentCommands, PrintRefusesBadInput) {
  std::string in = Source("tests/data/document/pages.tif");
  std::string pdf = folder.File("out.pdf");
  // The page range, the output folder, the input and the choice of target are each refused in
  // turn, with status 2.
  const struct {
    std::string arguments;
    int exit;
    std::string message;
  } cases[] = {
      {Q(in) + " --pages 2-4 -o " + Q(pdf), 2, "page 4 is out of range (the file has 3 pages)"},
      {Q(in) + " -o " + Q(folder.File("no/out.pdf")), 2, "does not exist"},
      {Q(folder.File("missing.tif")) + " -o " + Q(pdf), 2, "No such file or directory"},
      {Q(in), 2, "give either -o OUT.pdf or --printer NAME"},
      {Q(in) + " -o " + Q(pdf) + " --printer office", 2, "give either"},
      {Q(in) + " --printer office", 2, "the print spooler (CUPS's lp) is not installed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // With no usable PATH the spooler's lp cannot be found, so the last case gives the same answer
    // on a machine that has it, and no job is sent. The tool itself is started by its path and
    // needs no lookup.
    CommandResult r = RunCommand("PATH=/nonexistent " + Q(Lumora()) + " print " + c.arguments);
    EXPECT_EQ(r.exitStatus, c.exit);
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    // The folder starts empty and no case puts an input there, so whatever is found in it would be
    // left over from a refused print.
    EXPECT_TRUE(FolderEntries(folder.Path()).empty());
  }
}

}  // namespace
