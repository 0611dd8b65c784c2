// A plain reference for the palette dithering: one loop over a whole picture of palette indices,
// written in two-dimensional terms (left, above and above-left neighbours) instead of the
// converters' rolling accumulators, with its own nearest-colour table. The display image's
// results are compared with it over whole images.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct ModelColor {
  int b, g, r;
};

// One source line as the model sees it: a colour per pixel, or transparent.
struct ModelPixel {
  bool transparent;
  ModelColor color;
};

struct ModelPalette {
  std::vector<ModelColor> entries;  // the system palette, in index order

  // Least squared distance, lowest index on ties.
  int Nearest(int r, int g, int b) const;
};

enum class ModelRounding { kTowardZero, kFloor };

struct ModelResult {
  std::vector<std::vector<int>> image;  // palette index per pixel, line by line
  std::vector<std::vector<int>> mask;   // the same, with the white index where transparent
};

// Dithers `lines` (each converted in turn, as the display image receives them) onto `palette`.
ModelResult DitherModel(const std::vector<std::vector<ModelPixel>>& lines,
                        const ModelPalette& palette, ModelRounding rounding);
