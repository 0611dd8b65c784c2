// What a new user trips over in the lumora tool, as runs of the built program: the exit status,
// the one line on standard error that names the file and the reason, and no picture left behind
// when there is none to show.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/support/test_folder.h"

namespace {

std::string Lumora() { return BinaryPath("bin/lumora"); }

// ASSERT_NE returns from the function it stands in, which is why this helper has to return void.
void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
}

// Appends the low `bytes` bytes of the value, lowest first, the order GIF, BMP and "II" TIFF files
// use: 16 in two bytes becomes 10 00 in hex. `bytes` must not exceed 4, as a 32-bit value can't be
// shifted by 32 or more.
void PutLittle(std::vector<BYTE>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// A GIF with a two-colour table and one image of the given size whose LZW data is `codes`, three
// bits each (a clear code before every two pixels keeps the width at three), in one sub-block.
std::vector<BYTE> Gif(int width, int height, const std::vector<int>& codes, bool terminated) {
  std::vector<BYTE> gif = BytesOf("GIF89a");
  PutLittle(gif, width, 2);
  PutLittle(gif, height, 2);
  gif.insert(gif.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, ','});
  PutLittle(gif, 0, 4);
  PutLittle(gif, width, 2);
  PutLittle(gif, height, 2);
  // The 2 is the LZW minimum code size. It makes 4 the clear code and 5 the end code, and starts
  // the codes at three bits, which PixelPairs and the packing below depend on.
  gif.insert(gif.end(), {0, 2});
  std::vector<BYTE> data;
  uint32_t bits = 0;
  int count = 0;
  // Codes are packed from the lowest bit up. For 4, 0, 0, 5 the first three make nine bits: 0x04
  // goes out and one zero bit stays. The 5 then lands one bit up, leaving four bits with the value
  // 0x0A.
  for (int code : codes) {
    bits |= static_cast<uint32_t>(code) << count;
    for (count += 3; count >= 8; count -= 8, bits >>= 8) data.push_back(bits & 0xFF);
  }
  // The last codes rarely end on a byte boundary. Without this the end code of the example above
  // would be lost.
  if (count > 0) data.push_back(bits & 0xFF);
  // A sub-block's length is a single byte, so the packed codes must fit in 255 bytes. Four pairs
  // and an end code are 13 codes, or 39 bits, and take 5.
  gif.push_back(static_cast<BYTE>(data.size()));
  gif.insert(gif.end(), data.begin(), data.end());
  // The zero closes the chain of sub-blocks and the semicolon ends the GIF.
  if (terminated) gif.insert(gif.end(), {0, ';'});
  return gif;
}

// Clear (4) and two pixels of colour 0, `pairs` times, then the end code (5) if asked.
std::vector<int> PixelPairs(int pairs, bool endCode) {
  std::vector<int> codes;
  // Four pairs are eight pixels: all of a 4 x 2 image, but only two rows of a 4 x 4 one. The whole
  // and the early-ending GIFs differ in just that.
  for (int i = 0; i < pairs; ++i) codes.insert(codes.end(), {4, 0, 0});
  if (endCode) codes.push_back(5);
  return codes;
}

// A 24-bit BMP header of 16 x 2^20 pixels followed by ten rows only.
std::vector<BYTE> TallBmp() {
  // A row is 16 pixels of 3 bytes, and 48 is already a multiple of four, so BMP needs no padding.
  // The full pixel data of 48 * 2^20 = 50331648 bytes still fits in 32 bits.
  const uint32_t width = 16, height = 1u << 20, rowBytes = 48;
  std::vector<BYTE> bmp = BytesOf("BM");
  // The sizes here and in the info header describe the full picture, so the header is consistent
  // and only the pixels run short. 54 is the 14-byte file header plus the 40-byte info header.
  PutLittle(bmp, 54 + rowBytes * height, 4);
  PutLittle(bmp, 0, 4);
  PutLittle(bmp, 54, 4);
  for (uint32_t value : {40u, width, height}) PutLittle(bmp, value, 4);
  PutLittle(bmp, 1, 2);
  PutLittle(bmp, 24, 2);
  for (uint32_t value : {0u, rowBytes * height, 2835u, 2835u, 0u, 0u}) PutLittle(bmp, value, 4);
  // These 480 bytes are exactly ten rows, the "10 of 1048576 rows" that the runs below expect.
  bmp.insert(bmp.end(), rowBytes * 10, 0x80);
  return bmp;
}

