/*
 * Runs libimagequant over a picture: the attributes carry the colour limit, the image pulls rows
 * through ReadRow, and the result's palette is copied out as RGBQUADs. Each stage runs only while
 * the status is L_SUCCESS, and whatever was created is released at the single exit.
 */
#include "imaging/ops/optimized_palette.h"

#include <libimagequant.h>

#include <algorithm>

namespace {

// libimagequant pulls the picture a row at a time (possibly from several threads), shown order.
void ReadRow(liq_color out[], int row, int width, void* user) {
  const LBITMAPHANDLE* p = static_cast<const LBITMAPHANDLE*>(user);
  const BYTE* stored = CTWEngineBitmap::ShownRow(p, row);
  for (int x = 0; x < width; ++x) {
    const DWORD c = CTWEngineBitmap::RawToBgrx(p, GetRawPixel(stored, x, p->BitsPerPixel));
    // Red sits in bits 16 to 23 of BGRX but comes first in liq_color; alpha 255 is opaque.
    out[x] = liq_color{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 255};
  }
}

int StatusOf(liq_error error) {
  return error == LIQ_OK              ? L_SUCCESS
         : error == LIQ_OUT_OF_MEMORY ? L_ERROR_NO_MEMORY
                                      : L_ERROR_FAILURE;
}

}  // namespace

int BuildOptimizedPalette(const LBITMAPHANDLE* pBitmap, int nMaxColors, RGBQUAD* pEntries,
                          int* pCount) {
  liq_attr* attr = liq_attr_create();
  if (!attr) return L_ERROR_NO_MEMORY;
  // A request for 1 colour becomes 2, so the caller's array needs room for two entries even then.
  int status = StatusOf(liq_set_max_colors(attr, std::clamp(nMaxColors, 2, 256)));
  liq_image* image = nullptr;
  if (status == L_SUCCESS) {
    image = liq_image_create_custom(attr, ReadRow, const_cast<LBITMAPHANDLE*>(pBitmap),
                                    pBitmap->Width, pBitmap->Height, 0.0);
    if (!image) status = L_ERROR_NO_MEMORY;
  }
  liq_result* result = nullptr;
  if (status == L_SUCCESS) status = StatusOf(liq_image_quantize(image, attr, &result));
  if (status == L_SUCCESS) {
    const liq_palette* palette = liq_get_palette(result);
    *pCount = int(std::min<unsigned>(palette->count, 256));
    for (int i = 0; i < *pCount; ++i) {
      const liq_color& c = palette->entries[i];
      pEntries[i] = RGBQUAD{c.b, c.g, c.r, 0};
    }
    if (*pCount == 0) status = L_ERROR_FAILURE;
  }
  // The palette belongs to the result, so this must follow the copy.
  if (result) liq_result_destroy(result);
  if (image) liq_image_destroy(image);
  liq_attr_destroy(attr);
  return status;
}
