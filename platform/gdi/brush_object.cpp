// Brushes: the stock ones, CreateSolidBrush and CreateBrushIndirect.
#include "platform/gdi/brush_object.h"

#include <new>

HBRUSH StockBrush(int index) {
  static const COLORREF kColors[6] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000, 0};
  // The index is used directly as a subscript below, so it is checked first.
  if (index < 0 || index > NULL_BRUSH) return nullptr;
  // The records are static and refilled with the same values on each call, so repeated requests
  // share one record.
  static HBRUSH__ brushes[6];
  HBRUSH__& b = brushes[index];
  b.type = OBJ_BRUSH;
  b.stock = true;
  b.style = index == NULL_BRUSH ? BS_NULL : BS_SOLID;
  b.color = kColors[index];
  return static_cast<HBRUSH>(RegisterStockObject(&b));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  HBRUSH brush = new (std::nothrow) HBRUSH__{};
  if (!brush) return nullptr;
  brush->type = OBJ_BRUSH;
  brush->style = BS_SOLID;
  brush->color = color;
  return RegisterObject(brush) ? brush : nullptr;
}

// A null style yields the shared stock brush, not a new object; styles other than these two fail.
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  if (lb->lbStyle == BS_SOLID) return CreateSolidBrush(lb->lbColor);
  if (lb->lbStyle == BS_NULL) return StockBrush(NULL_BRUSH);
  return nullptr;
}
