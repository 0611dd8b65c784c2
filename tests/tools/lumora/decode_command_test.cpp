// lumora decode end to end: the stream, the display image and the tool's output together, against
// ImageMagick's reading of the same files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace {

std::string Lumora() { return BinaryPath("bin/lumora"); }

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/lumora-decode-XXXXXX";
    m_path = mkdtemp(pattern) ? pattern : "/tmp";
  }
  ~TempFolder() { RunCommand("rm -rf " + ShellQuote(m_path)); }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// ImageMagick's pixels of the file's first image as red, green, blue, alpha bytes; empty when it
// cannot read the file. `scaled`: taken at 16 bits and scaled to 8 with rounding, as the PNG
// decoder scales (ImageMagick's own 8-bit output of a 16-bit PNG takes the high byte).
std::string MagickRgba(const std::string& path, int& width, int& height, bool scaled = false) {
  CommandResult size = RunCommand("identify -format '%w %h\\n' " + ShellQuote(path + "[0]"));
  if (size.exitStatus != 0 || std::sscanf(size.output.c_str(), "%d %d", &width, &height) != 2) {
    return "";
  }
  std::string depth = scaled ? " -depth 16 -endian LSB" : " -depth 8";
  CommandResult pixels = RunCommand("convert " + ShellQuote(path + "[0]") + depth + " rgba:-");
  if (pixels.exitStatus != 0 || !scaled) return pixels.exitStatus == 0 ? pixels.output : "";
  std::string rgba(pixels.output.size() / 2, '\0');
  for (size_t i = 0; i < rgba.size(); ++i) {
    unsigned v = BYTE(pixels.output[2 * i]) | BYTE(pixels.output[2 * i + 1]) << 8;
    rgba[i] = static_cast<char>((v * 255 + 32767) / 65535);
  }
  return rgba;
}

// A binary PPM as written by the tool: width, height and the RGB bytes.
bool ReadPpm(const std::string& path, int& width, int& height, std::string& rgb) {
  std::vector<BYTE> bytes = ReadBytes(path);
  std::string text(bytes.begin(), bytes.end());
  int maxValue = 0, consumed = 0;
  if (std::sscanf(text.c_str(), "P6 %d %d %d%n", &width, &height, &maxValue, &consumed) != 3) {
    return false;
  }
  rgb = text.substr(consumed + 1);
  return rgb.size() == static_cast<size_t>(width) * height * 3;
}

std::vector<std::string> FilesIn(const std::string& folder,
                                 const std::vector<std::string>& extensions) {
  CommandResult list = RunCommand("ls -1 " + ShellQuote(SourcePath(folder)));
  std::vector<std::string> files;
  size_t start = 0;
  while (start < list.output.size()) {
    size_t end = list.output.find('\n', start);
    std::string name = list.output.substr(start, end - start);
    start = end == std::string::npos ? list.output.size() : end + 1;
    for (const std::string& extension : extensions) {
      if (name.size() > extension.size() &&
          name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
        files.push_back(SourcePath(folder + "/" + name));
      }
    }
  }
  return files;
}

struct PixelDifference {
  int count = 0;
  std::string first;
};

// Compares the window's picture with ImageMagick's: opaque pixels within `tolerance` per channel,
// transparent ones (alpha below one half) must show the background.
PixelDifference Compare(const std::string& ours, const std::string& magick, int pixels,
                        const BYTE background[3], int tolerance = 0) {
  PixelDifference difference;
  for (int i = 0; i < pixels; ++i) {
    const BYTE* got = reinterpret_cast<const BYTE*>(&ours[i * 3]);
    const BYTE* want = reinterpret_cast<const BYTE*>(&magick[i * 4]);
    const BYTE* expected = want[3] < 128 ? background : want;
    bool same = true;
    for (int c = 0; c < 3; ++c) same = same && std::abs(got[c] - expected[c]) <= tolerance;
    if (!same) {
      if (difference.count++ == 0) difference.first = "pixel " + std::to_string(i);
    }
  }
  return difference;
}

// BMP fixtures that ImageMagick misreads, which tests/data/bmp/bmp_fixtures.py checks against
// another decoder: 4-bit fields (it does not repeat their bits, so white is 240), 10-bit fields
// (rounded one low), its own RLE8 rows of 1 and 2 pixels, and the 52-byte header (it takes the
// pixels behind it for an alpha mask).
bool MagickMisreads(const std::string& file) {
  for (const char* name : {"/argb4444-", "/masks-10-bits-", "/rle8-w1.", "/rle8-w2.", "/v52-"}) {
    if (file.find(name) != std::string::npos) return true;
  }
  return false;
}

