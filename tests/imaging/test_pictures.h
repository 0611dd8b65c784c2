// Small pictures for the engine's tests, written and read as shown (row 0 at the top), whatever
// the engine's stored order.
#pragma once

#include <initializer_list>
#include <vector>

#include "imaging/engine_bitmap.h"

class CTestPicture {
 public:
  // A width x height picture at `bits`; at palette depths `palette` (RGB colours) becomes its
  // palette. Pixels start as raw value 0.
  CTestPicture(int width, int height, int bits, std::initializer_list<COLORREF> palette = {});
  // The same, with the pixels' colours given row by row from the top (palette depths: the
  // nearest entry).
  CTestPicture(int width, int height, int bits, const std::vector<COLORREF>& colors,
               std::initializer_list<COLORREF> palette = {});
  ~CTestPicture();
  CTestPicture(const CTestPicture&) = delete;
  CTestPicture& operator=(const CTestPicture&) = delete;

  pBITMAPHANDLE get() { return &m_handle; }
  const LBITMAPHANDLE& handle() const { return m_handle; }
  int width() const { return m_handle.Width; }
  int height() const { return m_handle.Height; }

  // Colours row by row from the top.
  std::vector<COLORREF> Colors() const;
  // Raw pixels (palette indices, 16-bit words, BGRX) row by row from the top.
  std::vector<DWORD> Raw() const;
  void SetRaw(const std::vector<DWORD>& raw);
  COLORREF ColorAt(int x, int y) const;

 private:
  LBITMAPHANDLE m_handle;
};

// A grey COLORREF.
inline COLORREF Grey(int v) { return RGB(v, v, v); }

// Pictures written as letters, rows separated by spaces. A to F are colours every depth holds
// exactly (channels 0 or 255 survive 5-5-5), K black, W white, X (200, 100, 50), and '.' the mid
// grey that tests paint backgrounds with.
COLORREF Letter(char c);
std::vector<COLORREF> Letters(const char* rows);
