// Per-depth code chosen once per operation: WithDepth calls `fn` with the depth as a compile-time
// constant, so the pixel helpers of engine_bitmap.h fold to one format inside the loops.
#pragma once

#include <type_traits>

template <int Bits>
using DepthTag = std::integral_constant<int, Bits>;

template <typename Fn>
decltype(auto) WithDepth(int bits, Fn&& fn) {
  switch (bits) {
    case 1:
      return fn(DepthTag<1>());
    case 4:
      return fn(DepthTag<4>());
    case 8:
      return fn(DepthTag<8>());
    case 16:
      return fn(DepthTag<16>());
    case 24:
      return fn(DepthTag<24>());
    default:
      return fn(DepthTag<32>());
  }
}
