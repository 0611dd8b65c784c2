/*
 * Copies single fields in and out of the engine's raw blocks by byte offset, so the offsets must
 * match the engine's layout. A block from AllocateLeadBitmap ends in ReleaseLeadBitmap, which asks
 * the flags word whether the engine holds memory for it.
 */
#include "lumora/document/lead_records.h"

#include <cstring>
#include <new>

#include "lumora/document/lead_bridge.h"

namespace {

int ReadInt(const BYTE* bytes, size_t offset) {
  int32_t value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

}  // namespace

TWLeadFileFacts ReadLeadFileInfo(const TWLeadFileInfo& info) {
  TWLeadFileFacts facts{};
  // The signed cast keeps negative values: 0xFF reads as -1, not 255.
  facts.format = static_cast<int8_t>(info.bytes[0]);
  facts.width = ReadInt(info.bytes, 16);
  facts.height = ReadInt(info.bytes, 20);
  facts.bitsPerPixel = ReadInt(info.bytes, 24);
  facts.fileSize = static_cast<DWORD>(ReadInt(info.bytes, 28));
  facts.orientation = ReadInt(info.bytes, 56);
  facts.totalPages = ReadInt(info.bytes, 64);
  facts.exifOrientation = ReadInt(info.bytes, 40);
  facts.delay = ReadInt(info.bytes, 48);
  facts.loopCount = ReadInt(info.bytes, 52);
  return facts;
}

void PrepareLeadTiffOption(TWLeadTiffOption* pOption, int nPage) {
  std::memset(pOption->bytes, 0, sizeof pOption->bytes);
  int32_t page = nPage;
  std::memcpy(pOption->bytes + 16, &page, sizeof page);
}

DWORD LeadBitmapFlags(const TWLeadBitmap* pBitmap) {
  DWORD flags;
  std::memcpy(&flags, pBitmap->bytes + kLeadBitmapFlagsOffset, sizeof flags);
  return flags;
}

TWLeadBitmap* AllocateLeadBitmap() { return new (std::nothrow) TWLeadBitmap{}; }

void ReleaseLeadBitmap(TWLeadBitmap* pBitmap) {
  if (!pBitmap) return;
  // The engine call needs the block, so it precedes the delete; a zeroed handle has the bit clear
  // and skips it.
  if (LeadBitmapFlags(pBitmap) & kLeadBitmapAllocated) LeadFreeBitmap(pBitmap);
  delete pBitmap;
}
