/*
 * Feeds TIFF files to CTWTIFF and checks the callbacks, pixels and status codes that come back.
 * The input is either a fixture on disk or a small file that BuildTiff writes from a list of
 * directory entries; Grey supplies a plain list, which With, Without and PatchField turn into odd
 * or damaged variants. Many tests go through ExpectSameForEveryTiffFeed, so the result must not
 * depend on how the bytes were split. Decompress stores blocks and EndDecompress decodes them, so
 * the verdict on a bad file comes at the end. Tests that look into the chunk store or the failure
 * reason hold the decoder themselves.
 */
#include "lumora/decoders/tiff_decoder.h"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/lumora/decoders/decoded_pixels.h"
#include "tests/support/case_names.h"
#include "tests/support/decoder_harness.h"
#include "tests/support/event_recorder.h"
#include "tests/support/printers.h"
#include "tests/support/test_files.h"

namespace {

std::string Fixture(const std::string& name) { return SourcePath("tests/data/tiff/" + name); }

// Being constexpr, this int may stand in braces where a size_t is wanted, as in kChunkFeeds and
// size_t{kChunk}; a plain int variable there would be a narrowing error.
constexpr int kChunk = CTiffChunkList::kChunkSize;

// Blocks around the chunk size: straddling its boundaries, exactly one, and larger than one.
const std::vector<std::vector<size_t>> kChunkFeeds = {
    {kChunk}, {kChunk - 1, 2}, {kChunk + 1}, {25000}, {9999, kChunk, 3, 17000}};

// The file in every way the harness feeds, and in blocks about the chunk size, all alike.
DecoderRun ExpectSameForEveryTiffFeed(const std::vector<BYTE>& file) {
  // The run returned here is the reference for the chunk-sized feeds below, and it is what the
  // caller goes on to check.
  DecoderRun whole = ExpectSameForEveryFeed(MakeFactory<CTWTIFF>(), file, 2);
  for (const auto& feed : kChunkFeeds) {
    SCOPED_TRACE("blocks of " + std::to_string(feed[0]) + " ...");
    DecoderRun run = RunDecoder(MakeFactory<CTWTIFF>(), file, feed);
    EXPECT_EQ(run.lines, whole.lines);
    EXPECT_EQ(run.picture, whole.picture);
  }
  return whole;
}

TEST(TiffDecoder, MatchesImageMagickOnEveryFixture) {
  std::vector<ReferenceEntry> references = ReadReferences(Fixture("expected.txt"));
  // Without this a missing or nearly empty list would let the loop below run over nothing and
  // pass.
  ASSERT_GT(references.size(), 20u) << "run tests/data/tiff/make-fixtures.sh";
  for (const ReferenceEntry& ref : references) {
    SCOPED_TRACE(ref.name);
    DecoderRun run = ExpectSameForEveryTiffFeed(ReadBytes(Fixture(ref.name)));
    EXPECT_EQ(run.outcome.lastStatus, 3);
    ASSERT_EQ(run.outcome.endStatus, 3);
    ASSERT_EQ(run.width, ref.width);
    ASSERT_EQ(run.height, ref.height);
    EXPECT_EQ(Crc32(DecodedRgb(run)), ref.crc);
    // Top row first, each line once, then the completion.
    ASSERT_EQ(run.lines.size(), static_cast<size_t>(ref.height) + 3);
    EXPECT_EQ(run.lines[1].rfind("rows first=0 ", 0), 0u);
    EXPECT_EQ(run.lines[ref.height].rfind("rows first=" + std::to_string(ref.height - 1), 0), 0u);
    EXPECT_EQ(run.lines[ref.height + 1], "done");
  }
}

TEST(TiffDecoder, ReportsEveryKindAsIndexBytesOrTrueColour) {
  // Builds the expected palette: the number of entries less one, which lets 256 entries fit a
  // byte, then three equal bytes an entry.
  auto ramp = [](int entries, bool whiteIsZero) {
    std::vector<BYTE> table = {static_cast<BYTE>(entries - 1)};
    for (int i = 0; i < entries; ++i) {
      // The division is exact for the sizes used here: 16 entries step by 17 (0, 17, ... 255), 2
      // entries give 0 and 255, and 256 entries give the index itself.
      int level = i * 255 / (entries - 1);
      table.insert(table.end(), 3, static_cast<BYTE>(whiteIsZero ? 255 - level : level));
    }
    return table;
  };
  const struct {
    const char* name;
    // Rows of 1 and 4 bits are expected as 8-bit indices, so their stride is that of 8-bit rows
    // and just the entry count tells them apart. The stride of 9 shows that rows are not padded to
    // a multiple of four bytes.
    int bitsPerPixel, stride, entries;
    std::vector<BYTE> table;  // empty: not checked
  } kCases[] = {
      {"grey8-p1-le-128.tif", 8, 36, 256, ramp(256, false)},
      {"grey8-p0-be-128.tif", 8, 36, 256, ramp(256, true)},
      {"grey4-le-128.tif", 8, 36, 16, ramp(16, false)},
      {"grey1-be-128.tif", 8, 36, 2, {1, 0, 0, 0, 255, 255, 255}},
      {"pal8-le-1strip.tif", 8, 36, 256, {}},
      {"pal4-be-128.tif", 8, 36, 16, {}},
      {"rgb-le-128.tif", 24, 108, 0, {}},
      {"rgb-w3.tif", 24, 9, 0, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DecoderRun run = RunDecoder(MakeFactory<CTWTIFF>(), ReadBytes(Fixture(c.name)), {0});
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines[0],
              HeaderLine(run.width, run.height, c.bitsPerPixel, c.stride, -1, c.entries));
    if (!c.table.empty()) {
      EXPECT_EQ(run.palette, c.table);
    }
  }
}

// Read through libtiff, the compressed twins give the same reports as the uncompressed files.
TEST(TiffDecoder, CompressedFilesGiveTheReportsOfTheirUncompressedTwins) {
  // The compressed, tiled and planar twins have to arrive as the same sequence of reports, so
  // whatever order the samples are stored in must be turned back into rows before anything is
  // announced.
  const struct {
    const char* compressed;
    const char* plain;
  } kTwins[] = {{"lzw.tif", "rgb-le-1strip.tif"},
                {"packbits.tif", "grey8-p1-le-1strip.tif"},
                {"zip-predictor-rgb.tif", "rgb-le-1strip.tif"},
                {"lzw-pal4.tif", "pal4-le-1strip.tif"},
                {"zip-grey1.tif", "grey1-le-1strip.tif"},
                {"tiles-rgb.tif", "rgb-le-1strip.tif"},
                {"tiles-pal4.tif", "pal4-le-1strip.tif"},
                {"tiles-grey1.tif", "grey1-le-1strip.tif"},
                {"tiles-grey8-p0.tif", "grey8-p0-le-1strip.tif"},
                {"planar-rgb.tif", "rgb-le-1strip.tif"},
                {"planar-tiles-rgb.tif", "rgb-le-1strip.tif"},
                {"rgba-opaque.tif", "rgb-le-1strip.tif"}};
  for (const auto& twin : kTwins) {
    SCOPED_TRACE(twin.compressed);
    DecoderRun plain = RunDecoder(MakeFactory<CTWTIFF>(), ReadBytes(Fixture(twin.plain)), {0});
    DecoderRun run = ExpectSameForEveryTiffFeed(ReadBytes(Fixture(twin.compressed)));
    EXPECT_EQ(run.lines, plain.lines);
    EXPECT_EQ(run.palette, plain.palette);
  }
}

// A file cut inside its strips shows the rows it holds and ends without completion.
TEST(TiffDecoder, AFileCutShortEndsIncompleteWithTheRowsItHolds) {
  DecoderRun run = ExpectSameForEveryTiffFeed(ReadBytes(Fixture("cut-lzw.tif")));
  DecoderRun whole = RunDecoder(MakeFactory<CTWTIFF>(), ReadBytes(Fixture("lzw.tif")), {0});
  // The status is 3 as for a whole file; bComplete is what tells the two apart.
  EXPECT_EQ(run.outcome.endStatus, 3);
  EXPECT_FALSE(run.outcome.bComplete);
  ASSERT_GT(run.lines.size(), 10u);
  EXPECT_LT(run.lines.size(), whole.lines.size());
  EXPECT_EQ(run.lines.back(), "end result=3");
  // The last line is left out because it is the end line, which the whole run has further on. This
  // form of std::equal takes no end for the second range, so it relies on the whole run being the
  // longer one, as compared above.
  EXPECT_TRUE(std::equal(run.lines.begin(), run.lines.end() - 1, whole.lines.begin()));
}

TEST(TiffDecoder, StoresBlocksInChunksAndCallsBackOnlyInEndDecompress) {
  std::vector<BYTE> file = ReadBytes(Fixture("rgb-be-128.tif"));
  // The four blocks listed below take 2 * kChunk + 106 bytes, so a file of more than three chunks
  // leaves data for the closing Decompress call and gives several full chunks to inspect.
  ASSERT_GT(file.size(), 3u * kChunk);
  CEventRecorder recorder;
  CTWTIFF decoder(&recorder, 0);
  EXPECT_EQ(decoder.GetFormatFactor(), 50);
  EXPECT_EQ(decoder.GetBitsPerPixel(), 1);
  // The second round starts on a decoder that still holds the first round's joined copy and its 36
  // x 300 update rectangle. BeginDecompress must drop both, or the empty rectangle and the stored
  // bytes checked below would not match.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    recorder.Clear();
    ASSERT_EQ(decoder.BeginDecompress(), 3);
    CRect rect;
    size_t offset = 0;
    // The 100 bytes leave the first chunk part filled, so the next block straddles a boundary and
    // puts 100 bytes into the second chunk. The block of kChunk + 5 then fills that one and puts
    // 105 bytes into the third, and the single byte makes it 106.
    for (size_t block : {size_t{100}, size_t{kChunk}, size_t{kChunk + 5}, size_t{1}}) {
      EXPECT_EQ(decoder.Decompress(&file[offset], static_cast<LONG>(block)), 3);
      offset += block;
    }
    EXPECT_EQ(decoder.Decompress(&file[offset], static_cast<LONG>(file.size() - offset)), 3);
    EXPECT_TRUE(recorder.events.empty());
    decoder.GetUpdateRect(rect);
    EXPECT_EQ(rect, CRect(0, 0, 0, 0));
    // Byte for byte, full chunks but the last, the blocks back to back.
    std::vector<BYTE> stored;
    // Taken after the last Decompress, since the store may move while it grows. It is compared
    // again after EndDecompress to show that the join did not move the data.
    const BYTE* first = decoder.m_chunks.m_pChunks->pData;
    size_t index = 0;
    for (TiffChunk* chunk = decoder.m_chunks.m_pChunks; chunk; chunk = chunk->pNext, ++index) {
      if (chunk->pNext) {
        EXPECT_EQ(chunk->used, static_cast<size_t>(kChunk));
      }
      // Chunks must lie back to back in memory, because this is what lets EndDecompress treat them
      // as one run of bytes without copying.
      EXPECT_EQ(chunk->pData, first + index * kChunk);
      stored.insert(stored.end(), chunk->pData, chunk->pData + chunk->used);
    }
    EXPECT_EQ(stored, file);
    EXPECT_EQ(decoder.EndDecompress(), 3);
    // One header, 300 rows and one completion. This recorder holds callbacks alone, so there is no
    // end line here as there is in the lines of a DecoderRun.
    ASSERT_EQ(recorder.events.size(), 302u);
    EXPECT_EQ(recorder.events[0], "header");
    EXPECT_EQ(recorder.events[300], "row 299");
    EXPECT_EQ(recorder.events[301], "done");
    // Once EndDecompress has returned there are no rows to fetch, so a consumer has to read them
    // inside the callback; the update rectangle, in contrast, stays at the full picture.
    EXPECT_EQ(decoder.GetRows(), nullptr);
    EXPECT_EQ(decoder.GetPalette(), nullptr);
    decoder.GetUpdateRect(rect);
    EXPECT_EQ(rect, CRect(0, 0, 36, 300));
    // The joined copy stays, made of the blocks where they were; a second end decodes nothing
    // again.
    ASSERT_NE(decoder.m_chunks.m_pChunks, nullptr);
    EXPECT_EQ(decoder.m_chunks.m_pChunks->used, file.size());
    EXPECT_EQ(decoder.m_chunks.m_pChunks->pNext, nullptr);
    EXPECT_EQ(decoder.m_chunks.Data(), first);
    EXPECT_EQ(decoder.EndDecompress(), 3);
    EXPECT_EQ(recorder.events.size(), 302u);
  }
}

