/*
 * Keeps one constant row per image format and answers three lookups over the rows. Sniff finds a
 * row from a file's leading bytes, ForCode finds one from a format code, and WriteDepth picks a
 * depth that a given row's writer takes. The rows are static, so the pointers handed out stay
 * valid for the whole run and are not to be freed.
 */
#include "imaging/format_table.h"

#include "imaging/formats/bmp_reader.h"
#include "imaging/formats/bmp_writer.h"
#include "imaging/formats/gif_reader.h"
#include "imaging/formats/gif_writer.h"
#include "imaging/formats/jpeg_reader.h"
#include "imaging/formats/jpeg_writer.h"
#include "imaging/formats/png_reader.h"
#include "imaging/formats/png_writer.h"
#include "imaging/formats/tiff_reader.h"
#include "imaging/formats/tiff_writer.h"
#include "imaging/formats/xbm_reader.h"
#include "imaging/formats/xbm_writer.h"

static const TWFormat s_formats[] = {
    {"JPEG",
     {L_FMT_JPEG_420, L_FMT_JPEG_444, L_FMT_JPEG_422, L_FMT_JPEG_PROG_420, L_FMT_JPEG_PROG_444,
      L_FMT_JPEG_PROG_422},
     CTWJpegReader::Sniff,
     CTWJpegReader::Info,
     CTWJpegReader::Read,
     CTWJpegWriter::Write,
     DepthBit(24)},
    {"PNG",
     {L_FMT_PNG},
     CTWPngReader::Sniff,
     CTWPngReader::Info,
     CTWPngReader::Read,
     CTWPngWriter::Write,
     DepthBit(1) | DepthBit(4) | DepthBit(8) | DepthBit(24)},
    {"GIF",
     {L_FMT_GIF},
     CTWGifReader::Sniff,
     CTWGifReader::Info,
     CTWGifReader::Read,
     CTWGifWriter::Write,
     DepthBit(8)},
    {"TIFF",
     {L_FMT_TIFF},
     CTWTiffReader::Sniff,
     CTWTiffReader::Info,
     CTWTiffReader::Read,
     CTWTiffWriter::Write,
     DepthBit(1) | DepthBit(4) | DepthBit(8) | DepthBit(16) | DepthBit(24)},
    {"BMP",
     {L_FMT_BMP},
     CTWBmpReader::Sniff,
     CTWBmpReader::Info,
     CTWBmpReader::Read,
     CTWBmpWriter::Write,
     DepthBit(1) | DepthBit(4) | DepthBit(8) | DepthBit(24)},
    // Last: the only format recognised from text rather than a signature.
    {"XBM",
     {L_FMT_XBM},
     CTWXbmReader::Sniff,
     CTWXbmReader::Info,
     CTWXbmReader::Read,
     CTWXbmWriter::Write,
     DepthBit(1)},
};

// Rows are tried in table order and the first one that accepts the bytes wins, so a looser test
// belongs further down.
const TWFormat* CTWFormatTable::Sniff(const BYTE* data, size_t size) {
  for (const TWFormat& format : s_formats)
    if (format.Sniff(data, size)) return &format;
  return nullptr;
}

const TWFormat* CTWFormatTable::ForCode(int code) {
  // Rows with fewer than six codes are padded with zeros, so zero is skipped; otherwise code 0
  // would match such a row.
  for (const TWFormat& format : s_formats)
    for (int c : format.nCodes)
      if (c != 0 && c == code) return &format;
  return nullptr;
}

// A 16-bit bitmap goes to PNG at 24, the first depth from 16 up in its mask. A 24-bit one goes to
// GIF at 8: nothing from 24 up fits, so the second loop searches down. An empty mask gives 0.
int CTWFormatTable::WriteDepth(const TWFormat& format, int bits) {
  static const int kDepths[] = {1, 4, 8, 16, 24, 32};
  for (int d : kDepths)
    if (d >= bits && (format.uWritableDepths & DepthBit(d))) return d;
  for (int i = 5; i >= 0; --i)
    if (format.uWritableDepths & DepthBit(kDepths[i])) return kDepths[i];
  return 0;
}
