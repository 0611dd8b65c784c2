/*
 * Moves rows of pixels between formats with templates whose formats are fixed at compile time. The
 * Pick functions turn run-time formats into a function pointer, PickConvert by nesting one
 * dispatch inside another, so a caller chooses once and then runs the loop for each row.
 */
#include "platform/gdi/row_convert.h"

namespace {

// Equal formats copy the raw value, so palette indices survive unchanged; other pairs pass through
// BGRx unless the background rule applies. The column map allows stretching: {0, 0, 1, 1} doubles
// two pixels.
template <PixelFormat S, PixelFormat D, bool kMonoByBackground>
void ConvertRow(BYTE* dst, size_t dstPlane, int dstX, const BYTE* src, size_t srcPlane,
                const int* xmap, int n, const ColourContext& sc, const ColourContext& dc,
                DWORD srcBkRaw) {
  for (int i = 0; i < n; ++i) {
    DWORD raw = Pixel<S>::Get(src, srcPlane, xmap[i]);
    DWORD out;
    if constexpr (S == D)
      out = raw;
    else if constexpr (kMonoByBackground)
      out = raw == srcBkRaw ? 1 : 0;
    else
      out = FromBgrx<D>(ToBgrx<S>(raw, sc), dc);
    Pixel<D>::Set(dst, dstPlane, dstX + i, out);
  }
}

template <PixelFormat F>
void ReadRaw(BYTE* row, size_t plane, int x0, int n, DWORD* values) {
  for (int i = 0; i < n; ++i) values[i] = Pixel<F>::Get(row, plane, x0 + i);
}

template <PixelFormat F>
void WriteRaw(BYTE* row, size_t plane, int x0, int n, DWORD* values) {
  for (int i = 0; i < n; ++i) Pixel<F>::Set(row, plane, x0 + i, values[i]);
}

}  // namespace

ConvertFn PickConvert(PixelFormat source, PixelFormat dest, bool monoByBackground) {
  return DispatchFormat(source, [dest, monoByBackground]<PixelFormat SF>() {
    return DispatchFormat(dest, [monoByBackground]<PixelFormat DF>() -> ConvertFn {
      // The background rule is instantiated only for colour to monochrome; for other pairs the
      // flag has no effect.
      if constexpr (DF == PixelFormat::Mono1 && SF != PixelFormat::Mono1) {
        if (monoByBackground) return &ConvertRow<SF, DF, true>;
      }
      return &ConvertRow<SF, DF, false>;
    });
  });
}

RawRowFn PickReadRaw(PixelFormat format) {
  return DispatchFormat(format, []<PixelFormat F>() -> RawRowFn { return &ReadRaw<F>; });
}

RawRowFn PickWriteRaw(PixelFormat format) {
  return DispatchFormat(format, []<PixelFormat F>() -> RawRowFn { return &WriteRaw<F>; });
}