// Small files written entry by entry, in either byte order.
struct Entry {
  // The count is written as given and is not derived from the values, so a test can make the two
  // disagree. Types follow the TIFF standard: 1 is BYTE, 3 SHORT and 4 LONG.
  WORD tag, type;
  DWORD count;
  std::vector<DWORD> values;  // SHORT or LONG values; more than fit the field go after the pixels
};

// BuildTiff writes 8 in its place, since the pixels directly follow the 8-byte header. An entry
// therefore cannot carry 0xFFFFFFFE as a real value, while 0xFFFFFFFF remains free for cases such
// as an unlimited strip height.
enum : DWORD { kAtPixels = 0xFFFFFFFE };  // a value that stands for the pixels' offset

// Lays the file out as header, pixels from offset 8, values too long for their entries, directory.
// With Grey's seven entries and 12 pixels the directory starts at 20 and takes 2 + 7 * 12 + 4
// bytes, so the file has 110; several cases below depend on these numbers. Entries are written in
// the order given, without sorting or checking.
std::vector<BYTE> BuildTiff(bool big, const std::vector<Entry>& entries,
                            const std::vector<BYTE>& pixels) {
  std::vector<BYTE> d =
      big ? std::vector<BYTE>{'M', 'M', 0, 42} : std::vector<BYTE>{'I', 'I', 42, 0};
  // Appends the low `size` bytes of v in the file's byte order: 0x1234 in two bytes becomes 12 34
  // when big and 34 12 when little.
  auto put = [&](std::vector<BYTE>& out, DWORD v, int size) {
    for (int i = 0; i < size; ++i) {
      int shift = big ? 8 * (size - 1 - i) : 8 * i;
      out.push_back(static_cast<BYTE>(v >> shift));
    }
  };
  std::vector<BYTE> tail;
  // Leaves bytes 4 to 7 as zeros until the directory's offset is known.
  d.resize(8);
  d.insert(d.end(), pixels.begin(), pixels.end());
  // TIFF wants value tables and the directory at even offsets. 243 bytes of RGB pixels end at 251
  // and are padded to 252; the tables hold 2- or 4-byte values, so what follows them stays even
  // too.
  if (d.size() % 2) d.push_back(0);
  std::vector<std::vector<BYTE>> fields;
  for (const Entry& e : entries) {
    // Types other than LONG are written as two bytes a value, even BYTE.
    int size = e.type == 4 ? 4 : 2;
    std::vector<BYTE> field;
    // Two SHORT values fit the four-byte field, three do not. Short fields are filled from the
    // left in both byte orders, so a big-endian SHORT 8 reads 00 08 00 00.
    if (e.values.size() * size <= 4) {
      for (DWORD v : e.values) put(field, v == kAtPixels ? 8 : v, size);
      field.resize(4, 0);
    } else {
      // The offset has to be taken before the values are appended, as it is the present end of the
      // file.
      put(field, static_cast<DWORD>(d.size()), 4);
      for (DWORD v : e.values) put(d, v == kAtPixels ? 8 : v, size);
    }
    fields.push_back(field);
  }
  // Taken after the loop above, because that loop may still have appended values to the file.
  DWORD ifd = static_cast<DWORD>(d.size());
  std::vector<BYTE> head;
  // put can just append, so the offset is built apart and then copied over the zeros in the
  // header.
  put(head, ifd, 4);
  std::copy(head.begin(), head.end(), d.begin() + 4);
  put(d, static_cast<DWORD>(entries.size()), 2);
  for (size_t i = 0; i < entries.size(); ++i) {
    put(d, entries[i].tag, 2);
    put(d, entries[i].type, 2);
    put(d, entries[i].count, 4);
    d.insert(d.end(), fields[i].begin(), fields[i].end());
  }
  // A next-directory offset of 0 ends the chain: the file has one image.
  put(d, 0, 4);
  return d;
}

