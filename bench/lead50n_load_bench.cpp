// Loading through the imaging engine beside the codec used directly, in the same run: a
// 12-megapixel JPEG (libjpeg-turbo into bottom-up BGR rows, what the engine stores) and an
// uncompressed RGB TIFF (libtiff's TIFFReadScanline into rows). The engine's overhead is the
// ratio of the two times. The files are made here, in a temporary folder.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include "bench/support/bench_images.h"
#include "imaging/include/tarnwick/lead50n.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

std::string TempPath(const char* name) {
  // Runs once per process, so the JPEG and the TIFF share a single folder. mkdtemp overwrites the
  // trailing XXXXXX in place, which is why the pattern is a writable array and not a pointer to a
  // literal.
  static std::string dir = [] {
    char pattern[] = "/tmp/lead50n-bench-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return dir + "/" + name;
}

const std::vector<BYTE>& JpegBytes() {
  // Encoded on the first call only; later calls return the same vector, so references and pointers
  // into it stay valid for the whole run.
  static std::vector<BYTE> bytes = MakeBenchJpeg(kWidth, kHeight, 90);
  return bytes;
}

const std::string& JpegFile() {
  static std::string path = [] {
    std::string p = TempPath("photo.jpg");
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(JpegBytes().data(), 1, JpegBytes().size(), f);
    std::fclose(f);
    return p;
  }();
  return path;
}

const std::string& TiffFile() {
  static std::string path = [] {
    std::string p = TempPath("photo.tif");
    TIFF* tif = TIFFOpen(p.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // With 3000 rows this gives 188 strips, the last holding only 8 rows.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<BYTE> row(size_t(kWidth) * 3);
    for (int y = 0; y < kHeight; ++y) {
      // A repeatable pattern cut to one byte: at y = 1, i = 2 it is (14 + 13) ^ 2 = 25.
      for (size_t i = 0; i < row.size(); ++i) row[i] = BYTE((i * 7 + size_t(y) * 13) ^ (i * y));
      TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    TIFFClose(tif);
    return p;
  }();
  return path;
}

void Megapixels(benchmark::State& state) {
  // kIsRate divides the total by the measured time. One iteration counts 4000 * 3000 * 1e-6 = 12
  // megapixels, so ten iterations in a second show as 120.
  state.counters["Mpx/s"] = benchmark::Counter(
      double(kWidth) * kHeight * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void EngineLoad(benchmark::State& state, const std::string& path) {
  // One handle serves all iterations; each initialises it, loads into it and frees the picture, so
  // pictures do not pile up.
  auto* bitmap = static_cast<LBITMAPHANDLE*>(std::calloc(1, sizeof(LBITMAPHANDLE)));
  LTIFFOPTIONS options{};
  options.PageNumber = 1;
  L_SetTIFFOption(&options);
  for (auto _ : state) {
    L_InitBitmap(bitmap, 0, 0, 0);
    if (L_LoadBitmap(path.c_str(), bitmap, 0, L_ORDER_BGR) != L_SUCCESS)
      state.SkipWithError("load");
    benchmark::DoNotOptimize(bitmap->pData);
    L_FreeBitmap(bitmap);
  }
  std::free(bitmap);
  Megapixels(state);
}

void BM_Jpeg_Engine(benchmark::State& state) { EngineLoad(state, JpegFile()); }

void BM_Jpeg_Libjpeg(benchmark::State& state) {
  const std::vector<BYTE>& bytes = JpegBytes();
  // Rounds the row up to a multiple of 4 bytes. 12000 is already one and stays; a width of 4001
  // would turn 12003 into 12004.
  size_t stride = (size_t(kWidth) * 3 + 3) & ~size_t(3);
  for (auto _ : state) {
    // A fresh picture each time, as every load gives one.
    BYTE* pixels = static_cast<BYTE*>(std::calloc(stride * kHeight, 1));
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager must be in place before jpeg_create_decompress, which already reports
    // through it. The standard one ends the process on a fatal error.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Must stand between the two calls around it: reading the header sets a default output colour
    // space, and starting the decompression fixes the choice.
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      // Fills the picture from its end: scanline 0 goes to row 2999, at byte 35,988,000, and
      // scanline 2999 to byte 0.
      JSAMPROW row = pixels + stride * (kHeight - 1 - cinfo.output_scanline);
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
  }
  Megapixels(state);
}

void BM_Tiff_Engine(benchmark::State& state) { EngineLoad(state, TiffFile()); }

void BM_Tiff_Libtiff(benchmark::State& state) {
  size_t stride = size_t(kWidth) * 3;
  for (auto _ : state) {
    // Rows are packed at 12000 bytes and kept top-down, so scanline y lands at stride * y.
    BYTE* pixels = static_cast<BYTE*>(std::calloc(stride * kHeight, 1));
    TIFF* tif = TIFFOpen(TiffFile().c_str(), "r");
    for (int y = 0; y < kHeight; ++y)
      TIFFReadScanline(tif, pixels + stride * size_t(y), uint32_t(y), 0);
    TIFFClose(tif);
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
  }
  Megapixels(state);
}

BENCHMARK(BM_Jpeg_Libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tiff_Libtiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tiff_Engine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
