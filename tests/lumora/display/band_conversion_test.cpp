// A batch of several lines, converted two at a time on palette displays and with repeated lines
// copied where that is exact, must leave the same bitmaps and the same error state as the lines
// handed over one batch each.
#include <gtest/gtest.h>

#include <vector>

#include "lumora/display/display_image.h"
#include "lumora/display/error_diffusion.h"
#include "tests/lumora/display/display_test_support.h"

namespace {

typedef std::vector<BYTE> Bytes;

enum class Kind { kTrueColour, kAlpha, kIndexed, kTransparent, kMono };

struct CKindCase {
  const char* name;
  Kind kind;
  int bitsPerPixel;
  int transparentIndex;
};

const CKindCase kKinds[] = {
    {"true colour", Kind::kTrueColour, 24, -1},
    {"alpha", Kind::kAlpha, 32, 3},
    {"indexed", Kind::kIndexed, 8, -1},
    {"transparent", Kind::kTransparent, 8, 3},
    {"one bit", Kind::kMono, 1, -1},
};

constexpr int kTableEntries = 24;

int BytesPerPixel(const CKindCase& k) { return k.bitsPerPixel == 1 ? 0 : k.bitsPerPixel / 8; }

// Row y of the source. Lines 0 and 1 are black and line 5 fully transparent (or black), so some
// repeated lines leave the error state as they found it and are copied, while the others carry
// errors in every column and must be converted afresh.
Bytes SourceRow(const CKindCase& k, int width, int y) {
  const int stride = k.bitsPerPixel == 1 ? (width + 7) / 8 : width * BytesPerPixel(k);
  Bytes row(size_t(stride), 0);
  const bool flat = y < 2 || y == 5;
  for (int x = 0; x < width; ++x) {
    const int seed = (x * 37 + y * 101 + x * y * 13) % 251;
    switch (k.kind) {
      case Kind::kTrueColour:
      case Kind::kAlpha: {
        BYTE* p = &row[size_t(BytesPerPixel(k) * x)];
        for (int c = 0; c < 3; ++c) p[c] = flat ? 0 : BYTE((seed * (c + 3) + 40 * c) % 256);
        if (k.kind == Kind::kAlpha) p[3] = flat || seed % 5 ? 255 : 40;
        break;
      }
      case Kind::kIndexed:
      case Kind::kTransparent:
        row[size_t(x)] = BYTE(flat ? (k.kind == Kind::kTransparent && y == 5 ? 3 : 0)
                                   : seed % (kTableEntries + 2));  // some past the table's end
        break;
      case Kind::kMono:
        if (seed % 3 == 0) row[size_t(x / 8)] |= BYTE(1 << (x % 8));
        break;
    }
  }
  return row;
}

std::vector<std::vector<int>> SourceTable() {
  std::vector<std::vector<int>> rgb = {{0, 0, 0}};
  for (int k = 1; k < kTableEntries; ++k)
    rgb.push_back({(k * 67) % 256, (k * 131 + 40) % 256, (k * 29) % 256});
  return rgb;
}

struct CConverted {
  Bytes image, mask, lastRow;
  std::vector<int> errors;
};

// The bitmaps, the row buffer and the error state an image was left with.
CConverted Collected(const CTWImage& image, ScreenFormat format, int width) {
  CConverted result;
  result.image = BitmapBytes(image.m_pImageBitmap);
  if (image.HasTransparency()) result.mask = BitmapBytes(image.m_pMaskBitmap);
  const int lineBytes = BitmapRowBytes(format, width);
  result.lastRow.assign(image.m_imageRow, image.m_imageRow + lineBytes);
  if (image.m_pErrors) {
    result.errors.assign(image.m_pErrors, image.m_pErrors + twdisplay::kColumnTerms * (width + 1));
  }
  return result;
}

// Lines [0, rows x repeat) of an image `width` wide, the source rows handed over in batches of
// `band` rows, each row filling `repeat` lines.
CConverted Convert(CDC* pDC, ScreenFormat format, const CKindCase& k, int width, int rows, int band,
                   int repeat) {
  CTWImage image(pDC, CRect(0, 0, width, rows * repeat), k.transparentIndex, 0);
  CRowServer server(width, k.bitsPerPixel);
  server.SetTable(SourceTable());
  image.Attach(&server);
  for (int first = 0; first < rows; first += band) {
    const int count = std::min(band, rows - first);
    Bytes batch;
    int stride = 0;
    for (int y = first; y < first + count; ++y) {
      const Bytes row = SourceRow(k, width, y);
      stride = int(row.size());
      batch.insert(batch.end(), row.begin(), row.end());
    }
    server.Serve(image, pDC, batch, stride, first * repeat, count, repeat);
  }
  return Collected(image, format, width);
}

// The reference: one source row per batch, and each of its lines handed over as its own batch.
CConverted ConvertLineByLine(CDC* pDC, ScreenFormat format, const CKindCase& k, int width, int rows,
                             int repeat) {
  CTWImage image(pDC, CRect(0, 0, width, rows * repeat), k.transparentIndex, 0);
  CRowServer server(width, k.bitsPerPixel);
  server.SetTable(SourceTable());
  image.Attach(&server);
  for (int y = 0; y < rows; ++y) {
    const Bytes row = SourceRow(k, width, y);
    for (int copy = 0; copy < repeat; ++copy) {
      server.Serve(image, pDC, row, int(row.size()), y * repeat + copy, 1, 1);
    }
  }
  return Collected(image, format, width);
}

TEST(BandConversion, EqualsLineByLineOnEveryScreenBandHeightAndWidthAroundTheLag) {
  constexpr int kLag = twdisplay::CErrorDiffusion<true>::kLag;
  const ScreenFormat formats[] = {ScreenFormat::Bits8, ScreenFormat::Bits4,
                                  ScreenFormat::Bits4Planar, ScreenFormat::Bits32,
                                  ScreenFormat::Rgb565};
  constexpr int kRows = 9;
  for (ScreenFormat format : formats) {
    CScreenScope screen(format);
    CTWImage::CreateITable(screen.DC());
    for (const CKindCase& k : kKinds) {
      for (int width = 1; width <= 2 * kLag + 3; ++width) {
        for (int repeat = 1; repeat <= 3; ++repeat) {
          const CConverted reference =
              ConvertLineByLine(screen.DC(), format, k, width, kRows, repeat);
          for (int band = 1; band <= kRows; ++band) {
            SCOPED_TRACE(testing::Message()
                         << ScreenFormatName(format) << " " << k.name << " width " << width
                         << " repeat " << repeat << " band " << band);
            const CConverted banded = Convert(screen.DC(), format, k, width, kRows, band, repeat);
            ASSERT_EQ(banded.image, reference.image);
            ASSERT_EQ(banded.mask, reference.mask);
            ASSERT_EQ(banded.errors, reference.errors);
            ASSERT_EQ(banded.lastRow, reference.lastRow);
          }
        }
      }
    }
  }
}

}  // namespace
