// Rotation by any whole number of degrees, counter-clockwise as the picture is shown. Quarter turns
// move raw pixels and are exact at every depth; other angles resample about the picture's centre,
// bilinearly at direct-colour depths and by the nearest pixel at palette depths, where blending
// indices would mean nothing. With the resize flag the canvas grows to hold the whole turned
// picture; without it the canvas keeps its size and the corners are cut. Canvas left uncovered is
// white (the nearest palette entry at palette depths).
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "imaging/ops/canvas.h"
#include "imaging/ops/depth_dispatch.h"

namespace {

// Where a destination pixel finds its source, in shown coordinates (row 0 at the top): the
// destination point (x, y) samples the source at (m_x0 + x * m_dxCol + y * m_dxRow, ...).
struct CTWSampling {
  double m_x0, m_y0;
  double m_dxCol, m_dyCol;  // per destination column
  double m_dxRow, m_dyRow;  // per destination row
};

// Source column and row, in shown coordinates, of destination (x, y) of a quarter turn whose
// turned picture sits at (ox, oy) on the canvas; false outside the turned picture.
struct CTWQuarterTurn {
  int m_nTurns;  // 1 or 3 quarter turns counter-clockwise
  int m_nWidth, m_nHeight;
  int m_nOffsetX, m_nOffsetY;

  bool Source(int x, int y, int* pCol, int* pRow) const {
    const int u = x - m_nOffsetX, v = y - m_nOffsetY;
    *pCol = m_nTurns == 1 ? m_nWidth - 1 - v : v;
    *pRow = m_nTurns == 1 ? u : m_nHeight - 1 - u;
    return *pCol >= 0 && *pCol < m_nWidth && *pRow >= 0 && *pRow < m_nHeight;
  }
  // The shown source row of destination column x, and how it moves with each step right.
  int SourceRow(int x) const {
    return m_nTurns == 1 ? x - m_nOffsetX : m_nHeight - 1 - (x - m_nOffsetX);
  }
  int RowStep() const { return m_nTurns == 1 ? 1 : -1; }
};

template <int Bits>
void FillRun(BYTE* out, int from, int to, DWORD fill) {
  for (int x = from; x < to; ++x) SetRawPixel(out, x, Bits, fill);
}

// A half turn reads every source row backwards into one destination row.
template <int Bits>
void TurnHalf(const LBITMAPHANDLE* src, LBITMAPHANDLE* dst) {
  for (int y = 0; y < dst->Height; ++y) {
    BYTE* out = CTWEngineBitmap::ShownRow(dst, y);
    const BYTE* in = CTWEngineBitmap::ShownRow(src, src->Height - 1 - y);
    for (int x = 0, col = src->Width - 1; x < dst->Width; ++x, --col)
      SetRawPixel(out, x, Bits, GetRawPixel(in, col, Bits));
  }
}

// A quarter turn takes each source row into one column of the destination. Blocks of kStrip
// destination rows by kRun columns are copied together: each source row is read as a short
// contiguous run, the strip's rows are written pixel after pixel, and a run's source rows (one
// page each) stay few enough for the TLB while every strip of the picture goes through them.
template <int Bits>
int TurnQuarter(const LBITMAPHANDLE* src, LBITMAPHANDLE* dst, const CTWQuarterTurn& turn) {
  constexpr int kStrip = 16, kRun = 256;
  std::unique_ptr<int[]> columns(new (std::nothrow) int[size_t(dst->Height)]);
  if (!columns) return L_ERROR_NO_MEMORY;
  const DWORD fill = FillPixel(src);
  const int first = std::max(0, turn.m_nOffsetX);
  const int last = std::min(int(dst->Width), turn.m_nOffsetX + turn.m_nHeight);
  for (int y = 0; y < dst->Height; ++y) {  // the source column of each row, -1 for none
    BYTE* row = CTWEngineBitmap::ShownRow(dst, y);
    int shown;
    if (first >= last || !turn.Source(first, y, &columns[y], &shown)) {
      columns[y] = -1;
      FillRun<Bits>(row, 0, dst->Width, fill);
    } else {
      FillRun<Bits>(row, 0, first, fill);
      FillRun<Bits>(row, last, dst->Width, fill);
    }
  }
  for (int x0 = first; x0 < last; x0 += kRun) {
    const int x1 = std::min(x0 + kRun, last);
    for (int y0 = 0; y0 < dst->Height; y0 += kStrip) {
      BYTE* out[kStrip];
      int from[kStrip], n = 0;
      for (int y = y0; y < std::min(y0 + kStrip, int(dst->Height)); ++y) {
        if (columns[y] < 0) continue;
        out[n] = CTWEngineBitmap::ShownRow(dst, y);
        from[n++] = columns[y];
      }
      int sourceRow = turn.SourceRow(x0);
      for (int x = x0; x < x1; ++x, sourceRow += turn.RowStep()) {
        const BYTE* in = CTWEngineBitmap::ShownRow(src, sourceRow);
        for (int k = 0; k < n; ++k) SetRawPixel(out[k], x, Bits, GetRawPixel(in, from[k], Bits));
      }
    }
  }
  return L_SUCCESS;
}

DWORD ToBgrx(int bits, DWORD raw) { return bits == 16 ? BgrxFrom555(raw) : raw; }
DWORD FromBgrx(int bits, DWORD bgrx) { return bits == 16 ? Raw555FromBgrx(bgrx) : bgrx; }

// Bilinear blend of the four pixels around (u, v) in pixel-centre coordinates, edges repeated.
template <int Bits>
DWORD Bilinear(const LBITMAPHANDLE* src, double u, double v) {
  const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
  const int wx = int(std::lround((u - x0) * 256)), wy = int(std::lround((v - y0) * 256));
  const int xa = std::clamp(x0, 0, int(src->Width) - 1),
            xb = std::clamp(x0 + 1, 0, int(src->Width) - 1);
  const int ya = std::clamp(y0, 0, int(src->Height) - 1),
            yb = std::clamp(y0 + 1, 0, int(src->Height) - 1);
  const BYTE* top = CTWEngineBitmap::ShownRow(src, ya);
  const BYTE* bottom = CTWEngineBitmap::ShownRow(src, yb);
  const DWORD p00 = ToBgrx(Bits, GetRawPixel(top, xa, Bits)),
              p01 = ToBgrx(Bits, GetRawPixel(top, xb, Bits));
  const DWORD p10 = ToBgrx(Bits, GetRawPixel(bottom, xa, Bits)),
              p11 = ToBgrx(Bits, GetRawPixel(bottom, xb, Bits));
  DWORD out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    auto c = [shift](DWORD p) { return int((p >> shift) & 0xFF); };
    const int upper = c(p00) * (256 - wx) + c(p01) * wx;
    const int lower = c(p10) * (256 - wx) + c(p11) * wx;
    out |= DWORD((upper * (256 - wy) + lower * wy + 32768) >> 16) << shift;
  }
  return FromBgrx(Bits, out);
}

