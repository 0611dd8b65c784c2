/* Prints what giflib's DGifSlurp reads from a GIF, for reference.txt:
 *   line 1: width height interlaced transparent colours
 *   line 2: the first image's colour table (its local one, else the global one) as hex red, green,
 *           blue bytes ("-" for none)
 *   line 3: the first image's indices as hex, top line first (DGifSlurp undoes the interlace)
 * Exit status 1 when giflib refuses the file. */
#include <gif_lib.h>
#include <stdio.h>

static void hex(const unsigned char* bytes, long count) {
  for (long i = 0; i < count; ++i) printf("%02x", bytes[i]);
  printf("\n");
}

int main(int argc, char** argv) {
  int error = 0;
  if (argc != 2) return 2;
  GifFileType* gif = DGifOpenFileName(argv[1], &error);
  if (!gif) return 1;
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    DGifCloseFile(gif, &error);
    return 1;
  }
  SavedImage* image = &gif->SavedImages[0];
  GraphicsControlBlock control = {0, 0, 0, NO_TRANSPARENT_COLOR};
  DGifSavedExtensionToGCB(gif, 0, &control);
  ColorMapObject* map = image->ImageDesc.ColorMap ? image->ImageDesc.ColorMap : gif->SColorMap;
  printf("%d %d %d %d %d\n", image->ImageDesc.Width, image->ImageDesc.Height,
         image->ImageDesc.Interlace ? 1 : 0, control.TransparentColor, map ? map->ColorCount : 0);
  if (map) {
    for (int i = 0; i < map->ColorCount; ++i) {
      printf("%02x%02x%02x", map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    }
    printf("\n");
  } else {
    printf("-\n");
  }
  hex(image->RasterBits, (long)image->ImageDesc.Width * image->ImageDesc.Height);
  DGifCloseFile(gif, &error);
  return 0;
}
