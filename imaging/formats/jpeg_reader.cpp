/*
 * Reads one JPEG from memory, either to describe it or to decode it into a bitmap. Both entry
 * points call setjmp, then Begin, which parses the header, then Describe, whose LFILEINFO also
 * sizes the bitmap; Read goes on to Decode, row by row. A libjpeg error in these steps jumps back
 * to the setjmp frame, which destroys the codec and reports a corrupt file. Damage that libjpeg
 * only warns about is remembered in bDamaged and checked after the last row.
 */
#include "imaging/formats/jpeg_reader.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

// jpeglib.h needs FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "imaging/engine_bitmap.h"
#include "imaging/formats/byte_order.h"
#include "imaging/input_file.h"

namespace {

// Hostile progressive files can carry thousands of tiny scans; real ones have a few dozen.
const int kMaxScans = 1000;
const long kMaxCodecMemory = 1l << 30;

// libjpeg reports errors by calling error_exit, which must not return: it jumps back to the
// frame that called setjmp. Those frames hold only trivially destructible locals.
struct TWJpegError {
  // Must stay the first member: libjpeg hands back a pointer to it as cinfo->err, and the
  // callbacks cast that pointer to TWJpegError.
  jpeg_error_mgr pub;
  jmp_buf jump;
  bool bDamaged;
};

void ErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<TWJpegError*>(cinfo->err)->jump, 1); }
void OutputMessage(j_common_ptr) {}
// Warnings are never printed; those that mean damaged or missing data mark the load as failed.
void EmitMessage(j_common_ptr cinfo, int level) {
  // Levels of 0 and up are trace messages; warnings come in negative.
  if (level >= 0) return;
  int code = cinfo->err->msg_code;
  if (code != JWRN_EXTRANEOUS_DATA && code != JWRN_JFIF_MAJOR && code != JWRN_ADOBE_XFORM &&
      code != JWRN_BOGUS_ICC)
    reinterpret_cast<TWJpegError*>(cinfo->err)->bDamaged = true;
}
void Progress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  // ERREXIT ends in ErrorExit, so a file with too many scans leaves through the longjmp.
  if (d->input_scan_number > kMaxScans) ERREXIT(cinfo, JERR_BAD_SCAN_SCRIPT);
}

struct TWJpegSession {
  jpeg_decompress_struct cinfo;
  TWJpegError error;
  jpeg_progress_mgr progress;
};

void Begin(TWJpegSession& s, const CTWInputFile& file) {
  // The error manager goes in before jpeg_create_decompress, which can already fail. The memory
  // limit and progress hook go in after it, because it clears the rest of the struct.
  s.cinfo.err = jpeg_std_error(&s.error.pub);
  s.error.pub.error_exit = ErrorExit;
  s.error.pub.output_message = OutputMessage;
  s.error.pub.emit_message = EmitMessage;
  s.error.bDamaged = false;
  jpeg_create_decompress(&s.cinfo);
  s.cinfo.mem->max_memory_to_use = kMaxCodecMemory;
  s.progress.progress_monitor = Progress;
  s.cinfo.progress = &s.progress;
  // libjpeg reads these bytes in place, so the file must outlive the session.
  jpeg_mem_src(&s.cinfo, file.Data(), static_cast<unsigned long>(file.Size()));
  // Has to come before jpeg_read_header, or the APP1 segments would be skipped and OrientationOf
  // would find nothing.
  jpeg_save_markers(&s.cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&s.cinfo, TRUE);
}

int FormatCode(const jpeg_decompress_struct& cinfo) {
  bool progressive = cinfo.progressive_mode;
  int h = cinfo.comp_info[0].h_samp_factor, v = cinfo.comp_info[0].v_samp_factor;
  bool chromaFull = true;
  for (int c = 1; c < cinfo.num_components; ++c)
    chromaFull = chromaFull && cinfo.comp_info[c].h_samp_factor == 1 &&
                 cinfo.comp_info[c].v_samp_factor == 1;
  if (cinfo.num_components == 1 || (chromaFull && h == 1 && v == 1))
    return progressive ? L_FMT_JPEG_PROG_444 : L_FMT_JPEG_444;
  if (chromaFull && h == 2 && v == 1) return progressive ? L_FMT_JPEG_PROG_422 : L_FMT_JPEG_422;
  if (chromaFull && h == 2 && v == 2) return progressive ? L_FMT_JPEG_PROG_420 : L_FMT_JPEG_420;
  // Layouts without a code of their own end here: h 1 with v 2 gives L_FMT_JPEG_420, or
  // L_FMT_JPEG_PROG_422 when progressive.
  return progressive ? L_FMT_JPEG_PROG_422 : L_FMT_JPEG_420;
}

