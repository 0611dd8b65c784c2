/*
 * Checks CTWPNG against stored checksums, against libpng's simplified reader and against the trace
 * of its own callbacks. Fixture files and small PNGs built in memory go through the decoder, a
 * DecoderRun gathers the statuses, trace lines, palette and picture, and the tests compare these
 * with tables or with a second decoding. GreyPng assembles the built files from Chunk and Be32,
 * and kHostile damages them for both the parameterised cases and the test of failure reasons.
 * BeginDecompress has to come before Decompress, which reports rows while data is still arriving;
 * after EndDecompress the decoder gives out neither rows nor palette.
 */
#include "lumora/decoders/png_decoder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lumora/decoders/png_adam7.h"
#include "tests/lumora/decoders/decoded_pixels.h"
#include "tests/support/case_names.h"
#include "tests/support/decoder_harness.h"
#include "tests/support/printers.h"
#include "tests/support/test_files.h"

namespace {

std::string Fixture(const std::string& name) { return SourcePath("tests/data/png/" + name); }

// The transparent index of the header line, or -1.
int TransparentIndex(const DecoderRun& run) {
  if (run.lines.empty()) return -1;
  size_t at = run.lines[0].find("transparent=");
  // The label is 12 characters long, and stoi stops at the first character that is no digit, so
  // whatever follows the number does not matter. A written -1 parses as well and gives the same
  // answer as a missing label.
  return at == std::string::npos ? -1 : std::stoi(run.lines[0].substr(at + 12));
}

// libpng's own simplified reader, as 8-bit red, green, blue, alpha with alpha made two-level.
std::vector<BYTE> SimplifiedRead(const std::vector<BYTE>& file, int& width, int& height) {
  png_image image = {};
  // libpng requires the version to be set, and the rest zeroed, before the first call.
  image.version = PNG_IMAGE_VERSION;
  std::vector<BYTE> rgba;
  // On failure width and height keep the caller's values, so a caller that starts them at 0 sees
  // the failure as a size mismatch as well as an empty picture.
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return rgba;
  // The begin call fills in the file's own format, so the wanted one is set after it, and before
  // PNG_IMAGE_SIZE, which computes from it: 13 x 11 pixels at 4 bytes need 572 bytes.
  image.format = PNG_FORMAT_RGBA;
  rgba.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for tightly packed rows. No background is needed because the output
  // keeps its alpha channel.
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return TwoLevelAlpha(rgba);
}

TEST(PngDecoder, MatchesImageMagickAndLibpngOnEveryFixture) {
  std::vector<ReferenceEntry> references = ReadReferences(Fixture("expected.txt"));
  // A missing or shortened reference list would otherwise let the loop below pass without testing
  // much.
  ASSERT_GT(references.size(), 60u) << "run tests/data/png/make-fixtures.sh";
  for (const ReferenceEntry& ref : references) {
    SCOPED_TRACE(ref.name);
    std::vector<BYTE> file = ReadBytes(Fixture(ref.name));
    DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWPNG>(), file, 2);
    // Status 1 means the decoder has seen the picture complete; EndDecompress answers 3 whether or
    // not it has, as the cut files further down show.
    EXPECT_EQ(run.outcome.lastStatus, 1);
    EXPECT_EQ(run.outcome.endStatus, 3);
    // The size is asserted before the pixels are compared. A failure here leaves the whole test,
    // so later fixtures are not tried in that run.
    ASSERT_EQ(run.width, ref.width);
    ASSERT_EQ(run.height, ref.height);
    std::vector<BYTE> ours = DecodedRgba(run, TransparentIndex(run));
    EXPECT_EQ(Crc32(ours), ref.crc);
    int width = 0, height = 0;
    // The simplified reader of libpng 1.6.39 garbles interlaced 16-bit files (libpng's own
    // progressive and row readers agree with their plain twins), so those meet the twin's reading.
    std::string plain = ref.name;
    // "grey-16-trns-i.png" becomes "grey-16-trns.png", while 8-bit names stay as they are. The
    // length test comes first because size() - 6 is unsigned and would wrap for a shorter name.
    if (plain.find("-16") != std::string::npos && plain.size() > 6 &&
        plain.compare(plain.size() - 6, 6, "-i.png") == 0) {
      plain.replace(plain.size() - 6, 6, ".png");
    }
    std::vector<BYTE> libpng = SimplifiedRead(ReadBytes(Fixture(plain)), width, height);
    EXPECT_EQ(width, ref.width);
    EXPECT_EQ(height, ref.height);
    EXPECT_TRUE(ours == libpng) << "differs from png_image_finish_read";
    // At least one report a line, not exactly one: interlaced files report a line again when a
    // later pass refines it.
    for (int line = 0; line < run.height; ++line) EXPECT_GE(run.lineReports[line], 1);
    // Two trace lines follow the completion, so it is looked for third from the end.
    EXPECT_EQ(run.lines[run.lines.size() - 3], "done");
  }
}

