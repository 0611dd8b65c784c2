// The loop that carries a pixel's three channels in one word against the per-channel loop: the
// same indices and the same accumulators after every line, for both roundings, one- and two-line
// passes and transparent pixels, on the palettes that give the largest errors.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "lumora/display/display_image.h"
#include "lumora/display/error_diffusion.h"
#include "lumora/display/row_conversion.h"
#include "tests/lumora/display/display_test_support.h"

namespace {

using namespace twdisplay;

typedef std::vector<BYTE> Bytes;

constexpr int kWidth = 37, kLines = 12;

// Channels mostly at the ends of the range, so that errors reach their largest, with some
// values between; every fifth pixel's alpha is below one half.
Bytes Picture(int bytesPerPixel) {
  std::mt19937 random(11);
  Bytes bytes(size_t(bytesPerPixel) * kWidth * kLines);
  for (size_t k = 0; k < bytes.size(); ++k) {
    const unsigned value = random();
    bytes[k] = BYTE(value % 3 == 0 ? value >> 8 : value % 3 == 1 ? 0 : 255);
    if (bytesPerPixel == 4 && k % 4 == 3) bytes[k] = (k / 4) % 5 == 0 ? 40 : 200;
  }
  return bytes;
}

// The screen's tables as the library merges them after CreateITable (its own are not exported).
const CDitherTables* ScreenTables() {
  static CDitherTables s_tables = {
      {}, MakeDitherKeys(s_tables.m_cells), {}, MakePackedRedKeys(s_tables.m_packedCells)};
  for (int key = 0; key < 4096; ++key) {
    const BYTE index = CTWImage::s_ITable[key];
    SetDitherCell(s_tables, key, index, CTWImage::s_systemEntries[index]);
  }
  return &s_tables;
}

enum class Kind { kRgb, kRgba, kIndexed };

struct CPassCase {
  const char* name;
  ScreenFormat format;
  Kind kind;
  bool shift;  // divisions by shifts, as true colour on 8-bit screens
  bool paired;
};

struct CPassResult {
  std::vector<Bytes> images, masks;
  std::vector<std::vector<ErrorTerm>> errors;
};

template <bool kShift, class MakeSource>
CPassResult Dither(const CPassCase& c, const MakeSource& makeSource, bool packed) {
  std::vector<ErrorTerm> errors(kColumnTerms * size_t(kWidth + 1));
  ClearErrors(errors.data(), kWidth + 1);
  const CErrorDiffusion<kShift> diffusion(errors.data(), ScreenTables(), packed);
  CPassResult result;
  const int step = c.paired ? 2 : 1;
  for (int y = 0; y < kLines; y += step) {
    Bytes images[2] = {Bytes(kWidth, 0xAA), Bytes(kWidth, 0xAA)};
    Bytes masks[2] = {Bytes(kWidth, 0xAA), Bytes(kWidth, 0xAA)};
    if (c.paired) {
      BYTE* const pImages[2] = {images[0].data(), images[1].data()};
      BYTE* const pMasks[2] = {masks[0].data(), masks[1].data()};
      diffusion.TwoRows(makeSource(y), makeSource(y + 1), CWriterIndex8(), pImages, pMasks, kWidth,
                        0, 255);
    } else {
      diffusion.Row(makeSource(y), CWriterIndex8(), images[0].data(), masks[0].data(), kWidth, 0,
                    255);
    }
    for (int k = 0; k < step; ++k) {
      result.images.push_back(images[k]);
      result.masks.push_back(masks[k]);
    }
    result.errors.push_back(errors);
  }
  return result;
}

template <bool kShift>
CPassResult DitherKind(const CPassCase& c, bool packed) {
  static const Bytes rgb = Picture(3), rgba = Picture(4), indices = Picture(1);
  switch (c.kind) {
    case Kind::kRgb:
      return Dither<kShift>(
          c, [](int y) { return CRgbSource{&rgb[size_t(3) * kWidth * y]}; }, packed);
    case Kind::kRgba:
      return Dither<kShift>(
          c, [](int y) { return CRgbaSource{&rgba[size_t(4) * kWidth * y]}; }, packed);
    case Kind::kIndexed:
      break;
  }
  // A table of 256 entries, colours from the picture's bytes; index 255 is transparent.
  static const Bytes table = [] {
    Bytes made(1 + 3 * 256);
    made[0] = 255;
    for (size_t k = 1; k < made.size(); ++k) made[k] = rgb[k];
    return made;
  }();
  static const CIndexColours colours(table.data(), 255);
  return Dither<kShift>(
      c,
      [](int y) {
        return CIndexColourSource<true>{&indices[size_t(kWidth) * y], colours.m_colours};
      },
      packed);
}

class PackedChannels : public testing::TestWithParam<CPassCase> {};

TEST_P(PackedChannels, GiveThePerChannelLoopsIndicesAndErrors) {
  const CPassCase& c = GetParam();
  CScreenScope screen(c.format);
  CTWImage::CreateITable(screen.DC());
  const CPassResult plain = c.shift ? DitherKind<true>(c, false) : DitherKind<false>(c, false);
  const CPassResult packed = c.shift ? DitherKind<true>(c, true) : DitherKind<false>(c, true);
  for (size_t y = 0; y < plain.images.size(); ++y) {
    ASSERT_EQ(packed.images[y], plain.images[y]) << "line " << y;
    ASSERT_EQ(packed.masks[y], plain.masks[y]) << "line " << y;
  }
  for (size_t pass = 0; pass < plain.errors.size(); ++pass) {
    ASSERT_EQ(packed.errors[pass], plain.errors[pass]) << "after pass " << pass;
  }
}

const CPassCase kPassCases[] = {
    {"RgbOn8Shifts", ScreenFormat::Bits8, Kind::kRgb, true, false},
    {"RgbOn8ShiftsPaired", ScreenFormat::Bits8, Kind::kRgb, true, true},
    {"RgbaOn8ShiftsPaired", ScreenFormat::Bits8, Kind::kRgba, true, true},
    {"RgbOn4", ScreenFormat::Bits4, Kind::kRgb, false, false},
    {"RgbOn4Paired", ScreenFormat::Bits4, Kind::kRgb, false, true},
    {"RgbaOn4", ScreenFormat::Bits4, Kind::kRgba, false, false},
    {"RgbOn4Shifts", ScreenFormat::Bits4, Kind::kRgb, true, true},
    {"IndexedOn8", ScreenFormat::Bits8, Kind::kIndexed, false, false},
    {"IndexedOn4Paired", ScreenFormat::Bits4, Kind::kIndexed, false, true},
};

INSTANTIATE_TEST_SUITE_P(Passes, PackedChannels, testing::ValuesIn(kPassCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
