// SIZE and the framework's CSize.
#pragma once

#include "platform/types.h"

// A plain width and height pair, with a derived class adding only constructors and exact
// comparison; negative extents are kept as given.
struct SIZE {
  LONG cx;
  LONG cy;
};
typedef SIZE* LPSIZE;

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int initCX, int initCY) : SIZE{initCX, initCY} {}
  CSize(SIZE size) : SIZE(size) {}

  bool operator==(const SIZE& other) const { return cx == other.cx && cy == other.cy; }
  bool operator!=(const SIZE& other) const { return !(*this == other); }
};
