// The three engine records that Lumora allocates, as raw blocks of the engine's sizes. The layouts
// belong to the engine; Lumora reads and writes only the fields named here, by byte offset.
#pragma once

#include <cstddef>

#include "lumora/lumora_api.h"
#include "platform/types.h"

constexpr size_t kLeadBitmapBytes = 1280;
constexpr size_t kLeadFileInfoBytes = 88;
constexpr size_t kLeadTiffOptionBytes = 504;

// Flags word of a bitmap handle at byte 76.
constexpr size_t kLeadBitmapFlagsOffset = 76;
constexpr DWORD kLeadBitmapAllocated = 1u << 0;  // the handle holds image memory
constexpr DWORD kLeadBitmapGrey = 1u << 10;      // the picture is grey or bitonal

// The bitmap handle, opaque to Lumora apart from its flags word.
struct TWLeadBitmap {
  alignas(8) BYTE bytes[kLeadBitmapBytes];
};

// The file-information record that L_FileInfo fills.
struct TWLeadFileInfo {
  alignas(8) BYTE bytes[kLeadFileInfoBytes];
};

// The TIFF option record; Lumora sets only the page number.
struct TWLeadTiffOption {
  alignas(8) BYTE bytes[kLeadTiffOptionBytes];
};

// What Lumora reads of a file-information record.
struct TWLeadFileFacts {
  int format;  // byte 0, signed
  int width;
  int height;
  int bitsPerPixel;
  DWORD fileSize;
  int orientation;
  int totalPages;
  int exifOrientation;  // byte 40: a JPEG's EXIF orientation tag (1-8), 0 none
  int delay;            // byte 48: a GIF page's delay in hundredths of a second
  int loopCount;        // byte 52: a GIF's loop count as stored (0 forever), -1 none
};
LUMORA_API TWLeadFileFacts ReadLeadFileInfo(const TWLeadFileInfo& info);

// A zeroed TIFF option record with the page number at byte 16.
LUMORA_API void PrepareLeadTiffOption(TWLeadTiffOption* pOption, int nPage);

DWORD LeadBitmapFlags(const TWLeadBitmap* pBitmap);

// A zeroed handle block, or null when memory is short.
TWLeadBitmap* AllocateLeadBitmap();
// Releasing a bitmap handle: L_FreeBitmap when it holds image memory, then the block itself.
// Null does nothing.
LUMORA_API void ReleaseLeadBitmap(TWLeadBitmap* pBitmap);