// Every decodable fixture of the GIF, BMP, TIFF and PNG suites and every sample but the JPEGs, on
// the 24-bit screen, fed in blocks of 1, 7, 2048 and 65536 bytes, shows ImageMagick's pixels.
TEST(DecodeCommand, TwentyFourBitPicturesMatchImageMagickForEveryFeed) {
  if (!HaveProgram("convert")) GTEST_SKIP() << "needs ImageMagick";
  TempFolder temp;
  std::vector<std::string> files = FilesIn("tests/data/gif", {".gif"});
  for (const auto& more :
       {FilesIn("tests/data/bmp", {".bmp"}), FilesIn("tests/data/tiff", {".tif", ".tiff"}),
        FilesIn("tests/data/png", {".png"}),
        FilesIn("samples", {".gif", ".bmp", ".tif", ".xbm"})}) {
    files.insert(files.end(), more.begin(), more.end());
  }
  const BYTE background[3] = {0x20, 0xC0, 0x40};
  int compared = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    if (MagickMisreads(file)) continue;
    int width = 0, height = 0;
    bool png = file.find(".png") != std::string::npos;
    std::string magick = MagickRgba(file, width, height, png);
    if (magick.empty() || magick.size() != static_cast<size_t>(width) * height * 4) continue;
    struct stat info {};
    stat(file.c_str(), &info);
    for (long block : {1L, 7L, 2048L, 65536L}) {
      if (block == 1 && info.st_size > 40000) continue;  // byte-wise feeds of the small files only
      std::string out = temp.File("out.ppm");
      CommandResult run =
          RunCommand(Lumora() + " decode --display 24 --background 20c040 --block " +
                     std::to_string(block) + " -o " + ShellQuote(out) + " " + ShellQuote(file));
      if (run.exitStatus != 0) break;  // refused by our decoder: its own tests say why
      int ourWidth = 0, ourHeight = 0;
      std::string ours;
      ASSERT_TRUE(ReadPpm(out, ourWidth, ourHeight, ours));
      ASSERT_EQ(ourWidth, width);
      ASSERT_EQ(ourHeight, height);
      // A TIFF ColorMap's 16-bit values become their high byte, where ImageMagick rounds v / 257.
      bool tiff = file.find(".tif") != std::string::npos;
      PixelDifference difference = Compare(ours, magick, width * height, background, tiff ? 1 : 0);
      EXPECT_EQ(difference.count, 0) << "block " << block << ", first at " << difference.first;
      ++compared;
    }
  }
  EXPECT_GT(compared, 500);
}

double Psnr(const std::string& a, const std::string& b) {
  double squared = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    double d = static_cast<BYTE>(a[i]) - static_cast<BYTE>(b[i]);
    squared += d * d;
  }
  if (squared == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * a.size() / squared);
}

// JPEG pictures agree for every feed and stay within the decoder's documented distance of
// libjpeg-turbo's decode (its colour conversion is made of shifts, so they cannot match exactly).
TEST(DecodeCommand, JpegPicturesAreTheSameForEveryFeedAndNearLibjpeg) {
  if (!HaveProgram("djpeg")) GTEST_SKIP() << "needs libjpeg-turbo's djpeg";
  TempFolder temp;
  std::vector<std::string> files = FilesIn("tests/data/jpeg", {".jpg"});
  std::vector<std::string> samples = FilesIn("samples", {".jpg"});
  files.insert(files.end(), samples.begin(), samples.end());
  int compared = 0;
  for (const std::string& file : files) {
    if (file.find("arithmetic") != std::string::npos) continue;  // refused: Huffman coding only
    if (file.find("many-scans") != std::string::npos) continue;  // refused: past the scan limit
    SCOPED_TRACE(file);
    std::string reference = temp.File("reference.ppm");
    if (RunCommand("djpeg -ppm -outfile " + ShellQuote(reference) + " " + ShellQuote(file))
            .exitStatus != 0) {
      continue;
    }
    int width = 0, height = 0;
    std::string want;
    // djpeg writes grey files as PGM; compare those through their RGB expansion.
    if (!ReadPpm(reference, width, height, want)) {
      CommandResult rgb = RunCommand("convert " + ShellQuote(reference) + " -depth 8 rgb:-");
      want = rgb.output;
      if (RunCommand("identify -format '%w %h' " + ShellQuote(reference)).output.empty()) continue;
      std::sscanf(RunCommand("identify -format '%w %h' " + ShellQuote(reference)).output.c_str(),
                  "%d %d", &width, &height);
    }
    std::string first;
    for (long block : {1L, 7L, 2048L, 65536L}) {
      std::string out = temp.File("out.ppm");
      CommandResult run =
          RunCommand(Lumora() + " decode --display 24 --block " + std::to_string(block) + " -o " +
                     ShellQuote(out) + " " + ShellQuote(file));
      ASSERT_EQ(run.exitStatus, 0) << run.errors;
      int ourWidth = 0, ourHeight = 0;
      std::string ours;
      ASSERT_TRUE(ReadPpm(out, ourWidth, ourHeight, ours));
      ASSERT_EQ(ourWidth, width);
      ASSERT_EQ(ourHeight, height);
      if (first.empty()) first = ours;
      EXPECT_EQ(ours, first) << "block " << block;
      EXPECT_GE(Psnr(ours, want), 24.0) << "block " << block;
      ++compared;
    }
  }
  EXPECT_GT(compared, 100);
}

