/*
 * Writes a bitmap as an uncompressed BMP: one 54-byte header built in memory, then the palette,
 * then the pixel rows in stored order. The caller must already have brought the bitmap to a depth
 * the format table lists for BMP, as nothing is converted here. The first short write stops the
 * output and is reported as a write error.
 */
#include "imaging/formats/bmp_writer.h"

#include "imaging/engine_bitmap.h"
#include "imaging/formats/byte_order.h"
#include "imaging/output_file.h"

int CTWBmpWriter::Write(const LBITMAPHANDLE* bitmap, const TWSaveOptions&, CTWOutputFile& out) {
  int bits = bitmap->BitsPerPixel;
  // The palette is always written in full for the depth, whatever nColors says: at 8 bits, 256
  // entries put the pixels at 54 + 1024 = 1078.
  int colours = bits <= 8 ? 1 << bits : 0;
  size_t stride = size_t(bitmap->BytesPerLine);
  size_t offset = 14 + 40 + size_t(colours) * 4;
  unsigned long long total = offset + stride * size_t(bitmap->Height);
  // The file size field has only 32 bits.
  if (total > 0xFFFFFFFFull) return L_ERROR_IMAGE_TOO_LARGE;
  // Bytes not set below stay zero, which covers the reserved words and marks the data as
  // uncompressed.
  BYTE header[54] = {'B', 'M'};
  WriteLe32(header + 2, DWORD(total));
  WriteLe32(header + 10, DWORD(offset));
  WriteLe32(header + 14, 40);
  WriteLe32(header + 18, DWORD(bitmap->Width));
  // A positive height declares bottom-up rows, matching the order in which Row returns them.
  WriteLe32(header + 22, DWORD(bitmap->Height));
  WriteLe16(header + 26, 1);
  WriteLe16(header + 28, DWORD(bits));
  WriteLe32(header + 34, DWORD(stride * size_t(bitmap->Height)));
  // Dots per inch to pixels per metre.
  WriteLe32(header + 38, DWORD((long long)(bitmap->XResolution) * 10000 / 254));
  WriteLe32(header + 42, DWORD((long long)(bitmap->YResolution) * 10000 / 254));
  WriteLe32(header + 46, DWORD(colours));
  FILE* f = out.Stream();
  bool ok = fwrite(header, 1, sizeof(header), f) == sizeof(header);
  for (int i = 0; i < colours && ok; ++i) {
    const RGBQUAD& q = bitmap->Palette[i];
    BYTE entry[4] = {q.rgbBlue, q.rgbGreen, q.rgbRed, 0};
    ok = fwrite(entry, 1, 4, f) == 4;
  }
  for (int y = 0; y < bitmap->Height && ok; ++y)
    ok = fwrite(CTWEngineBitmap::Row(bitmap, y), 1, stride, f) == stride;
  return ok ? L_SUCCESS : L_ERROR_FILE_WRITE;
}
