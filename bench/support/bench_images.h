// Test images the benchmarks decode, made in memory with the peer libraries' own encoders so that
// no large file is committed: a photograph-like JPEG (gradients, edges and noise) and a GIF of
// smooth colour areas with optional noise.
#pragma once

#include <vector>

#include "platform/types.h"

// A baseline JPEG of the given size and quality, 4:2:0 (or 4:4:4 when not subsampled), written by
// libjpeg-turbo; with `progressive`, the same picture in libjpeg's default progressive scans.
std::vector<BYTE> MakeBenchJpeg(int width, int height, int quality, bool subsampled = true,
                                bool progressive = false);

// A 256-colour GIF written by giflib; with `noise` 0 it compresses like a drawing, with a few
// levels of noise about like a photograph reduced to a palette.
std::vector<BYTE> MakeBenchGif(int width, int height, int noise);

// Sixteen bands of one colour each, a 16-colour GIF written by giflib: a few kilobytes for many
// megapixels, decoded from long strings.
std::vector<BYTE> MakeBandsGif(int width, int height);
