// Writes the files that scripts/bench times whole processes on, into the folder given: the same
// 12-megapixel photograph as JPEG, GIF, BMP and uncompressed TIFF (so each pair of programs reads
// the same picture), and a 4000 x 4000 GIF of a few colour bands, whose decode is so cheap that
// the cost of painting after every row shows.
#include <gif_lib.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_images.h"

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// The file is closed even after a short write, because fclose is evaluated first. Its result
// counts too: buffered bytes may fail to reach the disk only then.
bool WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written;
}

// The JPEG's own pixels, red, green, blue, as libjpeg-turbo decodes them.
std::vector<BYTE> DecodeJpeg(const std::vector<BYTE>& jpeg) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  // The standard error handler ends the process on a fatal error, which is why the calls below are
  // not checked.
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), jpeg.size());
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  // Three bytes per pixel relies on libjpeg's default output for a colour JPEG, which is RGB.
  std::vector<BYTE> rgb(size_t(info.output_width) * info.output_height * 3);
  while (info.output_scanline < info.output_height) {
    // jpeg_read_scanlines advances output_scanline, so the row address is worked out anew for each
    // call.
    JSAMPROW row = &rgb[size_t(info.output_scanline) * info.output_width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return rgb;
}

// Appends the low `bytes` bytes of value, lowest first: 2835 is 0x0B13 and goes out in four bytes
// as 13 0B 00 00.
void PutLittle(std::vector<BYTE>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(BYTE(value >> (8 * i)));
}

std::vector<BYTE> Bmp24(const std::vector<BYTE>& rgb) {
  // Rounds up to a multiple of four; 12,000 bytes already is one, so the padding added below is
  // empty at this width.
  const uint32_t rowBytes = (kWidth * 3 + 3) & ~3u;
  std::vector<BYTE> bmp{'B', 'M'};
  PutLittle(bmp, 54 + rowBytes * kHeight, 4);
  PutLittle(bmp, 0, 4);
  PutLittle(bmp, 54, 4);
  for (uint32_t value : {40u, uint32_t(kWidth), uint32_t(kHeight)}) PutLittle(bmp, value, 4);
  // Planes and bit depth are the header's two 16-bit fields, hence two bytes each.
  PutLittle(bmp, 1, 2);
  PutLittle(bmp, 24, 2);
  // No compression, the size of the pixel data, the resolution in pixels per metre both ways, and
  // two palette counts left at zero.
  for (uint32_t value : {0u, rowBytes * kHeight, 2835u, 2835u, 0u, 0u}) PutLittle(bmp, value, 4);
  // The positive height in the header means bottom-up storage, so the last row goes first. Each
  // pixel is turned from RGB into the BGR order of BMP.
  for (int y = kHeight - 1; y >= 0; --y) {
    const BYTE* row = &rgb[size_t(y) * kWidth * 3];
    for (int x = 0; x < kWidth; ++x)
      bmp.insert(bmp.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    bmp.resize(bmp.size() + rowBytes - kWidth * 3, 0);
  }
  return bmp;
}

bool WriteTiff(const std::string& path, std::vector<BYTE>& rgb) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
  bool written = true;
  for (int y = 0; y < kHeight && written; ++y) {
    // TIFFWriteScanline returns 1 on success; the first failure stops the loop, and the handle is
    // still closed.
    written = TIFFWriteScanline(tif, &rgb[size_t(y) * kWidth * 3], y, 0) == 1;
  }
  TIFFClose(tif);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: bench_make_files FOLDER\n", stderr);
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<BYTE> jpeg = MakeBenchJpeg(kWidth, kHeight, 90);
  std::vector<BYTE> rgb = DecodeJpeg(jpeg);
  bool written = WriteFile(folder + "/photo.jpg", jpeg) &&
                 WriteFile(folder + "/photo.gif", MakeBenchGif(kWidth, kHeight, 3)) &&
                 WriteFile(folder + "/photo.bmp", Bmp24(rgb)) &&
                 WriteTiff(folder + "/photo.tif", rgb) &&
                 WriteFile(folder + "/bands-4000x4000.gif", MakeBandsGif(4000, 4000));
  if (!written) std::perror(folder.c_str());
  return written ? 0 : 1;
}
