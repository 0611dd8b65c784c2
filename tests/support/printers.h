// How GoogleTest prints the platform's value types in failure messages.
#pragma once

#include <ostream>

#include "platform/crect.h"

inline void PrintTo(const CRect& r, std::ostream* out) {
  *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
