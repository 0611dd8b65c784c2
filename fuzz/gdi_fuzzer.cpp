// Drives the blits, fills and DIB functions with arbitrary formats, sizes, coordinates, raster
// operations and DIB headers. Every buffer handed in is as large as its header says, so any read
// or write outside one is the library's. Seeds in fuzz/corpus/gdi/ are short random inputs.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// Turns the fuzz input into numbers. It borrows the bytes, and reading past their end yields
// zeros, so a test case can always be finished.
class CReader {
 public:
  CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  uint32_t Next(int bytes) {
    uint32_t v = 0;
    // Most significant byte first: 01 02 gives 258. If only 05 is left, Next(2) gives 0x0500 =
    // 1280.
    for (int i = 0; i < bytes; ++i) v = (v << 8) | (m_pos < m_size ? m_data[m_pos++] : 0);
    return v;
  }
  // Mostly small coordinates, sometimes the extremes.
  int Coordinate() {
    // Eight kinds in 256 take a full 32-bit value; the others give -128 to 127. With the input
    // used up, the kind and the value are both 0.
    uint32_t kind = Next(1);
    if (kind < 8) return int32_t(Next(4));
    return int(int8_t(Next(1)));
  }
  bool Done() const { return m_pos >= m_size; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

const struct {
  UINT planes, bits;
} kFormats[] = {{1, 1}, {1, 4}, {4, 1}, {1, 8}, {1, 16}, {1, 24}, {1, 32}};
const char* const kScreens[] = {"32", "24", "565", "555", "8", "4", "4planar"};
const DWORD kRops[] = {SRCCOPY, SRCPAINT,  SRCAND,    SRCINVERT, BLACKNESS, WHITENESS,
                       PATCOPY, DSTINVERT, MERGECOPY, PATINVERT, 0x00AA0029};
const WORD kDibBits[] = {1, 4, 8, 16, 24, 32, 2, 0};

struct Surface {
  HDC dc;
  HBITMAP bitmap;
};

Surface MakeSurface(CReader& r) {
  // The setting is not tied to a surface: the second call's choice stays for the drawing, so the
  // first surface may have been made under another format.
  SetScreenFormat(kScreens[r.Next(1) % 7]);
  auto f = kFormats[r.Next(1) % 7];
  int w = 1 + int(r.Next(1) % 40), h = 1 + int(r.Next(1) % 40);
  Surface s{CreateCompatibleDC(nullptr), CreateBitmap(w, h, f.planes, f.bits, nullptr)};
  if (s.bitmap) {
    // 16 bytes a pixel is ample for each format: 32-bit needs 4, and a 1-pixel-wide row of four
    // planes needs 8 with each plane padded to 2 bytes.
    std::vector<BYTE> noise(size_t(w) * 4 * 4 * size_t(h));
    for (BYTE& b : noise) b = BYTE(r.Next(1));
    SetBitmapBits(s.bitmap, DWORD(noise.size()), noise.data());
    SelectObject(s.dc, s.bitmap);
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CReader r(data, size);
  Surface a = MakeSurface(r), b = MakeSurface(r);
  HBRUSH brush = CreateSolidBrush(r.Next(3));
  SelectObject(a.dc, brush);
  // At most eight operations. One begun on the last few bytes still completes, with zeros for the
  // rest.
  for (int step = 0; step < 8 && !r.Done(); ++step) {
    int x = r.Coordinate(), y = r.Coordinate(), w = r.Coordinate(), h = r.Coordinate();
    int xs = r.Coordinate(), ys = r.Coordinate();
    DWORD rop = kRops[r.Next(1) % std::size(kRops)];
    // The source may be the destination itself, so overlapping copies are covered.
    HDC src = r.Next(1) % 2 ? a.dc : b.dc;
    switch (r.Next(1) % 8) {
      case 0:
        BitBlt(a.dc, x, y, w, h, src, xs, ys, rop);
        break;
      case 1:
        // The remainders hold the extents within -199 to 199, which bounds the stretching work
        // while keeping negative, mirrored sizes.
        StretchBlt(a.dc, x, y, w % 200, h % 200, src, xs, ys, r.Coordinate() % 200,
                   r.Coordinate() % 200, rop);
        break;
      case 2:
        PatBlt(a.dc, x, y, w, h, rop);
        break;
      case 3: {
        // Here w and h serve as the right and bottom edges, so the rectangle may be empty or
        // inverted.
        RECT rect{x, y, w, h};
        FillRect(a.dc, &rect, brush);
        break;
      }
      case 4:
        // The clip region only shrinks, and it stays in force for the remaining steps.
        IntersectClipRect(a.dc, x, y, w, h);
        break;
      default: {
        // A DIB with a full colour table and exactly the bits its header needs.
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
        // Random bytes fill the whole block, so the colour table stays arbitrary after the header
        // is copied over its start.
        for (BYTE& v : info) v = BYTE(r.Next(1));
        BITMAPINFOHEADER header{};
        header.biSize = r.Next(1) % 5 == 0 ? 12 : 40;
        header.biWidth = int(r.Next(1) % 50) - 2;
        // Ranges from -49 to 49; a negative height means top-down rows.
        header.biHeight = int(int8_t(r.Next(1))) % 50;
        header.biPlanes = r.Next(1) % 8 == 0 ? 2 : 1;
        header.biBitCount = kDibBits[r.Next(1) % 8];
        header.biCompression = r.Next(1) % 8 == 0 ? BI_RLE8 : BI_RGB;
        // One byte gives at most 255, which the 256-entry table can hold.
        header.biClrUsed = r.Next(1) % 300;
        if (header.biSize == 12) {
          // The core header's sizes are unsigned, so they are masked to a byte: a width of -2
          // becomes 254. The buffer size below repeats the same masking.
          BITMAPCOREHEADER core{12, WORD(header.biWidth & 0xFF), WORD(header.biHeight & 0xFF),
                                header.biPlanes, header.biBitCount};
          std::memcpy(info.data(), &core, sizeof core);
        } else {
          std::memcpy(info.data(), &header, sizeof header);
        }
        long long rows = header.biSize == 12 ? (header.biHeight & 0xFF) : header.biHeight;
        if (rows < 0) rows = -rows;
        long long width = header.biSize == 12 ? (header.biWidth & 0xFF) : header.biWidth;
        // Rows are padded to 4 bytes: 10 pixels of 24 bits make (240 + 31) / 32 * 4 = 32. A width
        // of zero or less needs no bits.
        size_t stride = width > 0 ? (size_t(width) * header.biBitCount + 31) / 32 * 4 : 0;
        // The extra byte keeps the pointer non-null when no bits are needed.
        std::vector<BYTE> bits(stride * size_t(rows) + 1);
        for (BYTE& v : bits) v = BYTE(r.Next(1));
        const BITMAPINFO* bi = reinterpret_cast<const BITMAPINFO*>(info.data());
        UINT start = r.Next(1) % 60, lines = r.Next(1) % 60;
        // The bits hold scans start .. start + lines - 1 only when they fit; keep them in range.
        if (start + lines > rows) lines = start < rows ? UINT(rows - start) : 0;
        switch (r.Next(1) % 4) {
          case 0:
            SetDIBitsToDevice(a.dc, x, y, DWORD(w), DWORD(h), xs, ys, start, lines, bits.data(), bi,
                              r.Next(1) % 2);
            break;
          case 1:
            if (a.bitmap) SetDIBits(a.dc, a.bitmap, start, lines, bits.data(), bi, DIB_RGB_COLORS);
            break;
          case 2:
            StretchDIBits(a.dc, x, y, w % 100, h % 100, xs, ys, r.Coordinate() % 100,
                          r.Coordinate() % 100, bits.data(), bi, DIB_RGB_COLORS, rop);
            break;
          default:
            if (b.bitmap) {
              BITMAP bm{};
              GetObject(b.bitmap, sizeof bm, &bm);
              // Room for the scans of the bitmap's height in the header's format.
              std::vector<BYTE> out(stride * size_t(bm.bmHeight) + 1);
              // A null buffer asks only for the header to be filled in; `info` is writable and has
              // room for 256 colours.
              GetDIBits(a.dc, b.bitmap, 0, UINT(bm.bmHeight), stride ? out.data() : nullptr,
                        reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
            }
        }
      }
    }
  }
  // The contexts go first, because a bitmap cannot be deleted while it is selected into one.
  DeleteDC(a.dc);
  DeleteDC(b.dc);
  if (a.bitmap) DeleteObject(a.bitmap);
  if (b.bitmap) DeleteObject(b.bitmap);
  DeleteObject(brush);
  // Puts the shared screen setting back, so it does not carry over to the next input.
  SetScreenFormat(ScreenFormat::Bits32);
  return 0;
}
