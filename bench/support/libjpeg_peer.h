// libjpeg-turbo as the JPEG benchmarks' peer: a file in memory decompressed to BGR rows with
// default settings.
#pragma once

#include <jpeglib.h>

#include <vector>

#include "platform/types.h"

// Reads the header and starts decompressing to BGR.
inline void StartLibjpegBgr(jpeg_decompress_struct& info, jpeg_error_mgr& errors,
                            const std::vector<BYTE>& file) {
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), file.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
}

// Reads the rows left one at a time into `row` and ends the decompression.
inline void FinishLibjpegBgr(jpeg_decompress_struct& info, std::vector<BYTE>& row) {
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}