// A file of a hundred chunks, whose store grows and may move several times while it arrives, in
// blocks of a few sizes and in one block; whole again when the same decoder takes it after itself
// and after a small file, on the pages the earlier file left.
TEST(TiffDecoder, AFileOfManyChunksIsStoredAndDecodedWhole) {
  const int kWidth = 1000, kHeight = 1024;
  std::vector<BYTE> pixels(static_cast<size_t>(kWidth) * kHeight);
  // 7 * i alone repeats every 256 bytes, so a chunk misplaced by a multiple of 256 would go
  // unnoticed; the slow term i / 997 breaks that period.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i * 7 + i / 997);
  // Compression and RowsPerStrip are left out, so the TIFF defaults apply: no compression, and the
  // whole image in one strip.
  std::vector<BYTE> file = BuildTiff(false,
                                     {{256, 3, 1, {kWidth}},
                                      {257, 3, 1, {kHeight}},
                                      {258, 3, 1, {8}},
                                      {262, 3, 1, {1}},
                                      {273, 4, 1, {kAtPixels}}},
                                     pixels);
  ASSERT_GT(file.size(), 100u * kChunk);
  DecoderRun whole = RunDecoder(MakeFactory<CTWTIFF>(), file, {0});
  EXPECT_EQ(whole.picture, pixels);
  EXPECT_EQ(whole.outcome.endStatus, 3);
  EXPECT_TRUE(whole.outcome.bComplete);
  for (size_t block : {size_t{2048}, size_t{kChunk}, size_t{3 * kChunk + 11}, size_t{300000}}) {
    SCOPED_TRACE(block);
    DecoderRun run = RunDecoder(MakeFactory<CTWTIFF>(), file, {block});
    EXPECT_EQ(run.lines, whole.lines);
    EXPECT_EQ(run.picture, pixels);
  }
  CEventRecorder recorder;
  CTWTIFF decoder(&recorder, 0);
  std::vector<BYTE> small = ReadBytes(Fixture("rgb-be-128.tif"));
  // The order matters: the same size again, then a small file after a large one, then growth from
  // the small one. Bytes left by the earlier file must neither be counted nor show in the new one.
  for (const std::vector<BYTE>* input : {&file, &file, &small, &file}) {
    SCOPED_TRACE(input->size());
    ASSERT_EQ(decoder.BeginDecompress(), 3);
    EXPECT_EQ(decoder.Decompress(input->data(), static_cast<LONG>(input->size())), 3);
    EXPECT_EQ(decoder.EndDecompress(), 3);
    // Must hold before the comparison below, which reads as many bytes from the store as the input
    // has.
    ASSERT_EQ(decoder.m_chunks.Size(), input->size());
    EXPECT_TRUE(std::equal(input->begin(), input->end(), decoder.m_chunks.Data()));
#if defined(__SANITIZE_ADDRESS__)
    // A read past the joined file is caught, as past a heap block.
    const BYTE* end = decoder.m_chunks.Data() + input->size();
    // The last byte of the file must be readable and the one after it not. For the small file that
    // next byte held data of the large file just before, so the mark has to be set anew for each
    // file, and lifted again when the large one returns.
    EXPECT_FALSE(__asan_address_is_poisoned(end - 1));
    EXPECT_TRUE(__asan_address_is_poisoned(end));
#endif
  }
}

