// BitBlt, StretchBlt, PatBlt, FillRect and single pixels. Every loop is chosen once per call: a
// span function per (format, raster operation) applies the operation to raw bits, and a row
// converter per (source format, destination format) brings source pixels into the destination's
// format (and picks the nearest source pixel when stretching).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/gdi/device_context.h"
#include "platform/gdi/pixel_access.h"
#include "platform/gdi/row_convert.h"
#include "platform/gdi/scratch_buffer.h"

namespace {

// The eight minterm masks of a ternary raster operation (bit i: pattern, source, destination =
// bits 2, 1, 0 of i).
struct RopMasks {
  // Entry i is 0xFF when bit i of the operation code is set, so one AND switches a whole minterm
  // on or off.
  BYTE m[8];
};

// Widens each code bit to a byte so that OpGeneric can treat eight bits at a time without
// branching. Code 0x66 sets entries 1, 2, 5 and 6, the cases where source and destination differ,
// whatever the pattern.
RopMasks MasksOf(BYTE code) {
  RopMasks r;
  for (int i = 0; i < 8; ++i) r.m[i] = (code >> i) & 1 ? 0xFF : 0x00;
  return r;
}

struct OpCopy {
  static BYTE Apply(BYTE, BYTE s, BYTE, const RopMasks&) { return s; }
};
struct OpPaint {
  static BYTE Apply(BYTE, BYTE s, BYTE d, const RopMasks&) { return BYTE(s | d); }
};
struct OpAnd {
  static BYTE Apply(BYTE, BYTE s, BYTE d, const RopMasks&) { return BYTE(s & d); }
};
struct OpInvert {
  static BYTE Apply(BYTE, BYTE s, BYTE d, const RopMasks&) { return BYTE(s ^ d); }
};
struct OpBlack {
  static BYTE Apply(BYTE, BYTE, BYTE, const RopMasks&) { return 0x00; }
};
struct OpWhite {
  static BYTE Apply(BYTE, BYTE, BYTE, const RopMasks&) { return 0xFF; }
};
struct OpPattern {
  static BYTE Apply(BYTE p, BYTE, BYTE, const RopMasks&) { return p; }
};
// At any bit position exactly one of the eight products is 1, so the OR gives the mask bit for
// that combination. With p = 1, s = 0, d = 1 the result is the bit of m[5].
struct OpGeneric {
  static BYTE Apply(BYTE p, BYTE s, BYTE d, const RopMasks& r) {
    BYTE np = BYTE(~p), ns = BYTE(~s), nd = BYTE(~d);
    return BYTE((r.m[0] & np & ns & nd) | (r.m[1] & np & ns & d) | (r.m[2] & np & s & nd) |
                (r.m[3] & np & s & d) | (r.m[4] & p & ns & nd) | (r.m[5] & p & ns & d) |
                (r.m[6] & p & s & nd) | (r.m[7] & p & s & d));
  }
};

// dst/src/pat are rows; pat is aligned with dst. A call without a source or pattern passes the
// destination row in their place.
typedef void (*SpanFn)(BYTE* dst, size_t dstPlane, int dstX, const BYTE* src, size_t srcPlane,
                       int srcX, const BYTE* pat, int n, const RopMasks& masks);

// The operations are bitwise, so the loop can run over bytes and ignore pixel boundaries; B only
// scales the positions and the length. The plane strides go unused here.
template <int B, class Op>
void ByteSpan(BYTE* dst, size_t, int dstX, const BYTE* src, size_t, int srcX, const BYTE* pat,
              int n, const RopMasks& masks) {
  BYTE* d = dst + size_t(dstX) * B;
  const BYTE* s = src + size_t(srcX) * B;
  const BYTE* p = pat + size_t(dstX) * B;
  size_t count = size_t(n) * B;
  if constexpr (std::is_same_v<Op, OpCopy>) {
    std::memmove(d, s, count);
  } else if constexpr (std::is_same_v<Op, OpBlack>) {
    std::memset(d, 0x00, count);
  } else if constexpr (std::is_same_v<Op, OpWhite>) {
    std::memset(d, 0xFF, count);
  } else if constexpr (std::is_same_v<Op, OpPattern>) {
    // This operation always comes with a brush, whose row is a buffer of its own, so the two
    // ranges cannot overlap.
    std::memcpy(d, p, count);
  } else {
    // p or s may be the destination row itself when the operation ignores them. That works because
    // d[i] is read before it is written.
    for (size_t i = 0; i < count; ++i) d[i] = Op::Apply(p[i], s[i], d[i], masks);
  }
}

// Bits numbered from the most significant bit of byte 0; the source run may start at any bit.
template <class Op>
void BitRun(BYTE* d, long long dBit, const BYTE* s, long long sBit, const BYTE* p, long long nBits,
            const RopMasks& masks) {
  // The run must hold at least one bit. Bits 5 to 14 (dBit 5, nBits 10) give first = 0 and last =
  // 1.
  long long first = dBit >> 3, last = (dBit + nBits - 1) >> 3;
  long long sFirst = sBit >> 3, sLast = (sBit + nBits - 1) >> 3;
  // Splits the distance between the runs into whole bytes (offset) and a left shift of 0 to 7
  // bits. Both round down, so negative distances work too: sBit 3 and dBit 5 give delta -2, shift
  // 6 and offset -1, since -8 + 6 = -2.
  long long delta = sBit - dBit;
  int shift = int(delta & 7);
  long long offset = delta >> 3;
  // The source byte lined up with destination byte k; only the edge bytes can reach outside the
  // source run, so only they check.
  auto edgeSource = [&](long long k) {
    long long j = k + offset;
    if (shift == 0) return s[j];
    // A byte outside the source run reads as 0, which keeps the access inside the row. Its bits
    // land outside the edge mask, so the value does not matter.
    BYTE b0 = j >= sFirst && j <= sLast ? s[j] : 0;
    BYTE b1 = j + 1 >= sFirst && j + 1 <= sLast ? s[j + 1] : 0;
    return BYTE((b0 << shift) | (b1 >> (8 - shift)));
  };
  // Replaces only the masked bits; the others in the byte belong to pixels outside the rectangle
  // and must survive.
  auto edge = [&](long long k, BYTE mask) {
    d[k] = BYTE((d[k] & ~mask) | (Op::Apply(p[k], edgeSource(k), d[k], masks) & mask));
  };
  // A run starting at bit 5 of its byte gives firstMask 0x07, and one ending at bit 6 gives
  // lastMask 0xFE.
  BYTE firstMask = BYTE(0xFF >> (dBit & 7));
  BYTE lastMask = BYTE(0xFF << (7 - ((dBit + nBits - 1) & 7)));
  // A run within one byte needs both masks in a single step. Two edge steps would spill past the
  // ends and apply the operation twice to the shared bits.
  if (first == last) {
    edge(first, BYTE(firstMask & lastMask));
    return;
  }
  edge(first, firstMask);
  long long k0 = first + 1, count = last - first - 1;
  if (count > 0) {
    BYTE* dk = d + k0;
    const BYTE* sk = s + k0 + offset;
    const BYTE* pk = p + k0;
    if (shift == 0) {
      if constexpr (std::is_same_v<Op, OpCopy>) {
        std::memmove(dk, sk, size_t(count));
      } else {
        for (long long i = 0; i < count; ++i) dk[i] = Op::Apply(pk[i], sk[i], dk[i], masks);
      }
    } else {
      // No range check is needed here: each inner byte is filled wholly from the run, so sk[i] and
      // sk[i + 1] both hold bits of it.
      for (long long i = 0; i < count; ++i) {
        BYTE sv = BYTE((sk[i] << shift) | (sk[i + 1] >> (8 - shift)));
        dk[i] = Op::Apply(pk[i], sv, dk[i], masks);
      }
    }
  }
  edge(last, lastMask);
}

// Each plane is an independent run of bits. The pattern row has the destination's layout and so
// steps by dstPlane.
template <int Planes, int Bits, class Op>
void BitSpan(BYTE* dst, size_t dstPlane, int dstX, const BYTE* src, size_t srcPlane, int srcX,
             const BYTE* pat, int n, const RopMasks& masks) {
  for (int k = 0; k < Planes; ++k)
    BitRun<Op>(dst + k * dstPlane, (long long)dstX * Bits, src + k * srcPlane,
               (long long)srcX * Bits, pat + k * dstPlane, (long long)n * Bits, masks);
}

enum OpIndex { kCopy, kPaint, kAnd, kInvert, kBlack, kWhite, kPattern, kGeneric };

// The listed codes get a span with the operation built in; the rest, such as 0x55 (invert the
// destination), are worked out from the minterm masks. OpGeneric would give the same bits for the
// listed ones, only more slowly.
OpIndex OpOf(BYTE code) {
  switch (code) {
    case 0xCC:
      return kCopy;
    case 0xEE:
      return kPaint;
    case 0x88:
      return kAnd;
    case 0x66:
      return kInvert;
    case 0x00:
      return kBlack;
    case 0xFF:
      return kWhite;
    case 0xF0:
      return kPattern;
    default:
      return kGeneric;
  }
}

// Below 8 bits a pixel can start in the middle of a byte, so those formats need the shifting and
// masking of BitSpan.
template <PixelFormat F, class Op>
SpanFn SpanFor() {
  constexpr int kPlanes = Pixel<F>::kPlanes, kBits = Pixel<F>::kBits;
  if constexpr (kBits < 8)
    return &BitSpan<kPlanes, kBits, Op>;
  else
    return &ByteSpan<kBits / 8, Op>;
}

SpanFn PickSpan(PixelFormat format, OpIndex op) {
  return DispatchFormat(format, [op]<PixelFormat F>() -> SpanFn {
    switch (op) {
      case kCopy:
        return SpanFor<F, OpCopy>();
      case kPaint:
        return SpanFor<F, OpPaint>();
      case kAnd:
        return SpanFor<F, OpAnd>();
      case kInvert:
        return SpanFor<F, OpInvert>();
      case kBlack:
        return SpanFor<F, OpBlack>();
      case kWhite:
        return SpanFor<F, OpWhite>();
      case kPattern:
        return SpanFor<F, OpPattern>();
      case kGeneric:
        break;
    }
    return SpanFor<F, OpGeneric>();
  });
}

// Writes only columns x0 to x0 + n - 1, the ones a span will read. One such row serves every
// destination row because the brush has a single colour.
void FillRaw(PixelFormat format, BYTE* row, size_t plane, int x0, int n, DWORD raw) {
  DispatchFormat(format, [&]<PixelFormat F>() {
    for (int i = 0; i < n; ++i) Pixel<F>::Set(row, plane, x0 + i, raw);
  });
}

// The source is bit 1 of a minterm index, so it is irrelevant when entries i and i + 2 agree for i
// = 0, 1, 4 and 5, the bits of 0x33. For 0xF0, (0x3C ^ 0xF0) & 0x33 is 0: no source. For 0xCC it
// is 0x33.
bool UsesSource(BYTE code) { return (((code >> 2) ^ code) & 0x33) != 0; }
// The pattern is index bit 2, so the low four entries are compared with the high four. 0xCC has
// equal halves and needs no brush; 0xF0 does.
bool UsesPattern(BYTE code) { return (((code >> 4) ^ code) & 0x0F) != 0; }

// Clipping can push lo past hi, and Empty counts that as empty too.
struct Span1D {
  long long lo, hi;  // [lo, hi)
  bool Empty() const { return hi <= lo; }
};

// The core: dest rectangle [dx0, dx1) x [dy0, dy1) in dest bitmap coordinates, already clipped;
// source column of dest column dx0 + i is xmap[i] (or sx0 + i when xmap is null); rows alike.
// `brush` is the pattern, null when the operation needs none.
bool Compose(HDC dd, HBITMAP db, long long dx0, long long dy0, int n, int rows, HDC sd, HBITMAP sb,
             const int* xmap, long long sx0, const int* ymap, long long sy0, const HBRUSH__* brush,
             BYTE code) {
  if (db->stock) return true;  // the 1 x 1 stock bitmap of a fresh context is never drawn on
  PixelFormat df = db->format;
  RopMasks masks = MasksOf(code);
  SpanFn span = PickSpan(df, OpOf(code));

  // As long as a whole destination row, so that the pattern is indexed by the same columns as the
  // row it is combined with.
  CScratchBuffer pattern(brush ? db->rowBytes : 0);
  const BYTE* patRow = nullptr;
  if (brush) {
    if (!pattern.Bytes()) return false;
    FillRaw(df, pattern.Bytes(), db->planeBytes, int(dx0), n, ColorToRaw(dd, df, brush->color));
    patRow = pattern.Bytes();
  }

  if (!sb) {
    for (int j = 0; j < rows; ++j) {
      BYTE* row = db->Row(int(dy0 + j));
      span(row, db->planeBytes, int(dx0), row, db->planeBytes, int(dx0), patRow ? patRow : row, n,
           masks);
    }
    return true;
  }

  // Equal formats without maps let the span read the source bits as they are.
  bool direct = !xmap && !ymap && sb->format == df;
  // A source that is the destination itself is read from a copy first.
  const BYTE* srcBase = sb->bits;
  size_t srcPlane = sb->planeBytes, srcRowBytes = sb->rowBytes;
  long long srcOriginX = 0, srcOriginY = 0;
  CScratchBuffer copy;
  // Moving a picture down one row in place would otherwise overwrite row 1 before it is read as
  // the source of row 2.
  if (sb == db) {
    // The box of source pixels that will be read, with exclusive ends. A mirrored map runs
    // backwards, hence the minimum and maximum: columns 9, 7, 5 give cx0 = 5 and cx1 = 10.
    long long cx0 = sx0, cx1 = sx0 + n, cy0 = sy0, cy1 = sy0 + rows;
    if (xmap) {
      cx0 = *std::min_element(xmap, xmap + n);
      cx1 = *std::max_element(xmap, xmap + n) + 1;
    }
    if (ymap) {
      cy0 = *std::min_element(ymap, ymap + rows);
      cy1 = *std::max_element(ymap, ymap + rows) + 1;
    }
    int cw = int(cx1 - cx0), ch = int(cy1 - cy0);
    size_t plane = PlaneRowBytes(sb->format, cw);
    size_t rowBytes = plane * FormatInfo(sb->format).planes;
    if (!copy.Allocate(rowBytes * size_t(ch))) return false;
    SpanFn copySpan = PickSpan(sb->format, kCopy);
    for (int j = 0; j < ch; ++j) {
      BYTE* to = copy.Bytes() + size_t(j) * rowBytes;
      // The copy starts at column 0 and row 0, so later reads subtract srcOriginX and srcOriginY.
      // The pattern argument is only a filler, as kCopy ignores it.
      copySpan(to, plane, 0, sb->Row(int(cy0 + j)), sb->planeBytes, int(cx0), to, cw, masks);
    }
    srcBase = copy.Bytes();
    srcPlane = plane;
    srcRowBytes = rowBytes;
    srcOriginX = cx0;
    srcOriginY = cy0;
  }

  if (direct) {
    // Whole rows of two bitmaps of one width copy as one block.
    if (OpOf(code) == kCopy && sb != db && dx0 == 0 && sx0 == 0 && n == db->width &&
        n == sb->width && db->rowBytes == sb->rowBytes) {
      // Covers all planes and whatever follows the last pixel in each row. This needs equal
      // strides and a rectangle that spans the full width.
      std::memcpy(db->Row(int(dy0)), sb->Row(int(sy0)), db->rowBytes * size_t(rows));
      return true;
    }
    for (int j = 0; j < rows; ++j) {
      BYTE* row = db->Row(int(dy0 + j));
      const BYTE* srow = srcBase + size_t(sy0 + j - srcOriginY) * srcRowBytes;
      span(row, db->planeBytes, int(dx0), srow, srcPlane, int(sx0 - srcOriginX),
           patRow ? patRow : row, n, masks);
    }
    return true;
  }

  // Converted (or stretched) rows go through a row in the destination's format.
  CScratchBuffer temp(db->rowBytes);
  CScratchBuffer columns(size_t(n) * sizeof(int));
  if (!temp.Bytes() || !columns.Bytes()) return false;
  int* cols = columns.As<int>();
  // Columns relative to srcBase, so one converter call serves plain, stretched and copied sources:
  // source column 12 with srcOriginX 10 becomes 2.
  for (int i = 0; i < n; ++i) cols[i] = int((xmap ? xmap[i] : sx0 + i) - srcOriginX);

  ColourContext sc = SystemColourContext(sb->format);
  ColourContext dc = SystemColourContext(df);
  // sc.toBgrx refers to this array, so it has to outlive the conversion loop below.
  DWORD monoColours[2];
  if (sb->format == PixelFormat::Mono1 && df != PixelFormat::Mono1) {
    // Monochrome on colour: 0 bits take the text colour, 1 bits the background colour.
    monoColours[0] = BgrxFromColorRef(dd->textColor & 0xFFFFFF);
    monoColours[1] = BgrxFromColorRef(dd->bkColor & 0xFFFFFF);
    sc.toBgrx = monoColours;
  }
  // On Windows a colour source drawn on a monochrome bitmap turns white where it matches the
  // source context's background. The converter therefore receives that colour in the source's raw
  // form.
  DWORD srcBkRaw = sd ? ColorToRaw(sd, sb->format, sd->bkColor) : 0xFFFFFF;
  ConvertFn convert = PickConvert(sb->format, df);

  // Enlarging repeats source rows, and temp is reused while the row stays the same: rows 4, 4, 4,
  // 5 cost two conversions. Real rows are never negative, so -1 forces the first one.
  long long lastSource = -1;
  for (int j = 0; j < rows; ++j) {
    long long sy = (ymap ? ymap[j] : sy0 + j) - srcOriginY;
    if (sy != lastSource) {
      convert(temp.Bytes(), db->planeBytes, int(dx0), srcBase + size_t(sy) * srcRowBytes, srcPlane,
              cols, n, sc, dc, srcBkRaw);
      lastSource = sy;
    }
    BYTE* row = db->Row(int(dy0 + j));
    span(row, db->planeBytes, int(dx0), temp.Bytes(), db->planeBytes, int(dx0),
         patRow ? patRow : row, n, masks);
  }
  return true;
}

// The pattern a context's brush gives; false when the brush draws nothing.
bool PatternOf(HDC dc, const HBRUSH__** brush) {
  *brush = dc->brush;
  return dc->brush && dc->brush->style != BS_NULL;
}

// Coordinates are 64-bit because x + w can leave the int range, as with x = 2147483000 and w =
// 1000. A rectangle with nothing left to draw counts as success.
BOOL Blit(HDC dest, long long x, long long y, long long w, long long h, HDC src, long long xs,
          long long ys, DWORD rop) {
  HDC dd = AsDC(dest);
  if (!dd) return FALSE;
  // The ternary code is bits 16 to 23 of rop: SRCCOPY, 0x00CC0020, gives 0xCC.
  BYTE code = BYTE(rop >> 16);
  HDC sd = nullptr;
  // The source context is looked up only when the operation reads it, so PATCOPY works with a null
  // src.
  if (UsesSource(code)) {
    sd = AsDC(src);
    if (!sd) return FALSE;
  }
  const HBRUSH__* brush = nullptr;
  // A brush that draws nothing cancels the whole operation, even one that also reads the source.
  if (UsesPattern(code) && !PatternOf(dd, &brush)) return TRUE;
  if (w <= 0 || h <= 0) return TRUE;
  HBITMAP db = dd->bitmap;
  RECT clip = DCClipBox(dd);
  Span1D cx{std::max(x, (long long)clip.left), std::min(x + w, (long long)clip.right)};
  Span1D cy{std::max(y, (long long)clip.top), std::min(y + h, (long long)clip.bottom)};
  HBITMAP sb = nullptr;
  if (sd) {
    sb = sd->bitmap;
    // A context whose bitmap could not be selected still holds the stock one: nothing to draw.
    if (sb->stock) return TRUE;
    // Keep the source inside its bitmap.
    cx.lo = std::max(cx.lo, x - xs);
    // Destination column c reads source column c - x + xs, which must lie in [0, width). With x =
    // 10, xs = -3 and a width of 20, c is limited to [13, 33).
    cx.hi = std::min(cx.hi, x - xs + sb->width);
    cy.lo = std::max(cy.lo, y - ys);
    cy.hi = std::min(cy.hi, y - ys + sb->height);
  }
  if (cx.Empty() || cy.Empty()) return TRUE;
  // The source start advances by as much as clipping cut off at the left and top.
  return Compose(dd, db, cx.lo, cy.lo, int(cx.hi - cx.lo), int(cy.hi - cy.lo), sd, sb, nullptr,
                 xs + (cx.lo - x), nullptr, ys + (cy.lo - y), brush, code)
             ? TRUE
             : FALSE;
}

// Source index (0 .. srcExtent - 1) of destination index i: the pixel under its centre.
inline long long NearestSource(long long i, long long destExtent, long long srcExtent,
                               bool mirror) {
  // Scales the pixel centre (i + 1/2) and doubles both sides to stay in integers. Needs 0 <= i <
  // destExtent, which keeps the result below srcExtent. Stretching 2 pixels to 4 gives 0, 0, 1, 1.
  long long s = (long long)(((unsigned long long)(2 * i + 1) * (unsigned long long)srcExtent) /
                            (2 * (unsigned long long)destExtent));
  // Mirroring turns the sequence 0, 0, 1, 1 into 1, 1, 0, 0.
  return mirror ? srcExtent - 1 - s : s;
}

// The dest indices [lo, hi) within the clip whose source falls inside [0, srcSize).
Span1D StretchRange(long long destStart, long long destExtent, long long clipLo, long long clipHi,
                    long long srcStart, long long srcExtent, long long srcSize, bool mirror) {
  // Moves the clip range to indices counted from destStart: start 100, extent 50 and clip [0, 120)
  // leave [0, 20).
  Span1D r{std::max(0LL, clipLo - destStart), std::min(destExtent, clipHi - destStart)};
  // The source index only rises or only falls with i, so once both ends are inside, everything
  // between them is as well.
  auto inside = [&](long long i) {
    long long s = srcStart + NearestSource(i, destExtent, srcExtent, mirror);
    return s >= 0 && s < srcSize;
  };
  while (!r.Empty() && !inside(r.lo)) ++r.lo;
  while (!r.Empty() && !inside(r.hi - 1)) --r.hi;
  return r;
}

}  // namespace