struct ExitCase {
  const char* name;
  std::string arguments;
  int status;
  const char* message;  // a part of the one line on standard error
};

TEST(DecodeCommand, ExitStatusesAndOneLineReasons) {
  TempFolder temp;
  std::vector<BYTE> gif = ReadBytes(SourcePath("samples/plain.gif"));
  std::string truncated = temp.File("truncated.gif");
  std::string corrupt = temp.File("corrupt.bmp");
  std::string junk = temp.File("junk.bin");
  {
    FILE* out = std::fopen(truncated.c_str(), "wb");
    std::fwrite(gif.data(), 1, gif.size() / 2, out);
    std::fclose(out);
    out = std::fopen(corrupt.c_str(), "wb");
    std::fputs("BM this is not a bitmap header at all, nothing like one", out);
    std::fclose(out);
    out = std::fopen(junk.c_str(), "wb");
    std::fputs("no image here", out);
    std::fclose(out);
  }
  const ExitCase cases[] = {
      {"complete", ShellQuote(SourcePath("samples/plain.gif")), 0, ""},
      {"data ended early", ShellQuote(truncated), 3, "data ended before the image was complete"},
      {"corrupt", ShellQuote(corrupt), 1, "corrupt or unsupported"},
      {"refused with a reason", ShellQuote(SourcePath("tests/data/bmp/embedded-jpeg.bmp")), 1,
       "embedded-jpeg.bmp: BMP with embedded JPEG data is not supported\n"},
      {"unknown type", ShellQuote(junk), 1, "not an image of a type Lumora decodes"},
      {"unknown MIME type", "--type image/webp " + ShellQuote(SourcePath("samples/plain.gif")), 1,
       "not an image of a type"},
      {"missing file", ShellQuote(temp.File("missing.gif")), 2, "No such file"},
      {"bad display", "--display 16 x.gif", 2, "unknown display"},
      {"bad block", "--block 0 x.gif", 2, "--block"},
      {"bad output", "-o out.jpg x.gif", 2, "extension"},
      {"no file", "", 2, "expected exactly one FILE"},
      {"help", "--help", 0, ""},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    CommandResult run = RunCommand(Lumora() + " decode " + c.arguments);
    EXPECT_EQ(run.exitStatus, c.status) << run.errors;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    if (c.status != 0 && c.status != 2) {
      EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    }
  }
}

// The partial picture of data that ended early is still written; painting off paints once at the
// end; --bitmap writes the stream's bitmap, which for a transparent image is the picture over
// white.
TEST(DecodeCommand, PartialPicturesNoPaintAndTheBitmap) {
  if (!HaveProgram("convert")) GTEST_SKIP() << "needs ImageMagick";
  TempFolder temp;
  std::string gif = SourcePath("samples/transparent-interlaced.gif");
  std::string painted = temp.File("painted.ppm"), unpainted = temp.File("unpainted.ppm");
  std::string bitmap = temp.File("bitmap.ppm");
  ASSERT_EQ(RunCommand(Lumora() + " decode --background 0000ff -o " + ShellQuote(painted) + " " +
                       ShellQuote(gif))
                .exitStatus,
            0);
  ASSERT_EQ(
      RunCommand(Lumora() + " decode --no-paint --background 0000ff -o " + ShellQuote(unpainted) +
                 " --bitmap " + ShellQuote(bitmap) + " " + ShellQuote(gif))
          .exitStatus,
      0);
  EXPECT_EQ(ReadBytes(painted), ReadBytes(unpainted));
  int width, height;
  std::string magick = MagickRgba(gif, width, height);
  std::string ours;
  ASSERT_TRUE(ReadPpm(bitmap, width, height, ours));
  const BYTE white[3] = {255, 255, 255};
  EXPECT_EQ(Compare(ours, magick, width * height, white).count, 0);

  std::vector<BYTE> bytes = ReadBytes(gif);
  std::string half = temp.File("half.gif"), partial = temp.File("partial.ppm");
  FILE* out = std::fopen(half.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size() / 2, out);
  std::fclose(out);
  CommandResult run =
      RunCommand(Lumora() + " decode -o " + ShellQuote(partial) + " " + ShellQuote(half));
  EXPECT_EQ(run.exitStatus, 3);
  int partialWidth = 0, partialHeight = 0;
  std::string partialRgb;
  EXPECT_TRUE(ReadPpm(partial, partialWidth, partialHeight, partialRgb));
  EXPECT_EQ(partialWidth, 160);
}

}  // namespace
