#include "tools/lumora/image_type.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "lumora/framework/decoder_factory.h"
#include "lumora/resources/string_table.h"
#include "platform/cstring.h"
#include "platform/user/string_resources.h"

int ParseImageType(const char* text) {
  if (!text || !*text) return TW_TYPE_UNKNOWN;
  char* end = nullptr;
  long number = std::strtol(text, &end, 10);
  if (*end == '\0') return number >= TW_TYPE_JPEG && number <= TW_TYPE_PNG ? number : 0;
  for (int type = TW_TYPE_JPEG; type <= TW_TYPE_PNG; ++type) {
    if (strcasecmp(text, ImageTypeName(type)) == 0) return type;
  }
  return TW_TYPE_UNKNOWN;
}

const char* ImageTypeName(int type) {
  if (type < TW_TYPE_JPEG || type > TW_TYPE_PNG) return "";
  const char* name = FindStringResource(IDS_MIME_JPEG + type - TW_TYPE_JPEG);
  return name ? name : "";
}

int SniffImageType(const BYTE* data, size_t length, const char* path) {
  auto starts = [&](const char* magic, size_t n) {
    return length >= n && std::memcmp(data, magic, n) == 0;
  };
  if (starts("\xFF\xD8", 2)) return TW_TYPE_JPEG;
  if (starts("GIF8", 4)) return TW_TYPE_GIF;
  if (starts("BM", 2)) return TW_TYPE_BMP;
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return TW_TYPE_TIFF;
  if (starts("\x89PNG\r\n\x1a\n", 8)) return TW_TYPE_PNG;
  if (starts("#define", 7)) return TW_TYPE_XBM;
  const char* dot = path ? std::strrchr(path, '.') : nullptr;
  if (!dot) return TW_TYPE_UNKNOWN;
  static const struct {
    const char* extension;
    int type;
  } kExtensions[] = {{".jpg", TW_TYPE_JPEG},  {".jpeg", TW_TYPE_JPEG}, {".gif", TW_TYPE_GIF},
                     {".bmp", TW_TYPE_BMP},   {".xbm", TW_TYPE_XBM},   {".tif", TW_TYPE_TIFF},
                     {".tiff", TW_TYPE_TIFF}, {".png", TW_TYPE_PNG}};
  for (const auto& entry : kExtensions) {
    if (strcasecmp(dot, entry.extension) == 0) return entry.type;
  }
  return TW_TYPE_UNKNOWN;
}

CTWImageDecoder* CreateDecoderForType(int type, TWImageCallback* pCallback) {
  return TWCreateDecoder(type, pCallback);
}