// An 8 x 8 baseline JPEG whose frame claims `height` lines and `width` columns instead.
std::vector<BYTE> JpegClaiming(int width, int height) {
  std::vector<BYTE> jpeg = ReadBytes(SourcePath("tests/data/jpeg/size8x8_444.jpg"));
  // The bound keeps the four size bytes, at i + 5 to i + 8, inside the data.
  for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
    // FF C0 opens the baseline frame header. After the marker come two bytes of length and one of
    // precision, so the height starts at i + 5 and the width follows, both high byte first. Only
    // the first match is changed; the scan data stays that of an 8 x 8 picture.
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      const BYTE size[4] = {BYTE(height >> 8), BYTE(height), BYTE(width >> 8), BYTE(width)};
      std::copy(size, size + 4, jpeg.begin() + i + 5);
      break;
    }
  }
  return jpeg;
}

// The first tenth of a photo, then the end-of-image marker.
std::vector<BYTE> JpegEndingEarly() {
  std::vector<BYTE> jpeg = ReadBytes(SourcePath("samples/photo-420.jpg"));
  // The cut drops the photo's own ending. The marker added next makes the decoder meet a proper
  // end of image, not merely run out of input.
  jpeg.resize(jpeg.size() / 10);
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

// An 8 x 4 grey TIFF whose directory comes first, with `compression` and the first `pixelBytes`
// of its 32-byte strip (bytes i * 9: no valid LZW data).
std::vector<BYTE> GreyTiff(uint32_t compression, int pixelBytes) {
  std::vector<BYTE> tiff = BytesOf("II*");
  tiff.push_back(0);
  PutLittle(tiff, 8, 4);
  // Each row is a tag, a field type (3 for 16 bits, 4 for 32) and a value. The strip offset, 110,
  // is the 8-byte header, a 2-byte count, eight entries of 12 bytes and the 4-byte link to a next
  // directory. Adding or removing an entry moves it by 12 and changes the count written below. The
  // strip length stays 32 even when fewer bytes follow.
  const uint32_t entries[][3] = {{256, 3, 8}, {257, 3, 4},   {258, 3, 8}, {259, 3, compression},
                                 {262, 3, 1}, {273, 4, 110}, {278, 3, 4}, {279, 4, 32}};
  PutLittle(tiff, 8, 2);
  for (const auto& entry : entries) {
    PutLittle(tiff, entry[0], 2);
    PutLittle(tiff, entry[1], 2);
    PutLittle(tiff, 1, 4);
    // A 16-bit value can be written as four bytes too, because with the low byte first it still
    // sits at the start of the field.
    PutLittle(tiff, entry[2], 4);
  }
  // A link of zero says that no further directory follows.
  PutLittle(tiff, 0, 4);
  // With 20 bytes there are two whole rows of eight and half of a third, so two of the four rows
  // count as complete.
  for (int i = 0; i < pixelBytes; ++i) tiff.push_back(static_cast<BYTE>(i * 9));
  return tiff;
}

// The fixed start value gives the same bytes on every run, so a failure can be repeated. The
// unsigned arithmetic wraps at 32 bits, and bits 16 to 23 are taken because the low bits of such a
// generator repeat after short periods.
std::vector<BYTE> RandomBytes() {
  std::vector<BYTE> bytes;
  uint32_t state = 12345;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1103515245u + 12345u;
    bytes.push_back(static_cast<BYTE>(state >> 16));
  }
  return bytes;
}

