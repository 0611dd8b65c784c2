/*
 * Loads pictures through the engine's entry points and turns the results into plain values a test
 * can compare. LoadPage picks the page through the engine's TIFF options, which stay set after the
 * call, and loads into a handle that a CTestBitmap can own. MaxDifference sets such a handle
 * against a TWRefImage, reading it through ShownPixel so that both sides count rows from the top.
 * The other helpers read and write whole files, in a folder that goes away with its CTestFolder.
 */
#include "tests/imaging/engine_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

std::string ImagingFixture(const std::string& name) {
  return std::string(TARNWICK_SOURCE_DIR) + "/tests/data/imaging/" + name;
}

bool ReadPpm(const std::string& path, TWRefImage& image) {
  std::vector<BYTE> data = ReadBytes(path);
  int maxval = 0, consumed = 0;
  if (data.size() < 2 || data[0] != 'P' || (data[1] != '6' && data[1] != '5')) return false;
  bool grey = data[1] == '5';
  std::string head(data.begin(), data.begin() + std::min<size_t>(data.size(), 64));
  if (std::sscanf(head.c_str() + 2, "%d %d %d%n", &image.width, &image.height, &maxval,
                  &consumed) != 3 ||
      maxval != 255)
    return false;
  // consumed counts from after the two magic bytes, and one whitespace byte follows maxval, hence
  // + 3. With P6, 3 2 and 255 on three lines, consumed is 8 and the pixels start at byte 11.
  size_t start = size_t(consumed) + 3, pixels = size_t(image.width) * image.height;
  if (data.size() < start + pixels * (grey ? 1 : 3)) return false;
  image.rgb.resize(pixels * 3);
  for (size_t i = 0; i < pixels * 3; ++i) image.rgb[i] = data[start + (grey ? i / 3 : i)];
  return true;
}

CTestBitmap::CTestBitmap() : m_pHandle(static_cast<LBITMAPHANDLE*>(std::calloc(1, 1280))) {
  L_InitBitmap(m_pHandle, 0, 0, 0);
}

CTestBitmap::~CTestBitmap() {
  // The pixels and the block are separate allocations; a handle that was never loaded, or whose
  // load failed, has just the block to release.
  if (m_pHandle->Flags & L_BITMAP_ALLOCATED) L_FreeBitmap(m_pHandle);
  std::free(m_pHandle);
}

void SetPage(int page) {
  LTIFFOPTIONS options{};
  options.PageNumber = page;
  L_SetTIFFOption(&options);
}

int LoadPage(const std::string& path, int page, int bits, LBITMAPHANDLE* bitmap) {
  SetPage(page);
  return L_LoadBitmap(path.c_str(), bitmap, bits, L_ORDER_BGR);
}

COLORREF ShownPixel(LBITMAPHANDLE* bitmap, int x, int y) {
  return L_GetPixelColor(bitmap, bitmap->Height - 1 - y, x);
}

int MaxDifference(LBITMAPHANDLE* bitmap, const TWRefImage& ref) {
  if (bitmap->Width != ref.width || bitmap->Height != ref.height) return -1;
  int worst = 0;
  for (int y = 0; y < ref.height; ++y)
    for (int x = 0; x < ref.width; ++x) {
      COLORREF a = ShownPixel(bitmap, x, y), b = ref.At(x, y);
      for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    }
  return worst;
}

CTestFolder::CTestFolder() {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/imaging-test-XXXXXX";
  m_strPath = mkdtemp(pattern);
}

CTestFolder::~CTestFolder() { std::filesystem::remove_all(m_strPath); }

std::vector<BYTE> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const BYTE* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}
