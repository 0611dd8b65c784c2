#include "tests/lumora/decoders/jpeg_reference.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>

namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info) {
  ErrorManager* manager = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  longjmp(manager->jump, 1);
}

void Quiet(j_common_ptr, int) {}

}  // namespace

ReferenceCoefficients ReadReferenceCoefficients(const std::vector<BYTE>& file) {
  ReferenceCoefficients result;
  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.emit_message = Quiet;
  if (setjmp(errors.jump)) {
    result.error = errors.message;
    jpeg_destroy_decompress(&info);
    return result;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), file.size());
  jpeg_read_header(&info, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
  result.width = info.image_width;
  result.height = info.image_height;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    ReferenceComponent out;
    out.h = component.h_samp_factor;
    out.v = component.v_samp_factor;
    // A frame of one component is coded block by block, without MCU padding.
    int roundH = info.num_components == 1 ? 1 : out.h;
    int roundV = info.num_components == 1 ? 1 : out.v;
    out.blocksWide = (component.width_in_blocks + roundH - 1) / roundH * roundH;
    out.blocksHigh = (component.height_in_blocks + roundV - 1) / roundV * roundV;
    for (int row = 0; row < out.blocksHigh; ++row) {
      JBLOCKARRAY line = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info),
                                                         arrays[c], row, 1, FALSE);
      for (int col = 0; col < out.blocksWide; ++col) {
        std::array<short, 64> block;
        for (int i = 0; i < 64; ++i) block[i] = line[0][col][i];
        out.blocks.push_back(block);
      }
    }
    result.components.push_back(out);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  result.ok = true;
  return result;
}

ReferencePicture DecodeReference(const std::vector<BYTE>& file, bool replicate) {
  ReferencePicture result;
  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.emit_message = Quiet;
  if (setjmp(errors.jump)) {
    result.error = errors.message;
    jpeg_destroy_decompress(&info);
    return result;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), file.size());
  jpeg_read_header(&info, TRUE);
  result.components = info.num_components;
  info.out_color_space = JCS_RGB;
  if (replicate) info.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&info);
  result.width = info.output_width;
  result.height = info.output_height;
  result.rgb.resize(static_cast<size_t>(result.width) * result.height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = result.rgb.data() + static_cast<size_t>(info.output_scanline) * result.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  result.ok = true;
  return result;
}