class NewUserRuns : public ::testing::Test {
 protected:
  // This runs before each TEST_F, so every test gets its own set of inputs and none depends on
  // what another left behind.
  void SetUp() override {
    WriteText(m_folder.File("empty.gif"), "");
    WriteText(m_folder.File("text.jpg"), "This is a letter, not a picture.\n");
    // The same bytes go under two names. The .jpg is then refused as "not a JPEG file" and the
    // .bin as no known type, so the wording follows the extension.
    WriteBytes(m_folder.File("random.jpg"), RandomBytes());
    WriteBytes(m_folder.File("random.bin"), RandomBytes());
    // 65535 * 65535 is 4294836225 pixels: over the default limit, beyond a signed 32-bit integer
    // and, at 3 bytes each, beyond an unsigned one.
    WriteBytes(m_folder.File("huge.gif"), Gif(65535, 65535, PixelPairs(1, true), true));
    WriteBytes(m_folder.File("huge.jpg"), JpegClaiming(65535, 65535));
    WriteBytes(m_folder.File("no-lines.jpg"), JpegClaiming(8, 0));
    WriteBytes(m_folder.File("eoi-early.jpg"), JpegEndingEarly());
    WriteBytes(m_folder.File("end-code-early.gif"), Gif(4, 4, PixelPairs(4, true), true));
    WriteBytes(m_folder.File("terminator-early.gif"), Gif(4, 4, PixelPairs(4, false), true));
    WriteBytes(m_folder.File("whole.gif"), Gif(4, 2, PixelPairs(4, true), true));
    WriteBytes(m_folder.File("tall.bmp"), TallBmp());
    WriteBytes(m_folder.File("cut.tif"), GreyTiff(1, 20));
    // The strip is complete here and compression 5 is LZW, so the failure is about corrupt data,
    // not about missing data as in cut.tif.
    WriteBytes(m_folder.File("corrupt.tif"), GreyTiff(5, 32));
    std::vector<BYTE> libtiff = ReadBytes(SourcePath("tests/data/tiff/grey8-p1-le-128.tif"));
    libtiff.resize(libtiff.size() / 2);  // its directory comes after the pixels
    WriteBytes(m_folder.File("no-directory.tif"), libtiff);
  }

  // File returns a path already quoted for the shell. Out returns it bare, for use with remove,
  // Exists and ReadBytes, so it has to be quoted when put into a command.
  std::string File(const std::string& name) const { return ShellQuote(m_folder.File(name)); }
  std::string Out() const { return m_folder.File("out.png"); }

  CTestFolder m_folder;
};

struct ToolRun {
  const char* name;
  std::string arguments;
  // In these runs 0 is a whole image, 1 an input that is refused or corrupt, 2 a usage or output
  // error, and 3 data that ended early.
  int status;
  std::string message;  // a part of the one line on standard error
  // Checked both ways: rows that decoded before a failure must be kept, and a run without an image
  // must leave no file.
  bool bPicture;        // whether out.png is left
};