TEST(PngDecoder, ReportsEachKindInTheRowFormatThatHoldsIt) {
  // The fixtures are 13 pixels wide and rows carry no padding, so the stride is 13, 39 or 52 bytes
  // for 8, 24 or 32 bits. The 32-bit rows are expected with 256 as transparent index, a value no
  // index byte can take. Grey of 16 bits comes down to 256 levels, but with a tRNS chunk it goes
  // to 32 bits, where alpha can carry the transparency.
  const struct {
    const char* name;
    int bitsPerPixel, stride, transparent, entries;
  } kCases[] = {
      {"grey-1.png", 8, 13, -1, 2},
      {"grey-2.png", 8, 13, -1, 4},
      {"grey-4-i.png", 8, 13, -1, 16},
      {"grey-8.png", 8, 13, -1, 256},
      {"grey-16.png", 8, 13, -1, 256},
      {"palette-1.png", 8, 13, -1, 2},
      {"palette-4-i.png", 8, 13, -1, 16},
      {"palette-8.png", 8, 13, -1, 256},
      {"rgb-8.png", 24, 39, -1, 0},
      {"rgb-16-i.png", 24, 39, -1, 0},
      {"rgba-8.png", 32, 52, 256, 0},
      {"rgba-16.png", 32, 52, 256, 0},
      {"grey-alpha-8.png", 32, 52, 256, 0},
      {"grey-alpha-16-i.png", 32, 52, 256, 0},
      {"rgb-8-trns.png", 32, 52, 256, 0},
      {"grey-16-trns.png", 32, 52, 256, 0},
      // The tRNS chunk's grey level is the index; for a palette the first entry below one half.
      {"grey-8-trns.png", 8, 13, 15, 256},
      {"grey-2-trns.png", 8, 13, 3, 4},
      {"palette-2-trns.png", 8, 13, 1, 4},
      {"palette-8-trns-i.png", 8, 13, 1, 256},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DecoderRun run = RunDecoder(MakeFactory<CTWPNG>(), ReadBytes(Fixture(c.name)), {0});
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines[0], HeaderLine(13, 11, c.bitsPerPixel, c.stride, c.transparent, c.entries));
  }
}

TEST(PngDecoder, PaletteEntriesBelowOneHalfAllBecomeTheTransparentIndex) {
  // Alphas 255, 0, 200, 127, 128, 10, then opaque: entries 1, 3 and 5 are transparent, 4 is not.
  for (std::string kind : {"palette-2", "palette-4-i", "palette-8"}) {
    SCOPED_TRACE(kind);
    // The first nine characters are "palette-" and the depth, so "palette-4-i" turns into
    // "palette-4-trns-i". For "palette-8" the second substr starts at the very end, which is
    // allowed and gives an empty string.
    std::string trns = kind.substr(0, 9) + "-trns" + kind.substr(9);
    DecoderRun plain = RunDecoder(MakeFactory<CTWPNG>(), ReadBytes(Fixture(kind + ".png")), {0});
    DecoderRun run = RunDecoder(MakeFactory<CTWPNG>(), ReadBytes(Fixture(trns + ".png")), {0});
    ASSERT_EQ(TransparentIndex(run), 1);
    ASSERT_EQ(run.picture.size(), plain.picture.size());
    // Transparency changes the indices and not the colours: entries 3 and 5 keep their places in
    // the table although no pixel should use them any more.
    EXPECT_EQ(run.palette, plain.palette);
    std::vector<BYTE> expected = plain.picture;
    // Indices 0, 3, 4, 5 are expected as 0, 1, 4, 1. A 2-bit file has no index above 3, so there
    // just the first replacement can apply.
    for (BYTE& index : expected) index = index == 3 || index == 5 ? 1 : index;
    EXPECT_EQ(run.picture, expected);
  }
}