int OrientationOf(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1) {
      // Other APP1 payloads, such as XMP, give 0, so the search moves on to the next segment.
      int o = CTWJpegReader::ExifOrientation(m->data, m->data_length);
      if (o) return o;
    }
  return 0;
}

bool IsCmyk(const jpeg_decompress_struct& cinfo) {
  return cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
}

void Describe(const jpeg_decompress_struct& cinfo, LFILEINFO* info) {
  info->Format = static_cast<signed char>(FormatCode(cinfo));
  info->Compression =
      cinfo.progressive_mode ? (cinfo.arith_code ? 0xCA : 0xC2) : (cinfo.arith_code ? 0xC9 : 0xC0);
  info->Width = LONG(cinfo.image_width);
  info->Height = LONG(cinfo.image_height);
  bool grey = cinfo.num_components == 1;
  // The depth of the loaded bitmap, not of the file: CMYK also gives 24, because Decode turns it
  // into BGR.
  info->BitsPerPixel = grey ? 8 : 24;
  info->BitsPerSample = cinfo.data_precision;
  info->SamplesPerPixel = cinfo.num_components;
  info->Flags = (cinfo.progressive_mode ? L_INFO_INTERLACED : 0) | (grey ? L_INFO_GREY : 0) |
                (IsCmyk(cinfo) ? L_INFO_CMYK : 0);
  info->ExifOrientation = OrientationOf(cinfo);
  if (cinfo.saw_JFIF_marker && cinfo.density_unit == 1) {
    info->XResolution = cinfo.X_density;
    info->YResolution = cinfo.Y_density;
  } else if (cinfo.saw_JFIF_marker && cinfo.density_unit == 2) {
    // Dots per centimetre to dots per inch, rounded: 118 gives (118 * 254 + 50) / 100 = 300.
    info->XResolution = LONG((cinfo.X_density * 254 + 50) / 100);
    info->YResolution = LONG((cinfo.Y_density * 254 + 50) / 100);
  }
  info->TotalPages = 1;
}

// Inks to RGB: each channel is (1 - ink) * (1 - black). Adobe writes the inks inverted, so its
// samples already are 1 - ink.
void CmykRowToBgr(const BYTE* in, BYTE* out, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
    int c = in[0], m = in[1], y = in[2], k = in[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    // Yellow absorbs blue, magenta green and cyan red, hence the order. Adding 127 rounds to
    // nearest: 200 and 200 give 40127 / 255 = 157, where plain division gives 156.
    out[0] = BYTE((y * k + 127) / 255);
    out[1] = BYTE((m * k + 127) / 255);
    out[2] = BYTE((c * k + 127) / 255);
  }
}

int Decode(TWJpegSession& s, LBITMAPHANDLE* bitmap, JSAMPLE* cmykRow) {
  jpeg_decompress_struct& cinfo = s.cinfo;
  bool cmyk = IsCmyk(cinfo);
  jpeg_start_decompress(&cinfo);
  JDIMENSION width = cinfo.output_width;
  while (cinfo.output_scanline < cinfo.output_height) {
    BYTE* row = CTWEngineBitmap::ShownRow(bitmap, int(cinfo.output_scanline));
    // Four-byte CMYK pixels do not fit a 24-bit row, so they pass through the scratch row; other
    // files decode straight into the bitmap.
    JSAMPROW target = cmyk ? cmykRow : row;
    if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) return L_ERROR_FILE_CORRUPT;
    if (cmyk) CmykRowToBgr(cmykRow, row, width, cinfo.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&cinfo);
  return s.error.bDamaged ? L_ERROR_FILE_CORRUPT : L_SUCCESS;
}

}  // namespace

