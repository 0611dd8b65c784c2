// The record behind an HBRUSH, for the gdi and user layers only.
#pragma once

#include "platform/gdi/gdi_handles.h"

struct HBRUSH__ : GdiObject {
  UINT style;  // BS_SOLID, BS_NULL
  COLORREF color;
};

// WHITE_BRUSH .. NULL_BRUSH; null for any other index.
HBRUSH StockBrush(int index);