// A 4 x 3 image of 8 bits, black is zero, in one strip.
std::vector<Entry> Grey() {
  // The tags are those of the TIFF standard: 256 width, 257 height, 258 bits per sample, 259
  // compression (1 is none), 262 photometric interpretation, 273 strip offsets, 278 rows per
  // strip. There is no StripByteCounts entry, so the decoder has to manage without stored strip
  // lengths.
  return {{256, 3, 1, {4}}, {257, 3, 1, {3}},         {258, 3, 1, {8}}, {259, 3, 1, {1}},
          {262, 3, 1, {1}}, {273, 4, 1, {kAtPixels}}, {278, 3, 1, {3}}};
}
const std::vector<BYTE> kGreyPixels = {0, 1, 2, 3, 10, 11, 12, 13, 200, 201, 202, 203};

// Replaces the entry with the same tag, or appends it. TIFF wants tags in ascending order; the
// ones appended in these tests (284, 320 and 339) lie above Grey's last, 278, so the order holds.
// A new lower tag would need inserting instead.
std::vector<Entry> With(std::vector<Entry> entries, const Entry& entry) {
  auto same = std::find_if(entries.begin(), entries.end(),
                           [&](const Entry& e) { return e.tag == entry.tag; });
  if (same != entries.end()) {
    *same = entry;
  } else {
    entries.push_back(entry);
  }
  return entries;
}
std::vector<Entry> Without(std::vector<Entry> entries, WORD tag) {
  entries.erase(
      std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.tag == tag; }),
      entries.end());
  return entries;
}

