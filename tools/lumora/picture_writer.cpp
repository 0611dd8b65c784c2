#include "tools/lumora/picture_writer.h"

#include <png.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// What the libpng callbacks report into: the failure's reason, and the warning before it, which
// often says more ("Image height exceeds user limit" before "Invalid IHDR data").
struct CPngMessages {
  std::string* pError;
  std::string warning;
};

// libpng prints its messages unless given its own handlers; the tool's failure is one line.
void OnPngError(png_structp png, png_const_charp message) {
  auto* messages = static_cast<CPngMessages*>(png_get_error_ptr(png));
  *messages->pError = "cannot write the PNG: " + std::string(message);
  if (!messages->warning.empty()) *messages->pError += " (" + messages->warning + ")";
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp png, png_const_charp message) {
  auto* messages = static_cast<CPngMessages*>(png_get_error_ptr(png));
  if (messages->warning.empty()) messages->warning = message;
}

void WritePngData(png_structp png, png_bytep data, png_size_t length) {
  if (std::fwrite(data, 1, length, static_cast<FILE*>(png_get_io_ptr(png))) != length) {
    png_error(png, std::strerror(errno));
  }
}

void FlushPng(png_structp png) { std::fflush(static_cast<FILE*>(png_get_io_ptr(png))); }

bool WritePng(const CRgbPicture& picture, FILE* file, std::string& error) {
  CPngMessages messages{&error, {}};
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &messages, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    error = "out of memory";
    return false;
  }
  // libpng reports failures by longjmp; nothing with a destructor lives in this frame past here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, file, WritePngData, FlushPng);
  // libpng's default limit of a million lines is its own caution; PNG itself allows 2^31 - 1.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    png_write_row(png, const_cast<png_bytep>(picture.Pixel(0, y)));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePpm(const CRgbPicture& picture, FILE* file) {
  std::fprintf(file, "P6\n%d %d\n255\n", picture.width, picture.height);
  return std::fwrite(picture.rgb.data(), 1, picture.rgb.size(), file) == picture.rgb.size();
}

void PutLittle(FILE* file, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>(value >> (8 * i)) & 0xFF, file);
}

// A bottom-up 24-bit BMP with the 40-byte information header.
bool WriteBmp(const CRgbPicture& picture, FILE* file) {
  uint32_t rowBytes = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
  uint32_t pixelBytes = rowBytes * picture.height;
  std::fputs("BM", file);
  PutLittle(file, 14 + 40 + pixelBytes, 4);
  PutLittle(file, 0, 4);
  PutLittle(file, 14 + 40, 4);
  PutLittle(file, 40, 4);
  PutLittle(file, picture.width, 4);
  PutLittle(file, picture.height, 4);
  PutLittle(file, 1, 2);
  PutLittle(file, 24, 2);
  PutLittle(file, 0, 4);
  PutLittle(file, pixelBytes, 4);
  PutLittle(file, 2835, 4);
  PutLittle(file, 2835, 4);
  PutLittle(file, 0, 4);
  PutLittle(file, 0, 4);
  std::vector<BYTE> row(rowBytes, 0);
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x) {
      const BYTE* rgb = picture.Pixel(x, y);
      row[x * 3] = rgb[2];
      row[x * 3 + 1] = rgb[1];
      row[x * 3 + 2] = rgb[0];
    }
    if (std::fwrite(row.data(), 1, rowBytes, file) != rowBytes) return false;
  }
  return true;
}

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

bool WriteFormat(const CRgbPicture& picture, PictureFormat format, FILE* file, std::string& error) {
  bool written = format == PictureFormat::Png   ? WritePng(picture, file, error)
                 : format == PictureFormat::Ppm ? WritePpm(picture, file)
                                                : WriteBmp(picture, file);
  if (!written && error.empty()) error = std::strerror(errno);
  return written;
}

bool WriteStandardOutput(const CRgbPicture& picture, std::string& error) {
  bool written = WriteFormat(picture, PictureFormat::Png, stdout, error);
  if (written && std::fflush(stdout) != 0) {
    error = std::strerror(errno);
    written = false;
  }
  return written;
}

}  // namespace

bool WritePicture(const CRgbPicture& picture, const std::string& path, std::string& error) {
  PictureFormat format = PictureFormatOf(path);
  if (format == PictureFormat::Unknown) {
    error = "the output's extension names no known format (use .png, .ppm or .bmp)";
    return false;
  }
  if (picture.width <= 0 || picture.height <= 0) {
    error = "there is no picture to write";
    return false;
  }
  if (path == "-") return WriteStandardOutput(picture, error);
  std::string temporary = path + ".partial";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  bool written = WriteFormat(picture, format, file, error);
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
