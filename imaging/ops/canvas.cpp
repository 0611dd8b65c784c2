/*
 * Prepares a separate handle for an operation to draw into, then either moves it into the target
 * or releases it, depending on the status.
 */
#include "imaging/ops/canvas.h"

int MakeCanvasLike(const LBITMAPHANDLE* pSource, int width, int height, int bits,
                   LBITMAPHANDLE* pCanvas) {
  std::memcpy(pCanvas, pSource, sizeof(LBITMAPHANDLE));
  // The copied handle still points at the source's pixels; a failed canvas must not release them
  // in FinishCanvas.
  pCanvas->pData = nullptr;
  pCanvas->uDataSize = 0;
  pCanvas->nAccessCount = 0;
  pCanvas->Flags &= ~DWORD(L_BITMAP_ALLOCATED);
  const int status = CTWEngineBitmap::Allocate(pCanvas, width, height, bits);
  if (status != L_SUCCESS) return status;
  pCanvas->Flags |= pSource->Flags & L_BITMAP_GREY;
  // At another palette depth the caller fills the table itself, as ChoosePalette does.
  if (bits == pSource->BitsPerPixel && CTWEngineBitmap::IsPaletteDepth(bits)) {
    std::memcpy(pCanvas->Palette, pSource->Palette, sizeof(pCanvas->Palette));
    pCanvas->nColors = pSource->nColors;
  }
  return L_SUCCESS;
}

DWORD FillPixel(const LBITMAPHANDLE* pBitmap) {
  return CTWEngineBitmap::BgrxToRaw(pBitmap, 0xFFFFFF);
}

void ReplacePicture(LBITMAPHANDLE* pTarget, LBITMAPHANDLE* pCanvas) {
  // The canvas's own count starts at zero, so the target's is restored after Adopt.
  const LONG accesses = pTarget->nAccessCount;
  CTWEngineBitmap::Adopt(pTarget, pCanvas);
  pTarget->nAccessCount = accesses;
}

int FinishCanvas(int status, LBITMAPHANDLE* pCanvas, LBITMAPHANDLE* pTarget) {
  if (status != L_SUCCESS) {
    CTWEngineBitmap::Release(pCanvas);
    return status;
  }
  CTWEngineBitmap::UpdateGreyFlag(pCanvas);
  ReplacePicture(pTarget, pCanvas);
  return L_SUCCESS;
}
