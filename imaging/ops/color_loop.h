// The one loop that changes a picture's colours: every entry of a palette picture's colour table,
// or every pixel of a direct-colour one, goes through the same colour function.
#pragma once

#include "imaging/engine_bitmap.h"
#include "imaging/ops/color_transform.h"

// Applies `transform` to the picture; L_SUCCESS, or L_ERROR_NO_BITMAP without image memory and
// L_ERROR_INV_PARAMETER for a transform built from a value out of range.
int ApplyColorTransform(LBITMAPHANDLE* pBitmap, const CTWColorTransform& transform);

// The BGRX colours of stored row `storedRow`, Width of them, into `pOut`.
void ReadBgrxRow(const LBITMAPHANDLE* pBitmap, int storedRow, DWORD* pOut);