// A ColorMap of `n` colours: red k * 0x1111, green 0xFFFF for entry 0 and 0x8000 for the rest,
// blue 0x00FF (whose high byte is 0).
Entry ColorMap(int n) {
  // TIFF stores the whole red column first, then green, then blue, so 3 * n SHORT values, not n
  // triples. The mask keeps red within 16 bits: entry 16 would be 0x11110 and becomes 0x1110.
  Entry map{320, 3, static_cast<DWORD>(3 * n), {}};
  for (int k = 0; k < n; ++k) map.values.push_back(static_cast<DWORD>(k * 0x1111 & 0xFFFF));
  for (int k = 0; k < n; ++k) map.values.push_back(k == 0 ? 0xFFFF : 0x8000);
  for (int k = 0; k < n; ++k) map.values.push_back(0x00FF);
  return map;
}

TEST(TiffDecoder, ColorMapGivesTheHighBytesInEitherByteOrder) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    // Indices 0 to 3 within the 3-colour map, 4 and 0xFF past it.
    std::vector<BYTE> pixels = {0, 1, 2, 3, 4, 0xFF, 1, 1, 2, 2, 0, 0};
    std::vector<BYTE> file =
        BuildTiff(big, With(With(Grey(), {262, 3, 1, {3}}), ColorMap(3)), pixels);
    DecoderRun run = ExpectSameForEveryTiffFeed(file);
    ASSERT_EQ(run.outcome.endStatus, 3);
    // The first byte is the entry count less one, then come blue, green and red. Entry 1 has red
    // 0x1111, green 0x8000 and blue 0x00FF, hence 0, 128, 0x11; a decoder taking the low bytes
    // would give 255 for blue.
    EXPECT_EQ(run.palette, (std::vector<BYTE>{2, 0, 255, 0, 0, 128, 0x11, 0, 128, 0x22}));
    // Indices past the table come out as entry 0, so no consumer reads past it.
    EXPECT_EQ(run.picture, (std::vector<BYTE>{0, 1, 2, 0, 0, 0, 1, 1, 2, 2, 0, 0}));
  }
}

