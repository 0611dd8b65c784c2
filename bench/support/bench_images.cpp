/*
 * Computes pictures from formulas and has libjpeg and giflib encode them straight into byte
 * vectors. Both random sequences start from fixed seeds, so equal arguments give equal pixels on
 * every run. The JPEG goes through a buffer that libjpeg allocates; the GIF builders hand their
 * result vector to giflib as user data, and AppendToVector extends it as the encoder writes.
 */
#include "bench/support/bench_images.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

namespace {

std::vector<unsigned char> PhotoPixels(int width, int height) {
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  uint32_t seed = 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The top four bits give 0 to 15, so noise is -8 to 7; the low bits of such a generator
      // repeat after short periods.
      int noise = static_cast<int>(seed >> 28) - 8;
      int r = x * 255 / width, g = y * 255 / height, b = (x + y) / 30 % 256;
      // Every fifth 97 x 61 cell along a row or column gets inverted red and flat blue, which
      // makes hard edges.
      if (((x / 97) + (y / 61)) % 5 == 0) r = 255 - r, b = 40;
      int dx = x % 400 - 200, dy = y % 300 - 150;
      if (dx * dx + dy * dy < 90 * 90) g = 230 - g / 2;
      unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      // Without the clamp, 255 + 7 would wrap to 6 and leave a dark speck.
      p[0] = static_cast<unsigned char>(std::clamp(r + noise, 0, 255));
      p[1] = static_cast<unsigned char>(std::clamp(g + noise, 0, 255));
      p[2] = static_cast<unsigned char>(std::clamp(b + noise, 0, 255));
    }
  }
  return rgb;
}

int AppendToVector(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<BYTE>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  // giflib takes any other count as a failed write.
  return count;
}

}  // namespace

std::vector<BYTE> MakeBenchJpeg(int width, int height, int quality, bool subsampled,
                                bool progressive) {
  std::vector<unsigned char> rgb = PhotoPixels(width, height);
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // Null and zero make libjpeg allocate and grow the buffer itself; the caller must free it.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  // Must follow jpeg_set_defaults, which resets the factors. Chroma stays at 1 x 1, so 2 x 2 luma
  // halves it both ways.
  info.comp_info[0].h_samp_factor = subsampled ? 2 : 1;
  info.comp_info[0].v_samp_factor = subsampled ? 2 : 1;
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = &rgb[static_cast<size_t>(info.next_scanline) * width * 3];
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<BYTE> file(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return file;
}

std::vector<BYTE> MakeBenchGif(int width, int height, int noise) {
  std::vector<GifPixelType> pixels(static_cast<size_t>(width) * height);
  std::mt19937 random(1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double v = 96 + 60 * std::sin(x / 37.0) + 50 * std::cos(y / 23.0 + x / 91.0);
      // Noise 2 adds -2 to 2, noise 0 nothing. The sum can fall below zero, and the mask then
      // wraps it: -10 becomes index 246.
      int noisy = static_cast<int>(v) + static_cast<int>(random() % (2 * noise + 1)) - noise;
      pixels[static_cast<size_t>(y) * width + x] = static_cast<GifPixelType>(noisy & 0xFF);
    }
  }
  std::vector<BYTE> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendToVector, &error);
  std::vector<GifColorType> colours(256);
  for (int i = 0; i < 256; ++i) {
    colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                  static_cast<GifByteType>(i * 7)};
  }
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
  for (int y = 0; y < height; ++y) EGifPutLine(gif, &pixels[static_cast<size_t>(y) * width], width);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

std::vector<BYTE> MakeBandsGif(int width, int height) {
  std::vector<BYTE> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendToVector, &error);
  std::vector<GifColorType> colours(16);
  for (int i = 0; i < 16; ++i) {
    colours[i] = {GifByteType(i * 17), GifByteType(255 - i * 13), GifByteType(i * 40 % 256)};
  }
  ColorMapObject* map = GifMakeMapObject(16, colours.data());
  EGifPutScreenDesc(gif, width, height, 4, 0, map);
  EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
  std::vector<GifPixelType> line(width);
  for (int y = 0; y < height; ++y) {
    // With height 4000, rows 0 to 249 get index 0 and row 3999 gets 15, so the index stays inside
    // the 16 colours.
    std::fill(line.begin(), line.end(), GifPixelType(y * 16 / height));
    EGifPutLine(gif, line.data(), width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}
