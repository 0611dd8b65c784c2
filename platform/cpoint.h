// POINT and the framework's CPoint.
#pragma once

#include "platform/types.h"

// Plain coordinates, with a derived class that adds no data, only zeroed construction, shifting in
// place and exact comparison, so either form converts to the other without loss.
struct POINT {
  LONG x;
  LONG y;
};
typedef POINT* LPPOINT;

class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int initX, int initY) : POINT{initX, initY} {}
  CPoint(POINT pt) : POINT(pt) {}

  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  bool operator==(const POINT& other) const { return x == other.x && y == other.y; }
  bool operator!=(const POINT& other) const { return !(*this == other); }
};
