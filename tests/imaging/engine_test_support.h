// Helpers of the engine's tests: fixture paths, reference pixels, loading through the entry
// points, and a handle that releases itself.
#pragma once

#include <string>
#include <vector>

#include "imaging/include/tarnwick/lead50n.h"

struct TWRefImage {
  int width = 0, height = 0;
  std::vector<BYTE> rgb;  // top row first
  COLORREF At(int x, int y) const {
    const BYTE* p = &rgb[(size_t(y) * width + x) * 3];
    return RGB(p[0], p[1], p[2]);
  }
};

std::string ImagingFixture(const std::string& name);
// Reads a binary PPM or PGM (P6, P5, maxval 255); false when it cannot.
bool ReadPpm(const std::string& path, TWRefImage& image);

// A 1280-byte handle block as the graphics document allocates it, released on destruction.
class CTestBitmap {
 public:
  CTestBitmap();
  ~CTestBitmap();
  CTestBitmap(const CTestBitmap&) = delete;
  CTestBitmap& operator=(const CTestBitmap&) = delete;
  LBITMAPHANDLE* operator->() { return m_pHandle; }
  LBITMAPHANDLE* Get() { return m_pHandle; }

 private:
  LBITMAPHANDLE* m_pHandle;
};

void SetPage(int page);
// L_LoadBitmap of page `page` at `bits`.
int LoadPage(const std::string& path, int page, int bits, LBITMAPHANDLE* bitmap);
// The shown pixel (x, y) of a bitmap stored bottom-up.
COLORREF ShownPixel(LBITMAPHANDLE* bitmap, int x, int y);
// The largest channel difference between the bitmap and the reference; -1 when the sizes differ.
int MaxDifference(LBITMAPHANDLE* bitmap, const TWRefImage& ref);
// A temporary folder removed with its files on destruction.
class CTestFolder {
 public:
  CTestFolder();
  ~CTestFolder();
  std::string Path(const std::string& name) const { return m_strPath + "/" + name; }
  const std::string& Path() const { return m_strPath; }

 private:
  std::string m_strPath;
};
std::vector<BYTE> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const BYTE* data, size_t size);
