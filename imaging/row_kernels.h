// Row kernels with a wider path where the processor has one: the one dispatch point of the
// engine. Every path gives the same bytes; TARNWICK_SCALAR=1 forces the scalar one (tests).
#pragma once

#include <cstddef>

#include "platform/types.h"

// Copies `width` R,G,B pixels from `in` to `out` as B,G,R (the two do not overlap).
typedef void (*TWSwapRedBlueFn)(const BYTE* in, BYTE* out, size_t width);

// The kernel for this processor, chosen when called (so tests can switch paths).
TWSwapRedBlueFn SwapRedBlueKernel();
void SwapRedBlueScalar(const BYTE* in, BYTE* out, size_t width);
