#include "tools/lumora/picture_writer.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lumora/codecs/libpng_api.h"

namespace {

// What the libpng callbacks report into: the failure's reason, and the warning before it, which
// often says more ("Image height exceeds user limit" before "Invalid IHDR data").
struct CPngMessages {
  std::string* pError;
  std::string warning;
};

// libpng prints its messages unless given its own handlers; the tool's failure is one line.
void OnPngError(png_structp png, png_const_charp message) {
  auto* messages = static_cast<CPngMessages*>(TWGetLibpng()->png_get_error_ptr(png));
  *messages->pError = "cannot write the PNG: " + std::string(message);
  if (!messages->warning.empty()) *messages->pError += " (" + messages->warning + ")";
  TWGetLibpng()->png_longjmp(png, 1);
}

void OnPngWarning(png_structp png, png_const_charp message) {
  auto* messages = static_cast<CPngMessages*>(TWGetLibpng()->png_get_error_ptr(png));
  if (messages->warning.empty()) messages->warning = message;
}

void WritePngData(png_structp png, png_bytep data, png_size_t length) {
  if (std::fwrite(data, 1, length, static_cast<FILE*>(TWGetLibpng()->png_get_io_ptr(png))) !=
      length) {
    TWGetLibpng()->png_error(png, std::strerror(errno));
  }
}

void FlushPng(png_structp png) {
  std::fflush(static_cast<FILE*>(TWGetLibpng()->png_get_io_ptr(png)));
}

// Hands out the picture's lines a strip at a time, from the top or from the bottom, in one buffer
// of about 32 KB.
class CStripReader {
 public:
  explicit CStripReader(CPictureRows& rows)
      : m_rows(rows),
        m_rowBytes(BgrRowBytes(rows.Width())),
        m_stripLines(int(std::clamp<size_t>(kStripBytes / m_rowBytes, 1, size_t(rows.Height())))),
        m_strip(new (std::nothrow) BYTE[m_rowBytes * size_t(m_stripLines)]) {}

  bool Ready() const { return m_strip != nullptr; }
  size_t RowBytes() const { return m_rowBytes; }
  // Line y of the picture, reading the strip that holds it when it is not the current one; the
  // strips start at the top, or end at the bottom line when the lines are taken bottom up.
  const BYTE* Line(int y, bool bBottomUp) {
    if (y < m_top || y >= m_top + m_count) {
      const int height = m_rows.Height();
      m_top = bBottomUp ? std::max(0, y - m_stripLines + 1) : y;
      m_count = std::min(m_stripLines, height - m_top);
      if (!m_rows.Read(m_top, m_count, m_strip.get())) {
        m_count = 0;
        return nullptr;
      }
    }
    return m_strip.get() + size_t(y - m_top) * m_rowBytes;
  }

 private:
  static constexpr size_t kStripBytes = 1 << 15;
  CPictureRows& m_rows;
  size_t m_rowBytes;
  int m_stripLines;
  std::unique_ptr<BYTE[]> m_strip;
  int m_top = 0;
  int m_count = 0;
};

bool WritePng(CStripReader& strips, int width, int height, int level, FILE* file,
              std::string& error) {
  const TWLibpng* api = TWGetLibpng();
  if (!api) {
    error = "cannot write the PNG: libpng cannot be loaded";
    return false;
  }
  CPngMessages messages{&error, {}};
  png_structp png =
      api->png_create_write_struct(PNG_LIBPNG_VER_STRING, &messages, OnPngError, OnPngWarning);
  png_infop info = png ? api->png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    api->png_destroy_write_struct(&png, &info);
    error = "out of memory";
    return false;
  }
  // libpng reports failures by longjmp; nothing with a destructor lives in this frame past here.
  if (setjmp(TW_PNG_JMPBUF(api, png))) {
    api->png_destroy_write_struct(&png, &info);
    return false;
  }
  api->png_set_write_fn(png, file, WritePngData, FlushPng);
  // libpng's default limit of a million lines is its own caution; PNG itself allows 2^31 - 1.
  api->png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  api->png_set_compression_level(png, level);
  if (level <= 1) {
    // Fast: one cheap filter, which on photographs compresses about as well as libpng's choice
    // among all five, and a smaller window and hash table for zlib's fastest matching, which finds
    // few distant matches anyway.
    api->png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    api->png_set_compression_mem_level(png, 7);
    api->png_set_compression_window_bits(png, 13);
  }
  api->png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                    PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  api->png_write_info(png, info);
  api->png_set_bgr(png);
  for (int y = 0; y < height; ++y) {
    const BYTE* line = strips.Line(y, false);
    if (!line) api->png_error(png, "cannot read the picture");
    api->png_write_row(png, const_cast<png_bytep>(line));
  }
  api->png_write_end(png, info);
  api->png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePpm(CStripReader& strips, int width, int height, FILE* file) {
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  std::vector<BYTE> rgb(size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    const BYTE* line = strips.Line(y, false);
    if (!line) return false;
    for (size_t i = 0; i < rgb.size(); i += 3) {
      rgb[i] = line[i + 2];
      rgb[i + 1] = line[i + 1];
      rgb[i + 2] = line[i];
    }
    if (std::fwrite(rgb.data(), 1, rgb.size(), file) != rgb.size()) return false;
  }
  return true;
}

void PutLittle(FILE* file, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>(value >> (8 * i)) & 0xFF, file);
}

