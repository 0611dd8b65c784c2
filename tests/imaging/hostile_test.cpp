// Damaged and hostile files: every fixture cut at many offsets either fails or, when the cut
// left the whole first page, gives exactly its pixels; enormous declared sizes fail before
// anything is allocated.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "tests/imaging/engine_test_support.h"

namespace {

// Lists the picture files by extension, leaving out whatever else the folder holds, such as
// reference images. The directory order is unspecified, so the tests name the file in their trace.
std::vector<std::string> Fixtures() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(ImagingFixture(""))) {
    std::string name = entry.path().filename().string();
    std::string ext = entry.path().extension().string();
    if (ext == ".jpg" || ext == ".png" || ext == ".gif" || ext == ".tif" || ext == ".bmp" ||
        ext == ".xbm")
      names.push_back(name);
  }
  return names;
}

TEST(Truncated, FailsOrGivesTheWholePage) {
  CTestFolder folder;
  std::string cut = folder.Path("cut");
  for (const std::string& name : Fixtures()) {
    SCOPED_TRACE(name);
    std::vector<BYTE> bytes = ReadBytes(ImagingFixture(name));
    CTestBitmap whole;
    // The undamaged file must load first: its pixels, copied top row first as TWRefImage expects,
    // are the standard for every cut.
    ASSERT_EQ(LoadPage(ImagingFixture(name), 1, 0, whole.Get()), L_SUCCESS);
    TWRefImage full;
    full.width = whole->Width;
    full.height = whole->Height;
    for (int y = 0; y < full.height; ++y)
      for (int x = 0; x < full.width; ++x) {
        COLORREF c = ShownPixel(whole.Get(), x, y);
        full.rgb.insert(full.rgb.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
      }
    // About 97 cuts for each file, whatever its size: 970 bytes are cut at 0, 10, up to 960. Files
    // under 194 bytes are cut at every length, from empty to one byte short.
    size_t step = std::max<size_t>(1, bytes.size() / 97);
    for (size_t size = 0; size < bytes.size(); size += step) {
      WriteBytes(cut, bytes.data(), size);
      SetPage(L_PAGE_COUNT);
      LFILEINFO info{};
      // The result is ignored, since a cut file may still have a readable header; the call just
      // has to return. LoadPage then sets page 1 again, so the page-count request does not carry
      // over.
      L_FileInfo(cut.c_str(), &info);
      CTestBitmap bitmap;
      if (LoadPage(cut, 1, 0, bitmap.Get()) == L_SUCCESS) {
        // A difference of 0 also demands the same size, because MaxDifference gives -1 when the
        // sizes differ.
        EXPECT_EQ(MaxDifference(bitmap.Get(), full), 0) << "cut at " << size;
      } else {
        EXPECT_FALSE(bitmap->Flags & L_BITMAP_ALLOCATED) << "cut at " << size;
      }
    }
  }
}

void PutBe32(std::vector<BYTE>& v, size_t at, DWORD x) {
  // Highest byte first, as PNG stores numbers: 60000 is written as 00 00 EA 60.
  for (int i = 0; i < 4; ++i) v[at + i] = BYTE(x >> (24 - 8 * i));
}

// Minimal files whose headers declare a picture far beyond the limits.
std::vector<BYTE> HugePng() {
  // The signature, IHDR of 60000 x 60000 RGB, and an empty IDAT.
  std::vector<BYTE> v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                         'I',  'H', 'D', 'R', 0,    0,    0,    0,    0, 0, 0, 0,
                         8,    2,   0,   0,   0,    0,    0,    0,    0, 0, 0, 0,
                         0,    'I', 'D', 'A', 'T',  0,    0,    0,    0};
  PutBe32(v, 16, 60000);
  PutBe32(v, 20, 60000);
  // A PNG checksum covers the chunk's type and data but not its length: 4 + 13 = 17 bytes from
  // offset 12. It must come after the sizes are stored, or the file would be refused as damaged
  // instead of too large.
  PutBe32(v, 29, DWORD(crc32(0, v.data() + 12, 17)));
  PutBe32(v, 41, DWORD(crc32(0, v.data() + 37, 4)));
  return v;
}

