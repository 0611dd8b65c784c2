#include "imaging/ops/color_loop.h"

#include "imaging/ops/depth_dispatch.h"

namespace {

template <int Bits>
void TransformPixels(LBITMAPHANDLE* p, const CTWColorTransform& transform) {
  for (int y = 0; y < p->Height; ++y) {
    BYTE* row = CTWEngineBitmap::Row(p, y);
    for (int x = 0; x < p->Width; ++x) {
      const DWORD raw = GetRawPixel(row, x, Bits);
      const DWORD bgrx = Bits == 16 ? BgrxFrom555(raw) : raw;
      const DWORD changed = transform.Apply(bgrx);
      SetRawPixel(row, x, Bits, Bits == 16 ? Raw555FromBgrx(changed) : changed);
    }
  }
}

void TransformPalette(LBITMAPHANDLE* p, const CTWColorTransform& transform) {
  // Every entry the depth can index, used or not, so that no pixel keeps its old colour.
  for (int i = 0; i < 1 << p->BitsPerPixel; ++i) {
    const DWORD changed = transform.Apply(BgrxFromQuad(p->Palette[i]));
    p->Palette[i] = RGBQUAD{BYTE(changed), BYTE(changed >> 8), BYTE(changed >> 16), 0};
  }
}

}  // namespace

int ApplyColorTransform(LBITMAPHANDLE* p, const CTWColorTransform& transform) {
  if (!CTWEngineBitmap::HasPixels(p)) return L_ERROR_NO_BITMAP;
  if (!transform.IsValid()) return L_ERROR_INV_PARAMETER;
  if (transform.IsIdentity()) return L_SUCCESS;
  if (CTWEngineBitmap::IsPaletteDepth(p->BitsPerPixel)) {
    // The indices stay; the colours they name change, which is the same picture and exact.
    TransformPalette(p, transform);
  } else {
    WithDepth(p->BitsPerPixel, [&](auto bits) { TransformPixels<bits()>(p, transform); });
  }
  CTWEngineBitmap::UpdateGreyFlag(p);
  return L_SUCCESS;
}

void ReadBgrxRow(const LBITMAPHANDLE* p, int storedRow, DWORD* pOut) {
  const BYTE* row = CTWEngineBitmap::Row(p, storedRow);
  WithDepth(p->BitsPerPixel, [&](auto bits) {
    for (int x = 0; x < p->Width; ++x)
      pOut[x] = CTWEngineBitmap::RawToBgrx(p, GetRawPixel(row, x, bits()));
  });
}
