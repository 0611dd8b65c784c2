#include "lumora/decoders/gif_string_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

bool CTWGifStringTable::Allocate(int width, int height) {
  Release();
  // After a slide the row being built starts at most kKeep into the history; kRun is the output
  // written before the next slide. A smaller image fits whole and never slides.
  uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  DWORD history = static_cast<DWORD>(std::min<uint64_t>(pixels, kKeep + width + kRun));
  DWORD size = kHistoryStart + history + kMaxLength + kChunk;
  m_pWindow = new (std::nothrow) BYTE[size]();
  if (!m_pWindow) return false;
  m_nWindowSize = size;
  for (int code = 0; code < kLiterals; ++code) m_pWindow[code] = static_cast<BYTE>(code);
  return true;
}

void CTWGifStringTable::Release() {
  delete[] m_pWindow;
  m_pWindow = nullptr;
  m_nWindowSize = 0;
}

void CTWGifStringTable::Start(int clearCode) {
  for (int code = 0; code < clearCode; ++code) {
    m_pos[code] = static_cast<DWORD>(code);
    m_span[code] = 0;
    m_prefix[code] = 0;
    m_suffix[code] = static_cast<BYTE>(code);
  }
  Forget(clearCode, kCodes + 1);
}

void CTWGifStringTable::Forget(int first, int end) {
  if (first < end) std::memset(m_span + first, 0xFF, (end - first) * sizeof m_span[0]);
}

DWORD CTWGifStringTable::Slide(DWORD keepFrom, DWORD end) {
  DWORD shift = keepFrom - kHistoryStart;
  for (int code = 0; code <= kCodes; ++code) {
    // The pixels below the clear code stay where they are.
    if (m_pos[code] < kHistoryStart) continue;
    if (m_pos[code] >= keepFrom) {
      m_pos[code] -= shift;
    } else if (m_span[code] != kNoSpan) {
      m_suffix[code] = m_pWindow[m_pos[code] + m_span[code]];
      m_span[code] = kNoSpan;
    }
  }
  std::memmove(m_pWindow + kHistoryStart, m_pWindow + keepFrom, end - keepFrom);
  return shift;
}

int CTWGifStringTable::Spell(int code, DWORD out) {
  // Down the chain to the first prefix still in the window; the pixels below the clear code
  // always are.
  int pixels = 0;
  int c = code;
  while (m_span[c] == kNoSpan) {
    m_stack[pixels++] = m_suffix[c];
    c = m_prefix[c];
  }
  BYTE* to = m_pWindow + out;
  int known = m_span[c] + 1;
  TWCopyString(to, m_pWindow + m_pos[c], known);
  to += known;
  for (int i = pixels - 1; i >= 0; --i) *to++ = m_stack[i];
  int length = known + pixels;
  m_pos[code] = out;
  m_span[code] = static_cast<WORD>(length - 1);
  return length;
}