// Zero or negative extents reach Blit unchanged, which draws nothing for them.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  return Blit(dest, x, y, width, height, src, xSrc, ySrc, rop);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  // There is no source context to pass on, so an operation that needs one is refused.
  if (UsesSource(BYTE(rop >> 16))) return FALSE;
  long long l = x, t = y, w = width, h = height;
  // A negative width extends to the left of x: x = 10 and width -4 cover columns 6 to 9. The edge
  // has to move before w changes sign.
  if (w < 0) l += w, w = -w;
  if (h < 0) t += h, h = -h;
  return Blit(hdc, l, t, w, h, nullptr, 0, 0, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop) {
  BYTE code = BYTE(rop >> 16);
  // With no source there is nothing to scale, and PatBlt deals with negative extents itself.
  if (!UsesSource(code)) return PatBlt(dest, x, y, width, height, rop);
  // Equal positive sizes need no maps, which leaves Compose free to copy raw rows when the formats
  // match.
  if (width == srcWidth && height == srcHeight && width > 0 && height > 0)
    return Blit(dest, x, y, width, height, src, xSrc, ySrc, rop);
  HDC dd = AsDC(dest);
  HDC sd = AsDC(src);
  if (!dd || !sd) return FALSE;
  if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return TRUE;
  const HBRUSH__* brush = nullptr;
  if (UsesPattern(code) && !PatternOf(dd, &brush)) return TRUE;

  // Negative extents run the other way; opposite signs mirror.
  bool mirrorX = (width < 0) != (srcWidth < 0), mirrorY = (height < 0) != (srcHeight < 0);
  // Each rectangle becomes a left or top edge with a positive extent; x = 10 and width -4 give 6
  // and 4. The 64-bit type also holds the magnitude of the smallest int.
  long long dl = width < 0 ? (long long)x + width : x, dw = std::llabs(width);
  long long dt = height < 0 ? (long long)y + height : y, dh = std::llabs(height);
  long long sl = srcWidth < 0 ? (long long)xSrc + srcWidth : xSrc, sw = std::llabs(srcWidth);
  long long st = srcHeight < 0 ? (long long)ySrc + srcHeight : ySrc, sh = std::llabs(srcHeight);

  HBITMAP db = dd->bitmap, sb = sd->bitmap;
  if (sb->stock) return TRUE;
  RECT clip = DCClipBox(dd);
  // These spans hold indices counted from dl and dt, not bitmap columns; the Compose call adds the
  // start back.
  Span1D cx = StretchRange(dl, dw, clip.left, clip.right, sl, sw, sb->width, mirrorX);
  Span1D cy = StretchRange(dt, dh, clip.top, clip.bottom, st, sh, sb->height, mirrorY);
  if (cx.Empty() || cy.Empty()) return TRUE;
  int n = int(cx.hi - cx.lo), rows = int(cy.hi - cy.lo);
  CScratchBuffer xmapBuffer(size_t(n) * sizeof(int)), ymapBuffer(size_t(rows) * sizeof(int));
  if (!xmapBuffer.Bytes() || !ymapBuffer.Bytes()) return FALSE;
  int* xmap = xmapBuffer.As<int>();
  int* ymap = ymapBuffer.As<int>();
  // The maps hold absolute source positions, so Compose gets 0 for sx0 and sy0. With sl = 5, sw =
  // 2 and dw = 4 the columns are 5, 5, 6, 6.
  for (int i = 0; i < n; ++i) xmap[i] = int(sl + NearestSource(cx.lo + i, dw, sw, mirrorX));
  for (int j = 0; j < rows; ++j) ymap[j] = int(st + NearestSource(cy.lo + j, dh, sh, mirrorY));
  return Compose(dd, db, dl + cx.lo, dt + cy.lo, n, rows, sd, sb, xmap, 0, ymap, 0, brush, code)
             ? TRUE
             : FALSE;
}