// Each Adam7 report is its line as the finished picture has it, every pixel widened to the block
// its pass leaves open, and it fills that block's height: so a window shows the whole picture, ever
// finer, from the first pass on.
TEST(PngDecoder, InterlacedPassesAreReportedAsBlocksOfTheFinishedPicture) {
  for (const char* name :
       {"rgba-8-i.png", "palette-4-trns-i.png", "grey-16-i.png", "tiny-1x1-i.png", "tiny-3x2-i.png",
        "tiny-1x9-i.png", "tiny-9x1-i.png", "tiny-5x5-i.png", "wide-rgba-i.png"}) {
    SCOPED_TRACE(name);
    std::vector<BYTE> file = ReadBytes(Fixture(name));
    DecoderRun final = RunDecoder(MakeFactory<CTWPNG>(), file, {0});
    ASSERT_EQ(final.outcome.lastStatus, 1);
    const int bytes = final.bitsPerPixel / 8;
    const size_t lineBytes = static_cast<size_t>(final.width) * bytes;

    // The expected order: pass by pass, the lines each pass holds.
    std::vector<std::pair<int, int>> expected;
    std::vector<int> passOfReport;
    for (int pass = 0; pass < 7; ++pass) {
      const TWAdam7Pass& p = kTWAdam7Passes[pass];
      if (p.xStart >= final.width) continue;
      for (int y = p.yStart; y < final.height; y += p.yStep) {
        // The full block height is expected even where the block reaches below the last line;
        // clipping is left to whoever draws it.
        expected.push_back({y, p.blockHeight});
        passOfReport.push_back(pass);
      }
    }
    struct RowRecorder : TWImageCallback {
      std::vector<std::pair<int, int>> reports;
      std::vector<std::vector<BYTE>> rows;
      size_t lineBytes = 0;
      void OnHeader(CTWImageDecoder*) override {}
      void OnProgress(CTWImageDecoder* d, int done) override {
        // The completion call carries no row, so it is kept out of the reports.
        if (done) return;
        reports.push_back({d->m_firstRow, d->m_repeatCount});
        // The bytes are copied during the callback, because the decoder's row pointer is not
        // relied on once the callback has returned.
        rows.emplace_back(d->m_pRows, d->m_pRows + lineBytes);
      }
    } recorder;
    // Has to be set before the first data arrives: with 0 the recorded rows would be empty and the
    // comparison below would index past them.
    recorder.lineBytes = lineBytes;
    CTWPNG decoder(&recorder, 0);
    ASSERT_EQ(decoder.BeginDecompress(), 3);
    // One byte at a time, so passes and rows must come out in order however finely the file is
    // split.
    for (BYTE b : file) decoder.Decompress(&b, 1);
    decoder.EndDecompress();
    // Asserted, not just expected, because the loop below uses one index for rows, expected and
    // passOfReport alike.
    ASSERT_EQ(recorder.reports, expected);
    for (size_t r = 0; r < recorder.rows.size(); ++r) {
      const TWAdam7Pass& p = kTWAdam7Passes[passOfReport[r]];
      const BYTE* line = &final.picture[expected[r].first * lineBytes];
      for (int x = 0; x < final.width; ++x) {
        // Rounds x down to the left edge of its block: with blocks 4 wide, x = 6 takes its colour
        // from pixel 4. Pixel 2 takes pixel 0, which an earlier pass has already put on that line.
        int source = x / p.blockWidth * p.blockWidth;
        ASSERT_EQ(0, std::memcmp(&recorder.rows[r][x * bytes], line + source * bytes, bytes))
            << "report " << r << " pixel " << x;
      }
    }
  }
}

