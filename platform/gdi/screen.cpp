/*
 * Keeps the format and size of the process's screen in file-level variables and translates format
 * names in both directions through one table. A format missing from that table could be neither
 * parsed nor named correctly.
 */
#include "platform/gdi/screen.h"

#include <cstring>

namespace {

struct ScreenName {
  ScreenFormat format;
  const char* name;
};
const ScreenName kNames[] = {
    {ScreenFormat::Bits32, "32"},
    {ScreenFormat::Bits24, "24"},
    {ScreenFormat::Rgb565, "565"},
    {ScreenFormat::Rgb555, "555"},
    {ScreenFormat::Bits8, "8"},
    {ScreenFormat::Bits4, "4"},
    {ScreenFormat::Bits4Planar, "4planar"},
};

ScreenFormat g_format = ScreenFormat::Bits32;
int g_width = kDefaultScreenWidth;
int g_height = kDefaultScreenHeight;

}  // namespace

BOOL ParseScreenFormat(const char* name, ScreenFormat* pFormat) {
  if (!name) return FALSE;
  for (const ScreenName& n : kNames) {
    if (std::strcmp(n.name, name) == 0) {
      // A null pFormat merely checks whether the name is known.
      if (pFormat) *pFormat = n.format;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL SetScreenFormat(const char* name) {
  ScreenFormat format;
  if (!ParseScreenFormat(name, &format)) return FALSE;
  SetScreenFormat(format);
  return TRUE;
}

void SetScreenFormat(ScreenFormat format) { g_format = format; }

ScreenFormat GetScreenFormat() { return g_format; }

const char* ScreenFormatName(ScreenFormat format) {
  for (const ScreenName& n : kNames)
    if (n.format == format) return n.name;
  // Reached only for a value without a table row, since each enumerator has one.
  return "32";
}

BOOL SetScreenSize(int width, int height) {
  // Both sizes are checked before either is stored, so a refused call keeps the old pair.
  if (width < 1 || height < 1) return FALSE;
  g_width = width;
  g_height = height;
  return TRUE;
}

void GetScreenSize(int* pWidth, int* pHeight) {
  if (pWidth) *pWidth = g_width;
  if (pHeight) *pHeight = g_height;
}
