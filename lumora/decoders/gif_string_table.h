// CTWGifStringTable: the LZW string table of a GIF image, kept as places in the decoded pixels.
//
// Every decoded pixel is written once into a window, row after row with nothing between them, so
// each row can be handed over where it lies. A code defined from the previous string and the
// first pixel of the current one names bytes that already stand side by side in the window, so
// the table holds, per code, only where its string starts and how long it is, and emitting a
// string is one short copy out of the window. When the window is full, its recent end slides to
// the front; codes whose strings slid out are spelled out through their prefix chain once and then
// point at that fresh copy.
#pragma once

#include "platform/types.h"

class CTWGifStringTable {
 public:
  enum {
    kCodes = 4096,
    // No string of a 4096-entry table is longer: each definition adds one pixel to an older string.
    kMaxLength = kCodes,
    // Strings are copied this many bytes at a time; the window has that much room behind any row.
    kChunk = 16,
    // Codes below the clear code (at most 2^11) stand for their low 8 bits, kept at the window's
    // front so that they are copied like any other string.
    kLiterals = 2048,
    kHistoryStart = kLiterals,
    // How much of the recent output a slide keeps, and how far the window runs between slides.
    kKeep = 64 * 1024,
    kRun = 256 * 1024,
    // The span of a code the loop cannot copy from the window.
    kNoSpan = 0xFFFF,
  };
  struct Entry {
    DWORD m_nPos;    // window offset of the string's first pixel
    WORD m_nLength;  // 0: the loop cannot copy it (undefined, clear or end, or slid out)
    WORD m_nPrefix;  // the code of the string without its last pixel
  };

  CTWGifStringTable() = default;
  ~CTWGifStringTable() { Release(); }
  CTWGifStringTable(const CTWGifStringTable&) = delete;
  CTWGifStringTable& operator=(const CTWGifStringTable&) = delete;

  // A window for an image of `width` x `height` pixels; false when it cannot be allocated.
  bool Allocate(int width, int height);
  void Release();
  // The table of a fresh image: every code below `clearCode` its own pixel, nothing else defined.
  void Start(int clearCode);
  // The code in `slot` is the string of `length` pixels at `pos`, the string of `prefix` and one
  // pixel more.
  void Define(int slot, DWORD pos, int length, int prefix) {
    m_pos[slot] = pos;
    m_span[slot] = static_cast<WORD>(length - 1);
    m_prefix[slot] = static_cast<WORD>(prefix);
  }
  // Empties the definitions of codes first to end - 1 (a clear code).
  void Forget(int first, int end);
  // True when the row ending at `rowEnd`, and the longest string begun in it, fit in the window.
  bool Fits(DWORD rowEnd) const { return rowEnd + kMaxLength + kChunk <= m_nWindowSize; }
  // Moves the output from `keepFrom` up to `end` to the front of the history; answers how far.
  DWORD Slide(DWORD keepFrom, DWORD end);
  // Writes the string of `code`, whose entry has no place in the window, at `out` by its prefix
  // chain, and makes the entry point there; answers the string's length.
  int Spell(int code, DWORD out);

  // Per code, and one spare slot for definitions that have no code: the window offset of its
  // string; the string's length minus 1, or kNoSpan when it is not to be copied from the window
  // (undefined, the clear or end code, or slid out), so that one comparison of the string's end
  // with the row's end also catches those; the code of the string without its last pixel; and,
  // taken when the string slides out, that last pixel.
  DWORD m_pos[kCodes + 1] = {};
  WORD m_span[kCodes + 1] = {};
  WORD m_prefix[kCodes + 1] = {};
  BYTE m_suffix[kCodes + 1] = {};
  BYTE m_stack[kMaxLength] = {};
  BYTE* m_pWindow = nullptr;
  DWORD m_nWindowSize = 0;
};

// Copies `length` (1 or more) bytes forward in chunks of kChunk, each read before it is written,
// so a source that ends at or before `out` comes out whole even when the chunks overlap it. Up to
// kChunk - 1 bytes past the string are overwritten with whatever follows the source.
inline void TWCopyString(BYTE* out, const BYTE* from, int length) {
  for (;;) {
    BYTE chunk[CTWGifStringTable::kChunk];
    __builtin_memcpy(chunk, from, sizeof chunk);
    __builtin_memcpy(out, chunk, sizeof chunk);
    length -= static_cast<int>(sizeof chunk);
    if (__builtin_expect(length <= 0, 1)) return;
    from += sizeof chunk;
    out += sizeof chunk;
  }
}