std::vector<BYTE> HugeBmp() {
  std::vector<BYTE> v(54 + 16, 0);
  // The pixels start at 54, after a 14-byte file header and a 40-byte info header; then come one
  // plane and 24 bits per pixel. Width is at 18 and height at 22, low byte first.
  v[0] = 'B', v[1] = 'M', v[10] = 54, v[14] = 40, v[26] = 1, v[28] = 24;
  for (int at : {18, 22}) v[at] = 0x40, v[at + 1] = 0x42, v[at + 2] = 0x0F;  // 1,000,000
  return v;
}

std::vector<BYTE> HugeGif() {
  // The 65535 x 65535 is the logical screen's size; the single frame is 1 x 1 with valid data, so
  // the refusal has to come from the screen size.
  std::vector<BYTE> v = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0,
                         0,   0,   0,   0,   255, 255, 255,  ',',  0,    0,    0,    0,
                         1,   0,   1,   0,   0,   2,   2,    0x4C, 0x01, 0,    ';'};
  return v;
}

std::vector<BYTE> HugeJpeg() {
  // SOI, a baseline SOF0 of 65500 x 65500 with one component, its SOS, then the end.
  return {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0xFF, 0xDC, 0xFF, 0xDC, 1,    1,   0x11,
          0,    0xFF, 0xDA, 0,    8, 1,  1, 0,    0,    63,   0,    0xFF, 0xD9};
}

std::vector<BYTE> HugeTiff() {
  // Little-endian, one IFD: width and height 1,000,000, 8 bits, one strip of 1 byte.
  std::vector<BYTE> v = {'I', 'I', 42, 0, 8, 0, 0, 0, 6, 0};
  // Appends one 12-byte directory entry with a count of 1. Writing the value low byte first suits
  // both types used, as a 16-bit value (type 3) sits in the first two bytes of the field. TIFF
  // wants the tags in ascending order, so keep the calls sorted.
  auto entry = [&](WORD tag, WORD type, DWORD value) {
    BYTE e[12] = {BYTE(tag),        BYTE(tag >> 8),    BYTE(type),       0, 1, 0, 0, 0, BYTE(value),
                  BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    v.insert(v.end(), e, e + 12);
  };
  entry(256, 4, 1000000);
  entry(257, 4, 1000000);
  entry(258, 3, 8);
  entry(262, 3, 1);
  entry(273, 4, 0);
  entry(279, 4, 1);
  v.insert(v.end(), {0, 0, 0, 0});
  return v;
}

std::vector<BYTE> HugeXbm() {
  // Each number fits a 32-bit int, but their product, about 10 to the 18th, does not; a size check
  // done in 32 bits would wrap.
  std::string text =
      "#define a_width 999999999\n#define a_height 999999999\n"
      "static char a_bits[] = { 0x00 };\n";
  return std::vector<BYTE>(text.begin(), text.end());
}

TEST(HugeDeclaredSizes, FailBeforeAllocating) {
  CTestFolder folder;
  struct {
    const char* name;
    std::vector<BYTE> bytes;
  } cases[] = {{"png", HugePng()},   {"bmp", HugeBmp()},   {"gif", HugeGif()},
               {"jpeg", HugeJpeg()}, {"tiff", HugeTiff()}, {"xbm", HugeXbm()}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = folder.Path(c.name);
    WriteBytes(path, c.bytes.data(), c.bytes.size());
    SetPage(L_PAGE_COUNT);
    LFILEINFO info{};
    // The exact code matters: these files also lack nearly all their pixel data, and another error
    // would mean that the size was not what stopped them.
    EXPECT_EQ(L_FileInfo(path.c_str(), &info), L_ERROR_IMAGE_TOO_LARGE);
    CTestBitmap bitmap;
    EXPECT_EQ(LoadPage(path, 1, 0, bitmap.Get()), L_ERROR_IMAGE_TOO_LARGE);
    EXPECT_FALSE(bitmap->Flags & L_BITMAP_ALLOCATED);
  }
}

}  // namespace
