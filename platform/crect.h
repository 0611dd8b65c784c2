// RECT and the framework's CRect. Coordinates are not normalised unless asked: a rectangle with its
// top below its bottom stays as it was given.
#pragma once

#include <algorithm>

#include "platform/cpoint.h"
#include "platform/csize.h"
#include "platform/types.h"

// Four LONG edges, with a derived class that adds measuring, hit testing, moving and intersection
// but no data. The right and bottom edges are exclusive, so width is right minus left with no
// extra one. Operations work on the edges as given, so call NormalizeRect first when they may be
// reversed.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& rect) : RECT(rect) {}
  CRect(POINT topLeft, SIZE size)
      : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}

  // Negative when the edges are reversed: left 10 and right 4 give -6.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  // Stricter than IsRectEmpty: {5, 5, 5, 5} is empty but not null.
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool PtInRect(POINT pt) const {
    return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom;
  }

  void SetRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void OffsetRect(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  // Answers false and leaves an empty rectangle when the two do not overlap.
  bool IntersectRect(const RECT& a, const RECT& b) {
    // The four results are computed before SetRect stores them, so `a` or `b` may be this
    // rectangle. {0, 0, 10, 10} with {12, 0, 20, 10} gives left 12 and right 10, which counts as
    // empty.
    SetRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom));
    if (IsRectEmpty()) {
      SetRectEmpty();
      return false;
    }
    return true;
  }

  bool operator==(const RECT& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const RECT& o) const { return !(*this == o); }
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
};
