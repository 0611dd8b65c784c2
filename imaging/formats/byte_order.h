// Little- and big-endian reads from bytes already known to be there.
#pragma once

#include "platform/types.h"

inline WORD ReadLe16(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }
inline DWORD ReadLe32(const BYTE* p) {
  // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would run
  // into the sign bit.
  return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}
inline WORD ReadBe16(const BYTE* p) { return WORD((p[0] << 8) | p[1]); }
inline DWORD ReadBe32(const BYTE* p) {
  return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]);
}
// Only the low 16 bits of v are stored, which lets WriteLe32 pass its value unmasked for the lower
// half.
inline void WriteLe16(BYTE* p, DWORD v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}
inline void WriteLe32(BYTE* p, DWORD v) {
  WriteLe16(p, v);
  WriteLe16(p + 2, v >> 16);
}