TEST_F(NewUserRuns, EachFailureIsOneLineWithItsStatusAndNoPictureWithoutAnImage) {
  std::string gif = ShellQuote(SourcePath("samples/plain.gif"));
  std::string jpeg = ShellQuote(SourcePath("samples/photo-420.jpg"));
  std::string out = "-o " + ShellQuote(Out()) + " ";
  // Some rows work as pairs. The 4 x 2 GIF has 8 pixels, so a limit of 7 refuses it and 8 lets it
  // through: the limit itself is allowed. A limit of 0 turns the check off, and the huge files
  // then fail on memory instead. When the only file name stands right after an option that wants a
  // value, the message has to name that option and not a missing FILE.
  const ToolRun runs[] = {
      {"arithmetic-coded JPEG",
       "decode " + out + ShellQuote(SourcePath("tests/data/jpeg/arithmetic.jpg")), 1,
       "arithmetic.jpg: arithmetic-coded JPEG is not supported", false},
      {"text named .jpg", "decode " + out + File("text.jpg"), 1, "text.jpg: not a JPEG file",
       false},
      {"random bytes named .jpg", "decode " + out + File("random.jpg"), 1,
       "random.jpg: not a JPEG file", false},
      {"random bytes", "decode " + out + File("random.bin"), 1,
       "random.bin: not an image of a type Lumora decodes", false},
      {"--type 1 on a GIF", "decode --type 1 " + out + gif, 1, "plain.gif: not a JPEG file", false},
      {"--type image/bmp on a GIF", "decode --type image/bmp " + gif, 1, "not a BMP file", false},
      {"--type 2 on a JPEG", "decode --type 2 " + jpeg, 1, "not a GIF file", false},
      {"--type 4 on a GIF", "decode --type 4 " + gif, 1, "not an XBM file", false},
      {"--type 5 on a GIF", "decode --type 5 " + gif, 1, "not a TIFF file", false},
      {"trace of a GIF as JPEG", "trace --type 1 " + gif, 1, "plain.gif: not a JPEG file", false},
      {"view of text named .jpg", "view " + File("text.jpg"), 1, "not a JPEG file", false},
      {"--display without a value", "decode --display " + gif, 2, "option --display needs a value",
       false},
      {"--display last", "decode " + gif + " --display", 2, "option --display needs a value",
       false},
      {"--display before another option", "decode --display --block 7 " + gif, 2,
       "option --display needs a value", false},
      {"-o without a value", "decode -o " + gif, 2, "option -o needs a value", false},
      {"trace --block without a value", "trace --block " + gif, 2, "option --block needs a value",
       false},
      {"view --rate without a value", "view --rate " + gif, 2, "option --rate needs a value",
       false},
      {"unknown option", "decode --frob " + gif, 2, "unknown option --frob", false},
      {"two files", "decode " + gif + " " + gif, 2, "expected exactly one FILE", false},
      {"no command", "", 2, "no command given", false},
      {"unknown command", "decoed " + gif, 2, "unknown command 'decoed'", false},
      {"help for no such command", "help decoed", 2, "unknown command 'decoed'", false},
      {"GIF over the pixel limit", "decode " + out + File("huge.gif"), 1,
       "huge.gif: image of 65535x65535 pixels is over the limit of 67108864 (--max-pixels)", false},
      {"JPEG over the pixel limit", "decode " + out + File("huge.jpg"), 1,
       "huge.jpg: image of 65535x65535 pixels is over the limit of 67108864", false},
      {"GIF over a limit given", "decode --max-pixels 7 " + out + File("whole.gif"), 1,
       "whole.gif: image of 4x2 pixels is over the limit of 7 (--max-pixels)", false},
      {"GIF at a limit given", "decode --max-pixels 8 " + out + File("whole.gif"), 0, "", true},
      {"--max-pixels not a number", "decode --max-pixels many " + gif, 2, "--max-pixels wants",
       false},
      {"--png-level past 9", "decode --png-level 10 " + gif, 2, "--png-level wants", false},
      {"GIF too large for memory", "decode --max-pixels 0 " + out + File("huge.gif"), 1,
       "huge.gif: image too large for memory: 65535x65535", false},
      {"GIF too large, its bitmap",
       "decode --max-pixels 0 --bitmap " + ShellQuote(Out()) + " " + File("huge.gif"), 1,
       "image too large for memory: 65535x65535", false},
      {"JPEG too large for memory", "decode --max-pixels 0 " + out + File("huge.jpg"), 1,
       "huge.jpg: image too large for memory: 65535x65535", false},
      {"GIF end code before the last row", "decode " + out + File("end-code-early.gif"), 3,
       "end-code-early.gif: data ended before the image was complete: 2 of 4 rows", true},
      {"GIF terminator before the last row", "decode " + out + File("terminator-early.gif"), 3,
       "data ended before the image was complete: 2 of 4 rows", true},
      {"trace of a GIF that ends early", "trace " + File("end-code-early.gif"), 3,
       "data ended before the image was complete: 2 of 4 rows", false},
      {"JPEG end of image before the last row", "decode " + out + File("eoi-early.jpg"), 3,
       "eoi-early.jpg: data ended before the image was complete: ", true},
      // Refused by the tool here when the decoder reports a header of no lines, or by the decoder.
      {"trace of a JPEG frame of no lines", "trace " + File("no-lines.jpg"), 1,
       "no-lines.jpg: ", false},
      {"JPEG frame of no lines", "decode " + out + File("no-lines.jpg"), 1,
       "no-lines.jpg: ", false},
      {"trace of a JPEG that ends early", "trace " + File("eoi-early.jpg"), 3,
       "eoi-early.jpg: data ended before the image was complete", false},
      {"TIFF cut in its pixels", "decode " + out + File("cut.tif"), 3,
       "cut.tif: data ended before the image was complete: 2 of 4 rows", true},
      {"trace of a TIFF cut in its pixels", "trace " + File("cut.tif"), 3,
       "cut.tif: data ended before the image was complete", false},
      {"TIFF cut before its directory", "decode " + out + File("no-directory.tif"), 3,
       "no-directory.tif: data ended before the image's header", false},
      {"TIFF of corrupt LZW data", "decode " + out + File("corrupt.tif"), 1,
       "corrupt.tif: corrupt TIFF image data", true},
      {"empty file", "decode " + out + File("empty.gif"), 3,
       "empty.gif: data ended before the image's header", false},
      {"GIF whole", "decode " + out + File("whole.gif"), 0, "", true},
      {"16 x 2^20 BMP that ends early", "decode " + out + File("tall.bmp"), 3,
       "tall.bmp: data ended before the image was complete: 10 of 1048576 rows", true},
      {"output folder missing", "decode -o " + File("no/such/folder/out.png") + " " + gif, 2,
       "out.png: No such file or directory", false},
      {"standard output full", "decode -o - " + gif + " >/dev/full", 2, "No space left on device",
       false},
  };
  for (const ToolRun& run : runs) {
    SCOPED_TRACE(run.name);
    // out.png is shared by the rows. Without the removal, a picture from an earlier row would pass
    // for one written by this run.
    std::remove(Out().c_str());
    CommandResult result = RunCommand(Lumora() + " " + run.arguments);
    EXPECT_EQ(result.exitStatus, run.status) << result.errors;
    // An empty message is found in any text, so the successful rows pass here whatever standard
    // error holds.
    EXPECT_NE(result.errors.find(run.message), std::string::npos) << result.errors;
    if (run.status != 0) {
      // The count of newlines catches a second message, such as a library's own warning next to
      // the tool's line.
      EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
      EXPECT_EQ(result.errors.rfind("lumora", 0), 0u) << result.errors;
    }
    EXPECT_EQ(Exists(Out()), run.bPicture);
  }
}