template <int Bits>
void Resample(const LBITMAPHANDLE* src, LBITMAPHANDLE* dst, const CTWSampling& s) {
  const DWORD fill = FillPixel(src);
  // A pixel is covered when its centre maps inside the source's extent; the slack keeps edges
  // that land exactly on the boundary from flickering between in and out with rounding.
  constexpr double kSlack = 1e-9;
  const double uMax = src->Width - 0.5 + kSlack, vMax = src->Height - 0.5 + kSlack;
  for (int y = 0; y < dst->Height; ++y) {
    BYTE* out = CTWEngineBitmap::ShownRow(dst, y);
    for (int x = 0; x < dst->Width; ++x) {
      const double u = s.m_x0 + x * s.m_dxCol + y * s.m_dxRow;
      const double v = s.m_y0 + x * s.m_dyCol + y * s.m_dyRow;
      DWORD value = fill;
      if (u > -0.5 - kSlack && u < uMax && v > -0.5 - kSlack && v < vMax) {
        if constexpr (Bits <= 8) {
          const int col = std::clamp(int(std::floor(u + 0.5)), 0, int(src->Width) - 1);
          const int row = std::clamp(int(std::floor(v + 0.5)), 0, int(src->Height) - 1);
          value = GetRawPixel(CTWEngineBitmap::ShownRow(src, row), col, Bits);
        } else {
          value = Bilinear<Bits>(src, u, v);
        }
      }
      SetRawPixel(out, x, Bits, value);
    }
  }
}

int CanvasSide(double extent) { return std::max(1, int(std::ceil(extent - 1e-6))); }

// The inverse mapping of a turn by `degrees` counter-clockwise about both centres: a destination
// offset (dx, dy) from its centre samples the source at (dx cos - dy sin, dx sin + dy cos) from the
// source's centre (rows grow downwards). Coordinates are of pixel centres.
CTWSampling SamplingFor(int degrees, int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
  const double radians = degrees * (M_PI / 180.0);
  const double c = std::cos(radians), s = std::sin(radians);
  const double dx0 = 0.5 - dstWidth / 2.0, dy0 = 0.5 - dstHeight / 2.0;
  CTWSampling m;
  m.m_x0 = dx0 * c - dy0 * s + srcWidth / 2.0 - 0.5;
  m.m_y0 = dx0 * s + dy0 * c + srcHeight / 2.0 - 0.5;
  m.m_dxCol = c, m.m_dyCol = s;
  m.m_dxRow = -s, m.m_dyRow = c;
  return m;
}

}  // namespace

extern "C" {

int L_RotateBitmap(pBITMAPHANDLE pBitmap, int nAngle, int bResize) {
  if (!CTWEngineBitmap::HasPixels(pBitmap)) return L_ERROR_NO_BITMAP;
  const int degrees = ((nAngle % 360) + 360) % 360;
  if (degrees == 0) return L_SUCCESS;
  const int w = pBitmap->Width, h = pBitmap->Height;
  int canvasWidth = w, canvasHeight = h;
  if (bResize) {
    if (degrees % 90 == 0) {
      if (degrees != 180) std::swap(canvasWidth, canvasHeight);
    } else {
      const double radians = degrees * (M_PI / 180.0);
      const double c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
      canvasWidth = CanvasSide(w * c + h * s);
      canvasHeight = CanvasSide(w * s + h * c);
    }
  }
  LBITMAPHANDLE canvas;
  int status = MakeCanvasLike(pBitmap, canvasWidth, canvasHeight, pBitmap->BitsPerPixel, &canvas);
  if (status != L_SUCCESS) return status;
  WithDepth(pBitmap->BitsPerPixel, [&](auto bits) {
    if (degrees == 180) {
      TurnHalf<bits()>(pBitmap, &canvas);
    } else if (degrees % 90 == 0) {
      // The turned picture centred on the canvas; with sides of odd difference it sits half a
      // pixel up and left, so that no pixel is resampled.
      const CTWQuarterTurn turn{degrees / 90, w, h, (canvasWidth - h) >> 1,
                                (canvasHeight - w) >> 1};
      status = TurnQuarter<bits()>(pBitmap, &canvas, turn);
    } else {
      Resample<bits()>(pBitmap, &canvas, SamplingFor(degrees, w, h, canvasWidth, canvasHeight));
    }
  });
  return FinishCanvas(status, &canvas, pBitmap);
}

}  // extern "C"