bool CTWJpegReader::Sniff(const BYTE* data, size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

int CTWJpegReader::ExifOrientation(const BYTE* p, size_t size) {
  // Six signature bytes and the eight-byte TIFF header make 14, so the header reads below stay
  // inside the segment.
  if (size < 14 || std::memcmp(p, "Exif\0\0", 6) != 0) return 0;
  const BYTE* tiff = p + 6;
  size_t n = size - 6;
  bool le = tiff[0] == 'I' && tiff[1] == 'I';
  if (!le && !(tiff[0] == 'M' && tiff[1] == 'M')) return 0;
  auto u16 = [&](size_t o) { return le ? ReadLe16(tiff + o) : ReadBe16(tiff + o); };
  auto u32 = [&](size_t o) { return le ? ReadLe32(tiff + o) : ReadBe32(tiff + o); };
  // Offsets count from the TIFF header, not from p. Testing ifd > n first keeps n - ifd from
  // wrapping.
  size_t ifd = u32(4);
  if (ifd > n || n - ifd < 2) return 0;
  size_t count = u16(ifd);
  for (size_t i = 0; i < count; ++i) {
    // A 2-byte count precedes the 12-byte entries: with ifd at 8 they start at 10, 22, 34.
    size_t e = ifd + 2 + 12 * i;
    if (e > n || n - e < 12) return 0;
    if (u16(e) == 0x0112 && u16(e + 2) == 3) {
      int v = u16(e + 8);
      return v >= 1 && v <= 8 ? v : 0;
    }
  }
  return 0;
}

int CTWJpegReader::Info(const CTWInputFile& file, int page, LFILEINFO* info) {
  TWJpegSession s;
  if (setjmp(s.error.jump)) {
    jpeg_destroy_decompress(&s.cinfo);
    return L_ERROR_FILE_CORRUPT;
  }
  Begin(s, file);
  Describe(s.cinfo, info);
  jpeg_destroy_decompress(&s.cinfo);
  // Tested after Describe, so info is filled in even when the page does not exist.
  if (page > 1) return L_ERROR_PAGE_NOT_FOUND;
  int status = CTWEngineBitmap::CheckSize(info->Width, info->Height, info->BitsPerPixel);
  // The size came from the file, so what CheckSize calls a bad parameter is a corrupt file to the
  // caller.
  return status == L_ERROR_INV_PARAMETER ? L_ERROR_FILE_CORRUPT : status;
}

int CTWJpegReader::Read(const CTWInputFile& file, int page, LBITMAPHANDLE* bitmap) {
  if (page > 1) return L_ERROR_PAGE_NOT_FOUND;
  TWJpegSession s;
  // Volatile because it is assigned after setjmp; otherwise its value would be indeterminate after
  // a jump, when delete[] needs it.
  JSAMPLE* volatile cmykRow = nullptr;
  if (setjmp(s.error.jump)) {
    jpeg_destroy_decompress(&s.cinfo);
    delete[] cmykRow;
    return L_ERROR_FILE_CORRUPT;
  }
  Begin(s, file);
  LFILEINFO info{};
  Describe(s.cinfo, &info);
  int status = CTWEngineBitmap::CheckSize(info.Width, info.Height, info.BitsPerPixel);
  if (status == L_SUCCESS)
    status = CTWEngineBitmap::Allocate(bitmap, info.Width, info.Height, info.BitsPerPixel);
  if (status == L_SUCCESS && IsCmyk(s.cinfo)) {
    // libjpeg converts YCCK to CMYK but not to RGB, so CmykRowToBgr does the rest. The output
    // space must be set after jpeg_read_header, which picks a default, and before
    // jpeg_start_decompress.
    s.cinfo.out_color_space = JCS_CMYK;
    cmykRow = new (std::nothrow) JSAMPLE[size_t(info.Width) * 4];
    if (!cmykRow) status = L_ERROR_NO_MEMORY;
  } else if (status == L_SUCCESS) {
    s.cinfo.out_color_space = info.BitsPerPixel == 8 ? JCS_GRAYSCALE : JCS_EXT_BGR;
  }
  if (status == L_SUCCESS) {
    bitmap->nExifOrientation = info.ExifOrientation;
    bitmap->XResolution = info.XResolution;
    bitmap->YResolution = info.YResolution;
    bitmap->Format = info.Format;
    status = Decode(s, bitmap, cmykRow);
  }
  jpeg_destroy_decompress(&s.cinfo);
  delete[] cmykRow;
  return status == L_ERROR_INV_PARAMETER ? L_ERROR_FILE_CORRUPT : status;
}