TEST(PngDecoder, InterlacedAndPlainTwinsGiveTheSamePicture) {
  for (const char* kind : {"grey-1", "grey-16-trns", "rgb-16", "palette-2-trns", "rgba-16"}) {
    SCOPED_TRACE(kind);
    DecoderRun plain =
        RunDecoder(MakeFactory<CTWPNG>(), ReadBytes(Fixture(kind + std::string(".png"))), {0});
    DecoderRun interlaced =
        RunDecoder(MakeFactory<CTWPNG>(), ReadBytes(Fixture(kind + std::string("-i.png"))), {0});
    // Just the header and the final picture are compared, since the row reports of the twins
    // differ by design: an interlaced line may be reported several times.
    EXPECT_EQ(interlaced.lines[0], plain.lines[0]);
    EXPECT_EQ(interlaced.picture, plain.picture);
  }
}

// PNG chunks for files built in the tests.
std::vector<BYTE> Be32(DWORD v) {
  // Most significant byte first, as PNG stores its integers: 13 becomes 0, 0, 0, 13.
  return {static_cast<BYTE>(v >> 24), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8),
          static_cast<BYTE>(v)};
}

// The length field counts the data alone, while the checksum covers kind and data but not the
// length. A chunk without data therefore takes 4 + 4 + 4 = 12 bytes, a figure the truncating cases
// below build on.
std::vector<BYTE> Chunk(const std::string& kind, const std::vector<BYTE>& data) {
  std::vector<BYTE> typed(kind.begin(), kind.end());
  typed.insert(typed.end(), data.begin(), data.end());
  std::vector<BYTE> out = Be32(static_cast<DWORD>(data.size()));
  out.insert(out.end(), typed.begin(), typed.end());
  for (BYTE b : Be32(crc32(0L, typed.data(), static_cast<uInt>(typed.size())))) out.push_back(b);
  return out;
}

