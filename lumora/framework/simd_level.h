// The one place that decides how wide the decoders and converters compute: the plain loops (the
// reference every wider path must match byte for byte), the SSE2 that every x86-64 processor has,
// or AVX2 where the processor has it. TARNWICK_SCALAR=1 in the environment forces the plain
// loops, so that tests can compare both paths.
#pragma once

enum TWSimdLevel { kTWSimdScalar = 0, kTWSimdSse2 = 1, kTWSimdAvx2 = 2 };

// Chosen once per process, at the first call.
int TWGetSimdLevel();

// Extensions a kernel may use besides its level, asked once; both false when the plain loops are
// forced. SSSE3: byte shuffles. AVX-512 F, BW, VL and VBMI (only beside AVX2): byte permutes
// across a vector and masked byte loads and stores.
bool TWHasSsse3();
bool TWHasAvx512Vbmi();
