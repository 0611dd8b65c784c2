// The seven passes of PNG's Adam7 interlacing (PNG 8.2), and the blocks a picture shows while they
// arrive: after pass p every pixel stands for a block of the size the pass leaves unresolved, so a
// pass row is reported once, widened to its block and repeated down the block's height, as GIF's
// interlaced rows are.
#pragma once

struct TWAdam7Pass {
  int xStart, xStep, yStart, yStep;
  int blockWidth, blockHeight;  // a power of two each
};

constexpr TWAdam7Pass kTWAdam7Passes[7] = {
    {0, 8, 0, 8, 8, 8}, {4, 8, 0, 8, 4, 8}, {0, 4, 4, 8, 4, 4}, {2, 4, 0, 4, 2, 4},
    {0, 2, 2, 4, 2, 2}, {1, 2, 0, 2, 1, 2}, {0, 1, 1, 2, 1, 1},
};
