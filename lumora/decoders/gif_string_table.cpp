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
    m_entries[code] = {static_cast<DWORD>(code), 1, 0};
    m_suffix[code] = static_cast<BYTE>(code);
  }
  Forget(clearCode, kCodes + 1);
}

void CTWGifStringTable::Forget(int first, int end) {
  for (int code = first; code < end; ++code) m_entries[code].m_nLength = 0;
}

DWORD CTWGifStringTable::Slide(DWORD keepFrom, DWORD end) {
  DWORD shift = keepFrom - kHistoryStart;
  std::memmove(m_pWindow + kHistoryStart, m_pWindow + keepFrom, end - keepFrom);
  for (Entry& entry : m_entries) {
    // The pixels below the clear code stay where they are.
    if (entry.m_nPos < kHistoryStart) continue;
    if (entry.m_nPos >= keepFrom) {
      entry.m_nPos -= shift;
    } else {
      entry.m_nLength = 0;
    }
  }
  return shift;
}

int CTWGifStringTable::Spell(int code, DWORD out) {
  // Down the chain to the first prefix still in the window; the pixels below the clear code
  // always are.
  int pixels = 0;
  int c = code;
  while (m_entries[c].m_nLength == 0) {
    m_stack[pixels++] = m_suffix[c];
    c = m_entries[c].m_nPrefix;
  }
  const Entry& known = m_entries[c];
  BYTE* to = m_pWindow + out;
  TWCopyString(to, m_pWindow + known.m_nPos, known.m_nLength);
  to += known.m_nLength;
  for (int i = pixels - 1; i >= 0; --i) *to++ = m_stack[i];
  int length = known.m_nLength + pixels;
  m_entries[code].m_nPos = out;
  m_entries[code].m_nLength = static_cast<WORD>(length);
  return length;
}
