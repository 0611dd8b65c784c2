// libpng's entry points: the stream's PNG decoder reads with them, the tool writes PNG pictures.
#pragma once

#include <png.h>

#include <csetjmp>

#include "lumora/codecs/codec_library.h"

// clang-format off
#define TW_LIBPNG_ENTRIES(X)                                                                       \
  X(png_create_read_struct) X(png_create_write_struct) X(png_create_info_struct)                   \
  X(png_destroy_read_struct) X(png_destroy_write_struct) X(png_set_longjmp_fn) X(png_longjmp)      \
  X(png_error) X(png_get_error_ptr) X(png_set_user_limits) X(png_set_progressive_read_fn)          \
  X(png_get_progressive_ptr) X(png_process_data) X(png_read_update_info) X(png_get_image_width)    \
  X(png_get_image_height) X(png_get_bit_depth) X(png_get_color_type) X(png_get_interlace_type)     \
  X(png_get_rowbytes) X(png_get_valid) X(png_get_PLTE) X(png_get_tRNS) X(png_set_scale_16)         \
  X(png_set_packing) X(png_set_tRNS_to_alpha) X(png_set_gray_to_rgb) X(png_set_bgr)                \
  X(png_set_write_fn) X(png_get_io_ptr) X(png_set_compression_level) X(png_set_filter)             \
  X(png_set_compression_mem_level) X(png_set_compression_window_bits) X(png_set_IHDR)              \
  X(png_write_info) X(png_write_row) X(png_write_end)
// clang-format on

struct TWLibpng {
  TW_LIBPNG_ENTRIES(TW_CODEC_SLOT)
};

// png_jmpbuf through the table: where libpng's errors jump to.
#define TW_PNG_JMPBUF(pApi, png) (*(pApi)->png_set_longjmp_fn((png), longjmp, sizeof(jmp_buf)))

// Loads libpng at the first call; null when it cannot be loaded.
const TWLibpng* TWGetLibpng();