// An 8-bit grey image of the given size whose IDAT holds `rows` (filter byte included).
std::vector<BYTE> GreyPng(DWORD width, DWORD height, const std::vector<BYTE>& rows) {
  std::vector<BYTE> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<BYTE> ihdr = Be32(width);
  for (BYTE b : Be32(height)) ihdr.push_back(b);
  // Bit depth 8, colour type 0 (grey), then compression, filter and interlace method 0. With the
  // two sizes this makes the 13 bytes of an IHDR.
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
  // compressBound gives room for the worst case; compress then writes the true length into size,
  // and the buffer is cut to it so that no slack gets into the IDAT chunk.
  std::vector<BYTE> z(compressBound(static_cast<uLong>(rows.size())));
  uLongf size = static_cast<uLongf>(z.size());
  compress(z.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
  z.resize(size);
  for (const auto& chunk : {Chunk("IHDR", ihdr), Chunk("IDAT", z), Chunk("IEND", {})}) {
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

struct HostileCase {
  const char* name;
  std::function<std::vector<BYTE>()> make;
  // 1 for a complete picture, 2 for a refusal, 3 when the data ran out while the decoder still
  // wanted more.
  int lastStatus;
  int rows;  // rows reported before the end or the refusal
  bool header;
};

// Two rows of three pixels, each led by filter type 0, which leaves the bytes as they are.
const std::vector<BYTE> kTwoRows = {0, 1, 2, 3, 0, 4, 5, 6};

// 16 rows of 64 bytes that deflate can hardly shrink, so that a cut file ends inside the rows.
std::vector<BYTE> NoisyRows() {
  std::vector<BYTE> rows;
  // The fixed seed gives the same bytes in each run, which the exact row counts of the cut and
  // broken files depend on. Bits 16 to 23 are taken because the low bits of such a generator
  // repeat after a short period.
  unsigned state = 12345;
  for (int y = 0; y < 16; ++y) {
    rows.push_back(0);
    for (int x = 0; x < 64; ++x) {
      state = state * 1103515245 + 12345;
      rows.push_back(static_cast<BYTE>(state >> 16));
    }
  }
  return rows;
}

const HostileCase kHostile[] = {
    {"the plain file", [] { return GreyPng(3, 2, kTwoRows); }, 1, 2, true},
    {"not a signature",
     [] {
       std::vector<BYTE> file = GreyPng(3, 2, kTwoRows);
       file[1] = 'Q';
       return file;
     },
     2, 0, false},
    {"header checksum wrong",
     [] {
       std::vector<BYTE> file = GreyPng(3, 2, kTwoRows);
       // Byte 20 is the top byte of the height, after 8 bytes of signature, 8 of chunk head and 4
       // of width. The height becomes 16777218, past the size limit too, yet the reason expected
       // further down is the checksum, so that has to be judged first.
       file[20] ^= 1;
       return file;
     },
     2, 0, false},
    {"width 0", [] { return GreyPng(0, 2, kTwoRows); }, 2, 0, false},
    {"width past the limit", [] { return GreyPng(kTWMaxImageDimension + 1, 1, kTwoRows); }, 2, 0,
     false},
    {"an unknown filter type",
     [] {
       // PNG defines filter types 0 to 4. The 9 leads the second row, so the first is reported
       // before the refusal.
       return GreyPng(3, 2, {0, 1, 2, 3, 9, 4, 5, 6});
     },
     2, 1, true},
    {"ends in the image data",
     [] {
       std::vector<BYTE> file = GreyPng(64, 16, NoisyRows());
       // Signature, IHDR chunk and the head of the IDAT chunk use up 41 bytes of the half that is
       // kept, which is why 7 of the 16 rows come out and not 8.
       file.resize(file.size() / 2);
       return file;
     },
     3, 7, true},
    {"ends in the compressed data's checksum",
     [] {
       std::vector<BYTE> file = GreyPng(3, 2, kTwoRows);
       // Takes away the IEND chunk (12 bytes), the IDAT checksum (4) and the four checksum bytes
       // that close the zlib stream. Both rows can still be unpacked, but the picture does not
       // count as complete.
       file.resize(file.size() - 20);
       return file;
     },
     3, 2, true},
    {"ends before the IEND chunk",
     [] {
       std::vector<BYTE> file = GreyPng(3, 2, kTwoRows);
       // Exactly the empty IEND chunk. Having all the rows is not enough for status 1.
       file.resize(file.size() - 12);
       return file;
     },
     3, 2, true},
    {"compressed data ending before the last row",
     [] {
       // The header promises two rows and the zlib stream closes properly after one, so this is a
       // refusal and not a wait for more data.
       return GreyPng(3, 2, {0, 1, 2, 3});
     },
     2, 1, true},
    {"compressed data broken after some rows",
     [] {
       std::vector<BYTE> file = GreyPng(64, 16, NoisyRows());
       // The mask is not zero, so each of the 40 bytes really changes. The chunk checksum no
       // longer fits either, but the reason expected below is corrupt data, met before the end of
       // the chunk.
       for (size_t i = file.size() / 2; i < file.size() / 2 + 40; ++i) file[i] ^= 0xA5;
       return file;
     },
     2, 8, true},
    // The rows come out as the chunk's data arrives, before its checksum can be checked.
    {"image data checksum wrong",
     [] {
       std::vector<BYTE> file = GreyPng(3, 2, kTwoRows);
       // Sixteen bytes from the end lies the first byte of the IDAT checksum, in front of the 12
       // bytes of IEND.
       file[file.size() - 16] ^= 0x55;
       return file;
     },
     2, 2, true},
};

// GoogleTest finds this by argument type and prints the case's name in messages in place of the
// object's raw bytes.
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class PngFiles : public testing::TestWithParam<HostileCase> {};

TEST_P(PngFiles, EndOrAreRefusedCleanly) {
  const HostileCase& c = GetParam();
  DecoderRun run = ExpectSameForEveryFeed(MakeFactory<CTWPNG>(), c.make());
  EXPECT_EQ(run.outcome.lastStatus, c.lastStatus);
  EXPECT_EQ(run.outcome.endStatus, 3);
  int rows = 0;
  // rfind with position 0 looks at the start of the line alone, and the comparison adds 1 or 0 to
  // the count.
  for (const std::string& line : run.lines) rows += line.rfind("rows ", 0) == 0;
  EXPECT_EQ(rows, c.rows);
  EXPECT_EQ(!run.lines.empty() && run.lines[0].rfind("header", 0) == 0, c.header);
  EXPECT_EQ(run.outcome.bComplete, c.lastStatus == 1);
}

INSTANTIATE_TEST_SUITE_P(Built, PngFiles, testing::ValuesIn(kHostile), CaseNameByField());

TEST(PngDecoder, RefusalsNameTheirReason) {
  const struct {
    const char* hostileCase;
    const char* reason;  // null: none named
  } kNamed[] = {
      {"not a signature", "not a PNG file"},
      {"header checksum wrong", "PNG chunk checksum mismatch"},
      {"image data checksum wrong", "PNG chunk checksum mismatch"},
      {"width past the limit", "PNG image wider or taller than 1048576 pixels is not supported"},
      {"compressed data ending before the last row", "PNG image data ends before the last row"},
      {"compressed data broken after some rows", "corrupt PNG image data"},
      {"an unknown filter type", "corrupt PNG image data"},
      {"ends in the image data", nullptr},
  };
  for (const auto& named : kNamed) {
    SCOPED_TRACE(named.hostileCase);
    const HostileCase* c = nullptr;
    for (const HostileCase& hostile : kHostile) {
      // Looking cases up by name keeps this table independent of the order of kHostile; a name
      // that matches nothing stops at the assertion below.
      if (std::string(hostile.name) == named.hostileCase) c = &hostile;
    }
    ASSERT_NE(c, nullptr);
    std::vector<BYTE> file = c->make();
    CTraceRecorder recorder;
    CTWPNG decoder(&recorder, 0);
    DriveDecoder(decoder, recorder, file.data(), file.size(), [] { return size_t{5}; });
    ExpectFailureReason(decoder, named.reason);
  }
}

TEST(PngDecoder, CompletesOnceAndStartsAfreshWhenBegunAgain) {
  std::vector<BYTE> file = ReadBytes(Fixture("palette-4-trns-i.png"));
  CTraceRecorder recorder;
  CTWPNG decoder(&recorder, 0);
  // Without BeginDecompress even a good signature is refused, and the same object must still work
  // normally afterwards.
  EXPECT_EQ(decoder.Decompress(file.data(), 8), 2) << "not begun";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The recorder keeps its lines over both rounds, so growth past this count shows that the
    // "done" found below belongs to the current round.
    size_t before = recorder.Lines().size();
    ASSERT_EQ(decoder.BeginDecompress(), 3);
    // The interlaced file of the first round ends on a lower line, so this catches a row position
    // carried over into the second.
    EXPECT_EQ(decoder.m_firstRow, 0);
    EXPECT_EQ(decoder.Decompress(file.data(), static_cast<LONG>(file.size())), 1);
    // Data after completion is answered with 1 again and must not add anything to the trace after
    // "done".
    EXPECT_EQ(decoder.Decompress(file.data(), 8), 1);
    ASSERT_GT(recorder.Lines().size(), before);
    EXPECT_EQ(recorder.Lines().back(), "done");
    CRect rect;
    decoder.GetUpdateRect(rect);
    EXPECT_EQ(rect.right, 13);
    EXPECT_EQ(decoder.EndDecompress(), 3);
    // Rows and palette are gone once decoding has ended, so a consumer has to copy what it needs
    // during the callbacks.
    EXPECT_EQ(decoder.GetRows(), nullptr);
    EXPECT_EQ(decoder.GetPalette(), nullptr);
  }
}

}  // namespace
