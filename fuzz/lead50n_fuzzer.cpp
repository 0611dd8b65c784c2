// The imaging engine's file entry points on any bytes: L_FileInfo, then L_LoadBitmap of the first
// and second page at the file's own depth and at 8 bits. The bytes are read from a memory file,
// as the engine reads every file by its path.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "imaging/include/tarnwick/lead50n.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = memfd_create("lead50n-fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != ssize_t(size)) {
    close(fd);
    return 0;
  }
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  auto* bitmap = static_cast<LBITMAPHANDLE*>(std::calloc(1, sizeof(LBITMAPHANDLE)));
  LTIFFOPTIONS options{};
  for (int page : {L_PAGE_COUNT, 2}) {
    options.PageNumber = page;
    L_SetTIFFOption(&options);
    LFILEINFO info{};
    L_FileInfo(path, &info);
    for (int bits : {0, 8}) {
      L_InitBitmap(bitmap, 0, 0, 0);
      if (L_LoadBitmap(path, bitmap, bits, L_ORDER_BGR) == L_SUCCESS) L_GetPixelColor(bitmap, 0, 0);
      if (bitmap->Flags & L_BITMAP_ALLOCATED) L_FreeBitmap(bitmap);
    }
  }
  std::free(bitmap);
  close(fd);
  return 0;
}
