// CBrush: a solid brush.
#pragma once

#include "platform/gdi/cgdiobject.h"

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  // Creates a solid brush at once; on failure the brush stays empty.
  explicit CBrush(COLORREF crColor);
  static CBrush* FromHandle(HBRUSH hBrush);

  BOOL CreateSolidBrush(COLORREF crColor);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  int GetLogBrush(LOGBRUSH* pLogBrush) const;
  UINT GetWrapperType() const override { return OBJ_BRUSH; }
};