// The 16 x 2^20 picture is a valid PNG of that height: libpng's own limit of a million lines is
// lifted to PNG's.
TEST_F(NewUserRuns, APictureTallerThanAMillionLinesIsWrittenAsPng) {
  CommandResult result =
      RunCommand(Lumora() + " decode -o " + ShellQuote(Out()) + " " + File("tall.bmp"));
  // Status 3 is expected because the file holds ten rows only. The picture is still written at
  // full height.
  ASSERT_EQ(result.exitStatus, 3) << result.errors;
  std::vector<BYTE> png = ReadBytes(Out());
  // Width and height lie at offsets 16 and 20, after the 8-byte signature and the first chunk's
  // length and type. More than 24 bytes keeps both reads in range.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  // PNG stores numbers high byte first. The first byte is widened to unsigned before the shift,
  // since a value of 0x80 or more moved up 24 bits doesn't fit a signed int.
  auto big = [&](size_t at) {
    return (uint32_t{png[at]} << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
  };
  EXPECT_EQ(big(16), 16u);
  EXPECT_EQ(big(20), 1u << 20);
  // Every line is there: the IDAT data inflates to a filter byte and 48 bytes per line.
  std::string idat;
  // The walk starts past the signature. A chunk is its data plus 12 bytes: 4 of length, 4 of type
  // and 4 of checksum. The IDAT chunks are joined because together they form a single zlib stream,
  // which can be split at any byte.
  for (size_t at = 8; at + 12 <= png.size();) {
    uint32_t length = big(at);
    if (std::string(png.begin() + at + 4, png.begin() + at + 8) == "IDAT") {
      idat.append(png.begin() + at + 8, png.begin() + at + 8 + length);
    }
    at += 12 + length;
  }
  z_stream inflater{};
  ASSERT_EQ(inflateInit(&inflater), Z_OK);
  inflater.next_in = reinterpret_cast<Bytef*>(idat.data());
  inflater.avail_in = static_cast<uInt>(idat.size());
  // The buffer is used again for each piece, as only the total size is checked and not the pixels.
  // That avoids holding about 51 million bytes at once.
  std::vector<Bytef> chunk(1 << 16);
  int status = Z_OK;
  // The loop goes on only while zlib reports progress. A stream cut short ends it with an error,
  // so it can't spin, and only Z_STREAM_END passes the check below.
  while (status == Z_OK) {
    inflater.next_out = chunk.data();
    inflater.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&inflater, Z_NO_FLUSH);
  }
  EXPECT_EQ(status, Z_STREAM_END);
  // 1048576 lines of 49 bytes are 51380224, which fits in 32 bits.
  EXPECT_EQ(inflater.total_out, (1u << 20) * (1u + 48u));
  inflateEnd(&inflater);
}

// "-o -" writes the same PNG to standard output, and nothing else goes there.
TEST_F(NewUserRuns, DashWritesThePngToStandardOutput) {
  std::string gif = ShellQuote(SourcePath("samples/transparent-interlaced.gif"));
  ASSERT_EQ(RunCommand(Lumora() + " decode -o " + ShellQuote(Out()) + " " + gif).exitStatus, 0);
  CommandResult piped = RunCommand(Lumora() + " decode -o - " + gif);
  ASSERT_EQ(piped.exitStatus, 0) << piped.errors;
  std::vector<BYTE> file = ReadBytes(Out());
  // The whole contents are compared, zero bytes included, so a stray message on standard output
  // would make them differ.
  EXPECT_EQ(std::string(file.begin(), file.end()), piped.output);
  CommandResult bitmap = RunCommand(Lumora() + " decode --bitmap - " + gif);
  EXPECT_EQ(bitmap.exitStatus, 0) << bitmap.errors;
  EXPECT_EQ(bitmap.output.rfind("\x89PNG", 0), 0u);
  // Two pictures can't share one stream. The request is a usage error, and nothing may be written
  // before it is refused.
  CommandResult both = RunCommand(Lumora() + " decode -o - --bitmap - " + gif);
  EXPECT_EQ(both.exitStatus, 2);
  EXPECT_TRUE(both.output.empty());
}

