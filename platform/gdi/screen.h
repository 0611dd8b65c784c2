// The process's one screen. Its format is chosen by the program (or a test) before it draws; the
// default is 32 bits per pixel at 1024 x 768.
#pragma once

#include "platform/types.h"

enum class ScreenFormat {
  Bits32,       // "32": 4 bytes blue, green, red, 0
  Bits24,       // "24": 3 bytes blue, green, red
  Rgb565,       // "565": little-endian 16-bit words, 5-6-5
  Rgb555,       // "555": little-endian 16-bit words, 5-5-5 (top bit 0)
  Bits8,        // "8": one byte, an index of the 256-entry system palette
  Bits4,        // "4": packed, 2 pixels a byte, the left one in the high half
  Bits4Planar,  // "4planar": 4 planes of 1 bit, each row's planes stored one after another
};

constexpr int kDefaultScreenWidth = 1024;
constexpr int kDefaultScreenHeight = 768;

// Sets the screen format from its name ("32", "24", "565", "555", "8", "4", "4planar"). An unknown
// name answers FALSE and leaves the screen as it was. Objects made earlier keep their formats.
BOOL SetScreenFormat(const char* name);
void SetScreenFormat(ScreenFormat format);
ScreenFormat GetScreenFormat();
// The name SetScreenFormat accepts for a format.
const char* ScreenFormatName(ScreenFormat format);
// Parses a name without changing the screen; FALSE for an unknown name.
BOOL ParseScreenFormat(const char* name, ScreenFormat* pFormat);

// HORZRES and VERTRES of the screen, 1024 x 768 unless set; sizes below 1 answer FALSE.
BOOL SetScreenSize(int width, int height);
void GetScreenSize(int* pWidth, int* pHeight);
