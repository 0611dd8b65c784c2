#include "lumora/decoders/gif_string_table.h"

#include <cstring>
#include <new>

bool CTWGifStringTable::Allocate(int width) {
  Release();
  // After a slide the row being built starts at most kKeep into the history; kRun is the output
  // written before the next slide.
  DWORD size = kHistoryStart + kKeep + static_cast<DWORD>(width) + kMaxLength + kChunk + kRun;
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
    m_length[code] = 1;
    m_prefix[code] = 0;
    m_suffix[code] = static_cast<BYTE>(code);
  }
  Forget(clearCode, kCodes + 1);
}

void CTWGifStringTable::Forget(int first, int end) {
  if (first < end) std::memset(m_length + first, 0, (end - first) * sizeof m_length[0]);
}

DWORD CTWGifStringTable::Slide(DWORD keepFrom, DWORD end) {
  DWORD shift = keepFrom - kHistoryStart;
  std::memmove(m_pWindow + kHistoryStart, m_pWindow + keepFrom, end - keepFrom);
  for (int code = 0; code <= kCodes; ++code) {
    // The pixels below the clear code stay where they are.
    if (m_pos[code] < kHistoryStart) continue;
    if (m_pos[code] >= keepFrom) {
      m_pos[code] -= shift;
    } else {
      m_length[code] = 0;
    }
  }
  return shift;
}

int CTWGifStringTable::Spell(int code, DWORD out) {
  // Down the chain to the first prefix still in the window; the pixels below the clear code
  // always are.
  int pixels = 0;
  int c = code;
  while (m_length[c] == 0) {
    m_stack[pixels++] = m_suffix[c];
    c = m_prefix[c];
  }
  BYTE* to = m_pWindow + out;
  TWCopyString(to, m_pWindow + m_pos[c], m_length[c]);
  to += m_length[c];
  for (int i = pixels - 1; i >= 0; --i) *to++ = m_stack[i];
  int length = m_length[c] + pixels;
  m_pos[code] = out;
  m_length[code] = static_cast<WORD>(length);
  return length;
}
