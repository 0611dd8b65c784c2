/*
 * Compresses a 24-bit bitmap to the output stream, as a one-component JPEG when no pixel has
 * colour. Write scans the pixels first, since the result decides the scratch row, the input colour
 * space and the sampling that Configure sets. After setjmp, a libjpeg error lands in one branch
 * that frees the codec and the row and reports a write error.
 */
#include "imaging/formats/jpeg_writer.h"

#include <csetjmp>
#include <cstdio>
#include <new>

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include "imaging/engine_bitmap.h"
#include "imaging/output_file.h"

namespace {

struct TWJpegError {
  // Must stay first, because ErrorExit casts cinfo->err, which points here, to TWJpegError.
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<TWJpegError*>(cinfo->err)->jump, 1); }
void OutputMessage(j_common_ptr) {}
void EmitMessage(j_common_ptr, int) {}

void Configure(jpeg_compress_struct& cinfo, const LBITMAPHANDLE* bitmap,
               const TWSaveOptions& options, bool grey) {
  cinfo.image_width = JDIMENSION(bitmap->Width);
  cinfo.image_height = JDIMENSION(bitmap->Height);
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  // Reads in_color_space, so that must be set already. It also resets sampling, density and scan
  // script, so the settings below have to follow it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, options.nQuality, TRUE);
  int code = options.nFormat;
  // Only the first component's factors change; chroma stays at 1x1 from the defaults.
  // L_FMT_JPEG_420 gives h 2 and v 2; a code not listed here gives h 2 and v 1, not progressive.
  int h = code == L_FMT_JPEG_444 || code == L_FMT_JPEG_PROG_444 ? 1 : 2;
  int v = code == L_FMT_JPEG_420 || code == L_FMT_JPEG_PROG_420 ? 2 : 1;
  cinfo.comp_info[0].h_samp_factor = grey ? 1 : h;
  cinfo.comp_info[0].v_samp_factor = grey ? 1 : v;
  if (code == L_FMT_JPEG_PROG_420 || code == L_FMT_JPEG_PROG_422 || code == L_FMT_JPEG_PROG_444)
    jpeg_simple_progression(&cinfo);
  // The density fields are 16 bits wide. If either value does not fit or is not positive, both are
  // left out.
  if (bitmap->XResolution > 0 && bitmap->XResolution < 65536 && bitmap->YResolution > 0 &&
      bitmap->YResolution < 65536) {
    cinfo.density_unit = 1;
    cinfo.X_density = UINT16(bitmap->XResolution);
    cinfo.Y_density = UINT16(bitmap->YResolution);
  }
}

bool AllGrey(const LBITMAPHANDLE* bitmap) {
  for (int y = 0; y < bitmap->Height; ++y) {
    const BYTE* p = CTWEngineBitmap::Row(bitmap, y);
    for (int x = 0; x < bitmap->Width; ++x, p += 3)
      if (p[0] != p[1] || p[0] != p[2]) return false;
  }
  return true;
}

}  // namespace

int CTWJpegWriter::Write(const LBITMAPHANDLE* bitmap, const TWSaveOptions& options,
                         CTWOutputFile& out) {
  if (bitmap->BitsPerPixel != 24) return L_ERROR_BITS_PER_PIXEL;
  volatile bool grey = AllGrey(bitmap);
  // Allocated before setjmp so that the error branch can free it; it is null for colour, which
  // delete[] accepts.
  JSAMPLE* volatile line = grey ? new (std::nothrow) JSAMPLE[size_t(bitmap->Width)] : nullptr;
  if (grey && !line) return L_ERROR_NO_MEMORY;
  jpeg_compress_struct cinfo;
  TWJpegError error;
  cinfo.err = jpeg_std_error(&error.pub);
  error.pub.error_exit = ErrorExit;
  error.pub.output_message = OutputMessage;
  error.pub.emit_message = EmitMessage;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&cinfo);
    delete[] line;
    return L_ERROR_FILE_WRITE;
  }
  // Called after setjmp, because creating the codec can itself raise an error.
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out.Stream());
  Configure(cinfo, bitmap, options, grey);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    BYTE* row = CTWEngineBitmap::ShownRow(bitmap, int(cinfo.next_scanline));
    // In a grey bitmap the three bytes of a pixel are equal, so the first one stands for the
    // pixel.
    if (grey)
      for (int x = 0; x < bitmap->Width; ++x) line[x] = row[3 * x];
    JSAMPROW target = grey ? line : row;
    jpeg_write_scanlines(&cinfo, &target, 1);
  }
  // Writes out what is still buffered; the stream itself stays open for its owner.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  delete[] line;
  return L_SUCCESS;
}
