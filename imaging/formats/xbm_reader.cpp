/*
 * Reads X bitmap source text into a 1-bit picture. ParseHeader walks the #define lines for the
 * size and finds the array's opening brace; Info stops there, while Read goes on from that offset
 * and decodes as many values as the size calls for. Both parse from scratch, so no state is kept
 * between calls. The helpers move an index that stays within the text's length, which substr needs
 * in order not to throw.
 */
#include "imaging/formats/xbm_reader.h"

#include <cstring>
#include <string_view>

#include "imaging/engine_bitmap.h"
#include "imaging/input_file.h"

// The size stays -1 until a matching #define gives a number, which is how a missing one is
// noticed.
struct CTWXbmReader::Header {
  long long nWidth = -1, nHeight = -1;
  bool bWords = false;  // X10: 16-bit values
  size_t nValues = 0;   // offset of the first value after the opening brace
};

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Skips white space and C comments from `i`.
size_t SkipBlank(std::string_view text, size_t i) {
  while (i < text.size()) {
    if (IsSpace(text[i])) {
      ++i;
    } else if (text.substr(i, 2) == "/*") {
      size_t end = text.find("*/", i + 2);
      // An unclosed comment swallows the rest of the text. The search starts past the opening
      // mark, so its star cannot also serve as the closing one.
      i = end == std::string_view::npos ? text.size() : end + 2;
    } else {
      break;
    }
  }
  return i;
}

// A decimal number at `i` (at most 9 digits, so it cannot overflow); -1 when there is none.
long long Number(std::string_view text, size_t& i) {
  long long v = -1;
  int digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 10) {
    v = (v < 0 ? 0 : v * 10) + (text[i++] - '0');
    ++digits;
  }
  // Ten digits read means the number is too long; the answer is then 65536, one above the largest
  // side allowed.
  return digits < 10 ? v : (long long)L_MAX_SIDE + 1;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool CTWXbmReader::Sniff(const BYTE* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size < 4096 ? size : 4096);
  size_t i = SkipBlank(text, 0);
  if (text.substr(i, 7) != "#define") return false;
  size_t line = text.find('\n', i);
  std::string_view first = text.substr(i, line == std::string_view::npos ? line : line - i);
  return first.find("_width") != std::string_view::npos;
}

int CTWXbmReader::ParseHeader(const char* data, size_t size, Header& h) {
  std::string_view text(data, size);
  size_t i = 0;
  // The #define lines up to the array; a name ending in _width or _height gives the size.
  for (;;) {
    i = SkipBlank(text, i);
    if (text.substr(i, 7) != "#define") break;
    size_t nameEnd = i + 7;
    nameEnd = SkipBlank(text, nameEnd);
    size_t start = nameEnd;
    while (nameEnd < text.size() && !IsSpace(text[nameEnd])) ++nameEnd;
    std::string_view name = text.substr(start, nameEnd - start);
    size_t value = SkipBlank(text, nameEnd);
    long long n = Number(text, value);
    if (name.ends_with("_width")) h.nWidth = n;
    if (name.ends_with("_height")) h.nHeight = n;
    size_t eol = text.find('\n', value);
    i = eol == std::string_view::npos ? text.size() : eol + 1;
  }
  if (h.nWidth < 0 || h.nHeight < 0) return L_ERROR_FILE_CORRUPT;
  size_t brace = text.find('{', i);
  if (brace == std::string_view::npos) return L_ERROR_FILE_CORRUPT;
  std::string_view declaration = text.substr(i, brace - i);
  h.bWords = declaration.find("short") != std::string_view::npos;
  h.nValues = brace + 1;
  int status = CTWEngineBitmap::CheckSize(h.nWidth, h.nHeight, 1);
  // The size came from the file, so a bad argument here means bad file data; other results pass
  // through unchanged.
  return status == L_ERROR_INV_PARAMETER ? L_ERROR_FILE_CORRUPT : status;
}

int CTWXbmReader::Info(const CTWInputFile& file, int page, LFILEINFO* info) {
  Header h;
  int status = ParseHeader(reinterpret_cast<const char*>(file.Data()), file.Size(), h);
  if (status != L_SUCCESS) return status;
  if (page > 1) return L_ERROR_PAGE_NOT_FOUND;
  info->Format = L_FMT_XBM;
  info->Width = LONG(h.nWidth);
  info->Height = LONG(h.nHeight);
  info->BitsPerPixel = 1;
  info->BitsPerSample = 1;
  info->SamplesPerPixel = 1;
  info->Flags = L_INFO_GREY;
  info->TotalPages = 1;
  return L_SUCCESS;
}

int CTWXbmReader::Read(const CTWInputFile& file, int page, LBITMAPHANDLE* bitmap) {
  Header h;
  const char* data = reinterpret_cast<const char*>(file.Data());
  int status = ParseHeader(data, file.Size(), h);
  if (status != L_SUCCESS) return status;
  if (page > 1) return L_ERROR_PAGE_NOT_FOUND;
  status = CTWEngineBitmap::Allocate(bitmap, int(h.nWidth), int(h.nHeight), 1);
  if (status != L_SUCCESS) return status;
  bitmap->Palette[0] = RGBQUAD{255, 255, 255, 0};
  bitmap->Palette[1] = RGBQUAD{0, 0, 0, 0};
  int width = int(h.nWidth);
  int valueBits = h.bWords ? 16 : 8;
  // Rounded up to whole values: a width of 10 takes (10 + 7) / 8 = 2 bytes, a width of 20 takes
  // (20 + 15) / 16 = 2 words.
  size_t valuesPerRow = (size_t(width) + valueBits - 1) / valueBits;
  size_t needed = valuesPerRow * size_t(h.nHeight);
  std::string_view text(data, file.Size());
  size_t i = h.nValues;
  for (size_t n = 0; n < needed; ++n) {
    i = SkipBlank(text, i);
    if (n > 0) {
      // A comma is required between values; whatever follows the last needed value is not looked
      // at.
      if (i >= text.size() || text[i] != ',') return L_ERROR_FILE_CORRUPT;
      i = SkipBlank(text, i + 1);
    }
    if (text.substr(i, 2) != "0x" && text.substr(i, 2) != "0X") return L_ERROR_FILE_CORRUPT;
    i += 2;
    DWORD value = 0;
    int digits = 0;
    // Longer numbers keep their low 16 bits, of which valueBits are used, so 0x1FF in a byte array
    // reads as 0xFF.
    for (int d; i < text.size() && (d = HexDigit(text[i])) >= 0; ++i, ++digits)
      value = (value << 4 | DWORD(d)) & 0xFFFF;
    if (digits == 0) return L_ERROR_FILE_CORRUPT;
    // With 2 byte values a row, value 3 lands in shown row 1, starting at x = 8.
    int shownRow = int(n / valuesPerRow);
    int x0 = int(n % valuesPerRow) * valueBits;
    BYTE* row = CTWEngineBitmap::ShownRow(bitmap, shownRow);
    // Bit 0 is the leftmost pixel: 0x05 sets x0 and x0 + 2. The width test drops the padding bits
    // of a row's last value.
    for (int b = 0; b < valueBits && x0 + b < width; ++b)
      SetRawPixel(row, x0 + b, 1, (value >> b) & 1);
  }
  return L_SUCCESS;
}