// A bottom-up 24-bit BMP with the 40-byte information header; its rows are the strips' own.
bool WriteBmp(CStripReader& strips, int width, int height, FILE* file) {
  uint32_t rowBytes = uint32_t(strips.RowBytes());
  uint32_t pixelBytes = rowBytes * height;
  std::fputs("BM", file);
  PutLittle(file, 14 + 40 + pixelBytes, 4);
  PutLittle(file, 0, 4);
  PutLittle(file, 14 + 40, 4);
  PutLittle(file, 40, 4);
  PutLittle(file, width, 4);
  PutLittle(file, height, 4);
  PutLittle(file, 1, 2);
  PutLittle(file, 24, 2);
  PutLittle(file, 0, 4);
  PutLittle(file, pixelBytes, 4);
  PutLittle(file, 2835, 4);
  PutLittle(file, 2835, 4);
  PutLittle(file, 0, 4);
  PutLittle(file, 0, 4);
  for (int y = height - 1; y >= 0; --y) {
    const BYTE* line = strips.Line(y, true);
    if (!line || std::fwrite(line, 1, rowBytes, file) != rowBytes) return false;
  }
  return true;
}

// A picture in memory as rows.
class CRgbPictureRows final : public CPictureRows {
 public:
  explicit CRgbPictureRows(const CRgbPicture& picture) : m_picture(picture) {}
  int Width() const override { return m_picture.width; }
  int Height() const override { return m_picture.height; }
  bool Read(int top, int count, BYTE* pBgr) override {
    const size_t rowBytes = BgrRowBytes(m_picture.width);
    for (int k = 0; k < count; ++k) {
      BYTE* out = pBgr + size_t(k) * rowBytes;
      std::memset(out, 0, rowBytes);
      for (int x = 0; x < m_picture.width; ++x) {
        const BYTE* rgb = m_picture.Pixel(x, top + k);
        out[3 * x] = rgb[2];
        out[3 * x + 1] = rgb[1];
        out[3 * x + 2] = rgb[0];
      }
    }
    return true;
  }

 private:
  const CRgbPicture& m_picture;
};

}  // namespace

PictureFormat PictureFormatOf(const std::string& path) {
  if (path == "-") return PictureFormat::Png;
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) return PictureFormat::Unknown;
  const char* extension = path.c_str() + dot;
  if (strcasecmp(extension, ".png") == 0) return PictureFormat::Png;
  if (strcasecmp(extension, ".ppm") == 0) return PictureFormat::Ppm;
  if (strcasecmp(extension, ".bmp") == 0) return PictureFormat::Bmp;
  return PictureFormat::Unknown;
}

namespace {

bool WriteFormat(CPictureRows& rows, PictureFormat format, int pngLevel, FILE* file,
                 std::string& error) {
  CStripReader strips(rows);
  if (!strips.Ready()) {
    error = "out of memory";
    return false;
  }
  const int width = rows.Width(), height = rows.Height();
  bool written = format == PictureFormat::Png
                     ? WritePng(strips, width, height, pngLevel, file, error)
                 : format == PictureFormat::Ppm ? WritePpm(strips, width, height, file)
                                                : WriteBmp(strips, width, height, file);
  if (!written && error.empty()) error = std::strerror(errno);
  return written;
}

bool WriteStandardOutput(CPictureRows& rows, int pngLevel, std::string& error) {
  bool written = WriteFormat(rows, PictureFormat::Png, pngLevel, stdout, error);
  if (written && std::fflush(stdout) != 0) {
    error = std::strerror(errno);
    written = false;
  }
  return written;
}

}  // namespace

size_t BgrRowBytes(int width) { return (size_t(std::max(width, 0)) * 3 + 3) & ~size_t(3); }

bool WritePicture(CPictureRows& rows, const std::string& path, int pngLevel, std::string& error) {
  PictureFormat format = PictureFormatOf(path);
  if (format == PictureFormat::Unknown) {
    error = "the output's extension names no known format (use .png, .ppm or .bmp)";
    return false;
  }
  if (rows.Width() <= 0 || rows.Height() <= 0) {
    error = "there is no picture to write";
    return false;
  }
  if (path == "-") return WriteStandardOutput(rows, pngLevel, error);
  std::string temporary = path + ".partial";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  bool written = WriteFormat(rows, format, pngLevel, file, error);
  bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    if (error.empty()) error = std::strerror(errno);
    unlink(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = std::strerror(errno);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool WritePicture(const CRgbPicture& picture, const std::string& path, std::string& error) {
  CRgbPictureRows rows(picture);
  return WritePicture(rows, path, kDefaultPngLevel, error);
}