TEST(TiffDecoder, OneAndFourBitRowsExpandToOneIndexAPixel) {
  // 4 x 3 at 1 bit: each row one byte, first pixel in the high bit; 4 bits: two bytes a row.
  const struct {
    int bits;
    // In 0x5F the pixels are the high four bits, 0 1 0 1; the low four are padding and are set on
    // purpose, to show that they are ignored. At 4 bits the first row 0x01 0x2F gives 0, 1, 2, 15,
    // the high half first.
    std::vector<BYTE> stored, indices;
  } kCases[] = {
      {1, {0xA0, 0x5F, 0xFF}, {1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1}},
      {4, {0x01, 0x2F, 0xE3, 0x45, 0x00, 0xF0}, {0, 1, 2, 15, 14, 3, 4, 5, 0, 0, 15, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bits);
    DecoderRun run = ExpectSameForEveryTiffFeed(
        BuildTiff(true, With(Grey(), {258, 3, 1, {static_cast<DWORD>(c.bits)}}), c.stored));
    ASSERT_EQ(run.outcome.endStatus, 3);
    EXPECT_EQ(run.bitsPerPixel, 8);
    EXPECT_EQ(run.picture, c.indices);
  }
}

// Sets the value field of a little-endian file's entry.
void PatchField(std::vector<BYTE>& file, WORD tag, DWORD value) {
  // The last byte is widened before its shift, since shifting it into the sign bit of an int would
  // go wrong for offsets from 2 GB up.
  size_t ifd = file[4] | file[5] << 8 | file[6] << 16 | static_cast<size_t>(file[7]) << 24;
  int count = file[ifd] | file[ifd + 1] << 8;
  for (int i = 0; i < count; ++i) {
    // Entries are 12 bytes each after the two-byte count, with the value field at byte 8. For
    // values kept outside the entry this field is their offset, so patching it moves where the
    // decoder looks while the count stays. A tag that is not found changes nothing.
    BYTE* entry = &file[ifd + 2 + 12 * i];
    if ((entry[0] | entry[1] << 8) != tag) continue;
    for (int b = 0; b < 4; ++b) entry[8 + b] = static_cast<BYTE>(value >> (8 * b));
  }
}

// What a file gives: refused before any callback; decoded whole; a header and then status 2
// (corrupt data); cut short (something the file refers to lies past the end of the data): the
// whole rows there are, no completion, 3.
enum Outcome { kRefused, kDecoded, kCorrupt, kCutShort };

// Despite the name, the table also holds files that decode. `make` is called in the test body, so
// the files are built there and not during static initialisation.
struct RefusedCase {
  const char* name;
  std::function<std::vector<BYTE>()> make;
  Outcome outcome;
  int rows = 0;  // when cut short
};

// The pixels are the same 12 bytes whatever the entries claim, so a case that asks for more reads
// on into the directory behind them.
std::vector<BYTE> GreyFile(const std::vector<Entry>& entries, bool big = false) {
  return BuildTiff(big, entries, kGreyPixels);
}

const RefusedCase kFiles[] = {
    {"the plain grey file", [] { return GreyFile(Grey()); }, kDecoded},
    {"rows per strip past the height",
     [] {
       // The largest LONG: a strip count rounded up in 32 bits as (3 + 0xFFFFFFFF - 1) /
       // 0xFFFFFFFF would wrap to 1 / 0xFFFFFFFF and find no strips.
       return GreyFile(With(Grey(), {278, 4, 1, {0xFFFFFFFF}}));
     },
     kDecoded},
    {"two strips of SHORT offsets inside the entry",
     [] {
       // The first strip holds two rows, bytes 8 to 15, and the second the remaining row from 16.
       return GreyFile(With(With(Grey(), {273, 3, 2, {8, 16}}), {278, 3, 1, {2}}));
     },
     kDecoded},
    {"bits per sample 8, 8, 8 without ColorMap",
     [] {
       std::vector<BYTE> rgb(36, 7);
       return BuildTiff(true, With(With(Grey(), {258, 3, 3, {8, 8, 8}}), {262, 3, 1, {2}}), rgb);
     },
     kDecoded},
    {"grey with a ColorMap", [] { return GreyFile(With(Grey(), ColorMap(256))); }, kDecoded},
    {"palette without a ColorMap",
     [] {
       return GreyFile(With(Grey(), {262, 3, 1, {3}}));
     },
     kDecoded},
    {"true colour with a ColorMap",
     [] {
       return BuildTiff(
           false, With(With(With(Grey(), {258, 3, 3, {8, 8, 8}}), {262, 3, 1, {2}}), ColorMap(4)),
           std::vector<BYTE>(36));
     },
     kRefused},
    {"YCbCr",
     [] {
       return BuildTiff(false, With(With(Grey(), {258, 3, 3, {8, 8, 8}}), {262, 3, 1, {6}}),
                        std::vector<BYTE>(36));
     },
     kRefused},
    {"no PhotometricInterpretation", [] { return GreyFile(Without(Grey(), 262)); }, kRefused},
    {"no StripOffsets", [] { return GreyFile(Without(Grey(), 273)); }, kRefused},
    {"no ImageWidth", [] { return GreyFile(Without(Grey(), 256)); }, kRefused},
    {"StripOffsets of BYTE type",
     [] {
       // BuildTiff writes the value as the two bytes 08 00; in this little-endian file the first
       // of them is the BYTE the entry stands for.
       return GreyFile(With(Grey(), {273, 1, 1, {8}}));
     },
     kDecoded},
    {"ColorMap of 771 values",
     [] {
       return GreyFile(With(With(Grey(), {262, 3, 1, {3}}), ColorMap(257)));
     },
     kDecoded},
    {"ColorMap not in threes",
     [] {
       Entry map = ColorMap(4);
       // Twelve values are still written; the count alone is wrong.
       map.count = 11;
       return GreyFile(With(With(Grey(), {262, 3, 1, {3}}), map));
     },
     kDecoded},
    {"2 bits",
     [] {
       return GreyFile(With(Grey(), {258, 3, 1, {2}}));
     },
     kDecoded},
    {"16-bit grey",
     [] {
       // Three rows of 8 bytes from offset 8 end at 32, past the 12 pixels but within the 110-byte
       // file, so nothing counts as missing.
       return GreyFile(With(Grey(), {258, 3, 1, {16}}));
     },
     kDecoded},
    {"RGBA of 32 bits",
     [] {
       return BuildTiff(false, With(With(Grey(), {258, 3, 4, {8, 8, 8, 8}}), {262, 3, 1, {2}}),
                        std::vector<BYTE>(48));
     },
     kRefused},
    {"planes apart",
     [] {
       // With one sample a pixel there is a single plane, so separate planes are laid out just as
       // interleaved ones.
       return GreyFile(With(Grey(), {284, 3, 1, {2}}));
     },
     kDecoded},
    {"LZW",
     [] {
       // The plain pixels are no valid LZW stream, which shows after the header has already been
       // announced; hence corrupt and not refused.
       return GreyFile(With(Grey(), {259, 3, 1, {5}}));
     },
     kCorrupt},
    {"width 0",
     [] {
       return GreyFile(With(Grey(), {256, 3, 1, {0}}));
     },
     kRefused},
    {"height 0",
     [] {
       return GreyFile(With(Grey(), {257, 3, 1, {0}}));
     },
     kRefused},
    {"enormous width",
     [] {
       return GreyFile(With(Grey(), {256, 4, 1, {0xFFFFFFFF}}));
     },
     kRefused},
    {"rows per strip 0",
     [] {
       return GreyFile(With(Grey(), {278, 3, 1, {0}}));
     },
     kRefused},
    {"too few strips for the rows",
     [] {
       // Three rows at one row a strip need three offsets and there are two. The directory
       // contradicts itself, which more data could not mend, so this is not a file cut short.
       return GreyFile(With(With(Grey(), {273, 3, 2, {8, 16}}), {278, 3, 1, {1}}));
     },
     kRefused},
    {"strip offset past the end",
     [] {
       return GreyFile(With(Grey(), {273, 4, 1, {100000}}));
     },
     kCutShort, 0},
    {"strip reaching past the end",
     [] {
       std::vector<BYTE> file = GreyFile(Grey());
       // The strip now starts 11 bytes before the end: two whole rows of 4 bytes and 3 bytes of
       // the third, which is not announced.
       PatchField(file, 273, static_cast<DWORD>(file.size() - 11));
       return file;
     },
     kCutShort, 2},
    {"three strips from a table of LONG offsets",
     [] {
       return GreyFile(With(With(Grey(), {273, 4, 3, {8, 12, 16}}), {278, 3, 1, {1}}));
     },
     kDecoded},
    {"strip table past the end",
     [] {
       std::vector<BYTE> file =
           GreyFile(With(With(Grey(), {273, 4, 3, {8, 12, 16}}), {278, 3, 1, {1}}));
       // The table needs 12 bytes and finds 8. Two of its offsets could still be read, yet no row
       // is expected.
       PatchField(file, 273, static_cast<DWORD>(file.size() - 8));
       return file;
     },
     kCutShort, 0},
    {"BitsPerSample values past the end",
     [] {
       std::vector<BYTE> file = GreyFile(With(Grey(), {258, 3, 3, {8, 8, 8}}));
       PatchField(file, 258, 0xFFFFFFF0);
       return file;
     },
     kCutShort, 0},
    {"ColorMap past the end",
     [] {
       std::vector<BYTE> file = GreyFile(With(With(Grey(), {262, 3, 1, {3}}), ColorMap(4)));
       // The map of 12 SHORT values takes 24 bytes, four more than are left from here.
       PatchField(file, 320, static_cast<DWORD>(file.size() - 20));
       return file;
     },
     kCutShort, 0},
    {"not a byte order",
     [] {
       std::vector<BYTE> file = GreyFile(Grey());
       file[0] = 'X';
       return file;
     },
     kRefused},
    {"directory past the end",
     [] {
       std::vector<BYTE> file = GreyFile(Grey());
       // Moves the directory from offset 20 to 240 in a file of 110 bytes.
       file[4] = 0xF0;
       return file;
     },
     kCutShort, 0},
    {"entries past the end",
     [] {
       std::vector<BYTE> file = GreyFile(Grey());
       // Takes away the final next-directory offset and the last six bytes of entry 278, which
       // loses its value.
       file.resize(file.size() - 10);
       return file;
     },
     kCutShort, 0},
    {"seven bytes", [] { return std::vector<BYTE>{'I', 'I', 42, 0, 8, 0, 0}; }, kCutShort, 0},
    {"one byte", [] { return std::vector<BYTE>{'I'}; }, kCutShort, 0},
    {"two bytes, no byte order",
     [] {
       return std::vector<BYTE>{'I', 'M'};
     },
     kRefused},
    {"the last of three strips past the end",
     [] {
       return GreyFile(With(With(Grey(), {273, 4, 3, {8, 12, 100000}}), {278, 3, 1, {1}}));
     },
     kCutShort, 2},
    {"values past the end before an entry naming LZW",
     [] {
       // The unreachable values alone give a cut-short file, as in the case further up. Together
       // with the later compression entry the file is refused, so the first missing value must not
       // settle the outcome by itself.
       std::vector<BYTE> file =
           GreyFile(With(With(Grey(), {258, 3, 3, {8, 8, 8}}), {259, 3, 1, {5}}));
       PatchField(file, 258, 0xFFFFFFF0);
       return file;
     },
     kRefused},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of the struct's bytes.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class TiffFiles : public testing::TestWithParam<RefusedCase> {};

// Files the own reading refuses go on to libtiff, which reads some of them after all; what neither
// can read is refused before any callback.
TEST_P(TiffFiles, AreDecodedOrRefusedBeforeAnyCallback) {
  const RefusedCase& c = GetParam();
  DecoderRun run = ExpectSameForEveryTiffFeed(c.make());
  // Holds for refused files as well: Decompress just stores the data, and the refusal comes from
  // EndDecompress.
  EXPECT_EQ(run.outcome.lastStatus, 3);
  EXPECT_EQ(run.outcome.endStatus, c.outcome == kRefused || c.outcome == kCorrupt ? 2 : 3);
  const int done = static_cast<int>(std::count(run.lines.begin(), run.lines.end(), "done"));
  EXPECT_EQ(done, c.outcome == kDecoded ? 1 : 0);
  EXPECT_EQ(run.outcome.bComplete, c.outcome == kDecoded);
  if (c.outcome == kRefused) {
    EXPECT_EQ(run.lines, (std::vector<std::string>{"status result=2", "end result=2"}));
    return;
  }
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), c.outcome == kCorrupt ? "end result=2" : "end result=3");
  if (c.outcome == kCutShort) {
    EXPECT_EQ(std::count_if(run.lines.begin(), run.lines.end(),
                            [](const std::string& line) { return line.rfind("rows ", 0) == 0; }),
              c.rows);
    // A file without rows may lack a header line too, as when it is one byte long, so the header
    // check below is skipped.
    if (c.rows == 0) return;
  }
  EXPECT_EQ(run.lines[0].rfind("header", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Built, TiffFiles, testing::ValuesIn(kFiles), CaseNameByField());

TEST(TiffDecoder, WhatLibtiffCannotShowIsRefusedWithItsReason) {
  const struct {
    const char* name;
    std::vector<BYTE> file;
    const char* reason;
  } kCases[] = {
      {"32-bit floating-point grey",
       BuildTiff(false, With(With(Grey(), {258, 3, 1, {32}}), {339, 3, 1, {3}}),
                 std::vector<BYTE>(48, 0x3F)),
       "TIFF with floating-point or signed samples is not supported"},
      {"corrupt LZW data", ReadBytes(Fixture("corrupt-lzw.tif")), "corrupt TIFF image data"},
      {"no directory libtiff can read", GreyFile(Without(Grey(), 256)), nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The decoder is driven by hand because the failure reason is read from it after the run.
    CTraceRecorder recorder;
    CTWTIFF decoder(&recorder, 0);
    CDecodeOutcome outcome =
        DriveDecoder(decoder, recorder, c.file.data(), c.file.size(), [] { return size_t{4096}; });
    EXPECT_EQ(outcome.endStatus, 2);
    ExpectFailureReason(decoder, c.reason);
  }
}

TEST(TiffDecoder, PlainGreyFileGivesItsRowsUnchanged) {
  for (bool big : {false, true}) {
    DecoderRun run = RunDecoder(MakeFactory<CTWTIFF>(), GreyFile(Grey(), big), {0});
    EXPECT_EQ(run.picture, kGreyPixels);
    // The two strips lie next to each other in the file, so cutting the image at row 2 must not
    // change the picture.
    DecoderRun split =
        RunDecoder(MakeFactory<CTWTIFF>(),
                   GreyFile(With(With(Grey(), {273, 3, 2, {8, 16}}), {278, 3, 1, {2}}), big), {0});
    EXPECT_EQ(split.picture, kGreyPixels);
  }
}

}  // namespace

// Strips stored bottom first, one row each: every row comes from its own strip's offset, whether
// it is announced where it lies in the file (8 bits), expanded (4 bits) or swapped to blue, green,
// red (RGB, a width whose rows end in neither a whole vector step nor a whole pixel group).
TEST(TiffDecoder, StripsStoredOutOfOrderGiveTheirRowsInImageOrder) {
  // Returns the pixels as stored, red first, and the picture expected from them: the first pixel's
  // bytes 0, 5, 10 come out as 10, 5, 0. Width 27 makes rows of 81 bytes.
  auto rgbRows = [](int width) {
    std::vector<BYTE> file, picture;
    for (int i = 0; i < 3 * 3 * width; ++i) file.push_back(static_cast<BYTE>(i * 5 + i / 7));
    for (size_t p = 0; p < file.size(); p += 3) {
      picture.insert(picture.end(), {file[p + 2], file[p + 1], file[p]});
    }
    return std::make_pair(file, picture);
  };
  auto [rgbFile, rgbPicture] = rgbRows(27);
  const struct {
    const char* name;
    std::vector<Entry> entries;
    std::vector<BYTE> rows;  // top row first
    std::vector<BYTE> picture;
  } kCases[] = {
      {"8-bit grey", Grey(), kGreyPixels, kGreyPixels},
      {"4-bit grey",
       With(Grey(), {258, 3, 1, {4}}),
       {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"RGB", With(With(With(Grey(), {256, 3, 1, {27}}), {258, 3, 3, {8, 8, 8}}), {262, 3, 1, {2}}),
       rgbFile, rgbPicture},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const size_t rowBytes = c.rows.size() / 3;
    std::vector<BYTE> stored;
    // Writes the bottom row first, so that reading the strips straight through would give the
    // picture upside down.
    for (int row = 2; row >= 0; --row) {
      stored.insert(stored.end(), c.rows.begin() + row * rowBytes,
                    c.rows.begin() + (row + 1) * rowBytes);
    }
    std::vector<DWORD> offsets;
    // Row 0 lies last: with 4-byte rows the offsets are 16, 12 and 8, with 81-byte rows 170, 89
    // and 8, so one RGB row also starts at an odd offset.
    for (int row = 0; row < 3; ++row) offsets.push_back(8 + (2 - row) * rowBytes);
    std::vector<BYTE> file =
        BuildTiff(false, With(With(c.entries, {273, 4, 3, offsets}), {278, 3, 1, {1}}), stored);
    DecoderRun run = ExpectSameForEveryTiffFeed(file);
    ASSERT_EQ(run.outcome.endStatus, 3);
    EXPECT_EQ(run.picture, c.picture);
  }
}
