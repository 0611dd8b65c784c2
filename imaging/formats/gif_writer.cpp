/*
 * Writes one 8-bit bitmap as a single-image GIF, with giflib doing the compression and passing its
 * output through WriteFn to the stream. Write opens the encoder, WriteImage sends the screen,
 * colour table and lines in that order, and the encoder is closed whether or not that worked.
 */
#include "imaging/formats/gif_writer.h"

#include <gif_lib.h>

#include <cstdio>

#include "imaging/engine_bitmap.h"
#include "imaging/output_file.h"

namespace {

int WriteFn(GifFileType* gif, const GifByteType* data, int length) {
  return int(fwrite(data, 1, size_t(length), static_cast<FILE*>(gif->UserData)));
}

int WriteImage(GifFileType* gif, const LBITMAPHANDLE* bitmap) {
  // A colour count outside 1 to 256 is taken as a full palette.
  int count = bitmap->nColors > 0 && bitmap->nColors <= 256 ? bitmap->nColors : 256;
  // Colour tables need a power of two: 5 colours give a table of 8.
  int size = 2;
  while (size < count) size *= 2;
  ColorMapObject* map = GifMakeMapObject(size, nullptr);
  if (!map) return L_ERROR_NO_MEMORY;
  for (int i = 0; i < count; ++i)
    map->Colors[i] = GifColorType{bitmap->Palette[i].rgbRed, bitmap->Palette[i].rgbGreen,
                                  bitmap->Palette[i].rgbBlue};
  int status =
      EGifPutScreenDesc(gif, bitmap->Width, bitmap->Height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, bitmap->Width, bitmap->Height, false, nullptr) == GIF_OK
          ? L_SUCCESS
          : L_ERROR_FILE_WRITE;
  // giflib keeps its own copy of the table, so this one can go before the lines are written.
  GifFreeMapObject(map);
  for (int y = 0; y < bitmap->Height && status == L_SUCCESS; ++y)
    if (EGifPutLine(gif, CTWEngineBitmap::ShownRow(bitmap, y), bitmap->Width) != GIF_OK)
      status = L_ERROR_FILE_WRITE;
  return status;
}

}  // namespace

int CTWGifWriter::Write(const LBITMAPHANDLE* bitmap, const TWSaveOptions&, CTWOutputFile& out) {
  // GIF stores dimensions in 16 bits, and lines go out as one byte per pixel.
  if (bitmap->BitsPerPixel != 8 || bitmap->Width > 65535 || bitmap->Height > 65535)
    return L_ERROR_BITS_PER_PIXEL;
  int error = 0;
  GifFileType* gif = EGifOpen(out.Stream(), WriteFn, &error);
  if (!gif) return L_ERROR_FILE_WRITE;
  EGifSetGifVersion(gif, true);
  int status = WriteImage(gif, bitmap);
  // Closing writes the trailer, so a failure here also means an incomplete file.
  if (EGifCloseFile(gif, &error) != GIF_OK) status = L_ERROR_FILE_WRITE;
  return status;
}
