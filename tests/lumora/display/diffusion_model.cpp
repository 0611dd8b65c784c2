#include "tests/lumora/display/diffusion_model.h"

#include <algorithm>
#include <climits>

int ModelPalette::Nearest(int r, int g, int b) const {
  int best = 0;
  long bestDistance = LONG_MAX;
  for (size_t k = 0; k < entries.size(); ++k) {
    const long dr = r - entries[k].r, dg = g - entries[k].g, db = b - entries[k].b;
    const long d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = int(k);
    }
  }
  return best;
}

namespace {

int Divide(int n, int d, ModelRounding rounding) {
  if (n >= 0) return n / d;
  const int magnitude = -n;
  if (rounding == ModelRounding::kTowardZero) return -(magnitude / d);
  return -((magnitude + d - 1) / d);
}

int Clamp(int v) { return std::min(255, std::max(0, v)); }

}  // namespace

ModelResult DitherModel(const std::vector<std::vector<ModelPixel>>& lines,
                        const ModelPalette& palette, ModelRounding rounding) {
  // The inverse table: 16 levels per channel, each level v standing for v * 17.
  std::vector<int> cellIndex(4096);
  for (int r = 0; r < 16; ++r)
    for (int g = 0; g < 16; ++g)
      for (int b = 0; b < 16; ++b)
        cellIndex[r * 256 + g * 16 + b] = palette.Nearest(17 * r, 17 * g, 17 * b);
  // Transparent pixels: all bits clear in the image, all set (the last index) in the mask.
  const int black = 0;
  const int white = int(palette.entries.size()) - 1;

  ModelResult result;
  // error[c][x] of the line above; a transparent pixel counts as error 0.
  std::vector<std::array<int, 3>> errorAbove;
  for (const std::vector<ModelPixel>& line : lines) {
    const int width = int(line.size());
    errorAbove.resize(width, {0, 0, 0});
    std::vector<std::array<int, 3>> errorHere(width, {0, 0, 0});
    std::vector<int> image(width), mask(width);
    // The term a pixel receives from the line above: 3/8 of the pixel above plus 1/4 of the one
    // above-left, each divided on its own.
    auto fromAbove = [&](int x, int c) {
      int term = Divide(3 * errorAbove[x][c], 8, rounding);
      if (x > 0) term += Divide(errorAbove[x - 1][c], 4, rounding);
      return term;
    };
    std::array<int, 3> fromLeft = {0, 0, 0};
    // After a run of transparent pixels the next pixel is given the above term of the run's first
    // column instead of its own.
    int aboveColumn = 0;
    for (int x = 0; x < width; ++x) {
      if (line[x].transparent) {
        image[x] = black;
        mask[x] = white;
        fromLeft = {0, 0, 0};
        if (x == 0 || !line[x - 1].transparent) aboveColumn = x;
        continue;
      }
      const int column = (x > 0 && line[x - 1].transparent) ? aboveColumn : x;
      const int source[3] = {line[x].color.b, line[x].color.g, line[x].color.r};
      int level[3];
      for (int c = 0; c < 3; ++c)
        level[c] = Clamp(source[c] + fromLeft[c] + fromAbove(column, c) + 8) / 16;
      const int index = cellIndex[level[2] * 256 + level[1] * 16 + level[0]];
      const ModelColor& chosen = palette.entries[index];
      const int got[3] = {chosen.b, chosen.g, chosen.r};
      for (int c = 0; c < 3; ++c) {
        errorHere[x][c] = source[c] - got[c];
        fromLeft[c] = Divide(3 * errorHere[x][c], 8, rounding);
      }
      image[x] = index;
      mask[x] = index;
    }
    errorAbove = errorHere;
    result.image.push_back(image);
    result.mask.push_back(mask);
  }
  return result;
}