struct HelpRun {
  std::string arguments;
  std::string begins;  // how standard output begins
};

// Help for the tool and each command, by `help`, `--help` and `-h`, on standard output with
// status 0; `--version` names the program.
TEST(ToolHelp, HelpAndVersionForTheToolAndEachCommand) {
  const HelpRun runs[] = {
      {"help", "usage: lumora COMMAND"},
      {"--help", "usage: lumora COMMAND"},
      {"-h", "usage: lumora COMMAND"},
      {"help help", "usage: lumora COMMAND"},
      {"--version", "lumora "},
      {"help decode", "usage: lumora decode"},
      {"decode --help", "usage: lumora decode"},
      {"decode -h", "usage: lumora decode"},
      {"help trace", "usage: lumora trace"},
      {"trace --help", "usage: lumora trace"},
      {"help view", "usage: lumora view"},
      {"view --help", "usage: lumora view"},
  };
  for (const HelpRun& run : runs) {
    SCOPED_TRACE(run.arguments);
    CommandResult result = RunCommand(Lumora() + " " + run.arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    // Only the start is compared, so the rest of a help text can change without touching this
    // table.
    EXPECT_EQ(result.output.rfind(run.begins, 0), 0u) << result.output;
    EXPECT_TRUE(result.errors.empty()) << result.errors;
  }
  CommandResult tool = RunCommand(Lumora() + " help");
  for (const char* command : {"decode", "trace", "view"}) {
    // The spaces on both sides look for the command as an entry in the list, not as part of
    // another word.
    EXPECT_NE(tool.output.find(std::string("  ") + command + " "), std::string::npos) << command;
  }
  EXPECT_EQ(RunCommand(Lumora() + " help decode").output,
            RunCommand(Lumora() + " decode --help").output);
}

}  // namespace

namespace {

// Only `lumora view` needs the desktop and only `lumora print` cairo: the lumora program links
// neither (so every other command starts without loading them), and those two commands reach
// lumora-view and lumora-print, which do.
TEST(ToolLibraries, TheToolLoadsNoDesktopOrPrintingLibraryAndTwoCommandsRunTheirOwnPrograms) {
  if (!HaveProgram("ldd")) GTEST_SKIP() << "needs ldd";
  // ldd also lists libraries that are loaded through others, so a heavy one brought in by
  // liblumora would show up too.
  CommandResult tool = RunCommand("ldd " + ShellQuote(Lumora()));
  ASSERT_EQ(tool.exitStatus, 0) << tool.errors;
  // Finding liblumora shows that the listing is a real one. Otherwise an empty output would pass
  // the checks for absent libraries.
  EXPECT_NE(tool.output.find("liblumora"), std::string::npos) << tool.output;
  for (const char* heavy : {"libgtk", "libgdk", "libgio", "libglib", "libcairo", "libX11"}) {
    EXPECT_EQ(tool.output.find(heavy), std::string::npos) << heavy << " in\n" << tool.output;
  }
  // Both argument lists fail the usage check, so no window opens, nothing is printed and x.gif
  // need not exist.
  const struct {
    const char* program;
    const char* library;
    std::string arguments;
    std::string refusal;  // how the program's own usage failure begins
  } companions[] = {
      {"lumora-view", "libgtk-3", "view --display 16 x.gif", "lumora view: unknown display 16"},
      {"lumora-print", "libcairo", "print", "lumora print: expected exactly one FILE"},
  };
  for (const auto& companion : companions) {
    SCOPED_TRACE(companion.program);
    CommandResult own =
        RunCommand("ldd " + ShellQuote(BinaryPath(std::string("bin/") + companion.program)));
    EXPECT_NE(own.output.find(companion.library), std::string::npos) << own.output;
    // The command goes through lumora and not the companion itself, so this covers the hand-over
    // as well: the arguments, the exit status and the error text all have to come through.
    CommandResult refused = RunCommand(Lumora() + " " + companion.arguments);
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_EQ(refused.errors.rfind(companion.refusal, 0), 0u) << refused.errors;
  }
}

}  // namespace