// Returns 0 for a bad context, rectangle or brush, or when Compose fails. A null-style brush and
// an empty or fully clipped rectangle count as success.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brushHandle) {
  HDC dc = AsDC(hdc);
  HBRUSH brush = AsBrush(brushHandle);
  if (!dc || !rect || !brush) return 0;
  if (brush->style == BS_NULL) return 1;
  long long l = rect->left, t = rect->top, r = rect->right, b = rect->bottom;
  if (r <= l || b <= t) return 1;
  RECT clip = DCClipBox(dc);
  l = std::max(l, (long long)clip.left);
  t = std::max(t, (long long)clip.top);
  r = std::min(r, (long long)clip.right);
  b = std::min(b, (long long)clip.bottom);
  if (r <= l || b <= t) return 1;
  // 0xF0 copies the pattern, so Compose takes its path without a source and uses the given brush,
  // not the one selected in the context.
  return Compose(dc, dc->bitmap, l, t, int(r - l), int(b - t), nullptr, nullptr, nullptr, 0,
                 nullptr, 0, brush, 0xF0)
             ? 1
             : 0;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  HDC dc = AsDC(hdc);
  if (!dc) return CLR_INVALID;
  RECT clip = DCClipBox(dc);
  if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return CLR_INVALID;
  HBITMAP b = dc->bitmap;
  return DispatchFormat(b->format, [&]<PixelFormat F>() {
    return RawToColor(F, Pixel<F>::Get(b->Row(y), b->planeBytes, x));
  });
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  HDC dc = AsDC(hdc);
  if (!dc) return CLR_INVALID;
  RECT clip = DCClipBox(dc);
  if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return CLR_INVALID;
  HBITMAP b = dc->bitmap;
  if (b->stock) return CLR_INVALID;
  DWORD raw = ColorToRaw(dc, b->format, color);
  DispatchFormat(b->format,
                 [&]<PixelFormat F>() { Pixel<F>::Set(b->Row(y), b->planeBytes, x, raw); });
  // Reports the colour the format could hold, which may differ from the one asked for.
  return RawToColor(b->format, raw);
}

// Makes the same two conversions as SetPixel without writing, so it tells what SetPixel would
// return for a pixel it can draw.
COLORREF GetNearestColor(HDC hdc, COLORREF color) {
  HDC dc = AsDC(hdc);
  if (!dc) return CLR_INVALID;
  return RawToColor(dc->bitmap->format, ColorToRaw(dc, dc->bitmap->format, color));
}
