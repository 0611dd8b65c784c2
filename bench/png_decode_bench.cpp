// Throughput of CTWPNG beside libpng's own reading of the same files from memory: its progressive
// reader (png_process_data, the reader CTWPNG drives, with rows taken as they come) and its
// simplified reader (png_image_finish_read) into a whole 8-bit RGB or RGBA picture. The files, a
// photo-like 2000 x 1500 RGB, the same with alpha and the RGB interlaced, are written here by
// libpng.
#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/support/bench_feed.h"
#include "lumora/decoders/png_decoder.h"

namespace {

constexpr int kWidth = 2000;
constexpr int kHeight = 1500;
// The block size for both CTWPNG and libpng's progressive reader, so the two get their input in
// equal pieces.
constexpr size_t kBlock = 65536;

BYTE PixelByte(int x, int y, int c) {
  // Gradients XORed with a value that is constant over 7 x 5 pixel cells. For x = 14, y = 10, c =
  // 1: (42 + 20 + 85) ^ (2 * 2) = 147 ^ 4 = 151.
  return static_cast<BYTE>((x * 3 + y * 2 + c * 85) ^ ((x / 7) * (y / 5)));
}

void WriteToVector(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// A vector needs no flushing, but the function must exist: given null, libpng would use its
// default flush, which treats the I/O pointer as a FILE*.
void Flush(png_structp) {}

std::vector<BYTE> MakePng(int channels, bool interlaced) {
  std::vector<BYTE> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // No error handler was passed, so libpng's default one jumps back here on any failure below, and
  // the benchmark aborts since it has no file to measure.
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_set_write_fn(png, &file, WriteToVector, Flush);
  png_set_IHDR(png, info, kWidth, kHeight, 8,
               channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<BYTE> image(static_cast<size_t>(kWidth) * channels * kHeight);
  // png_write_image takes one pointer per row and makes the interlace passes itself, revisiting
  // rows, so the whole picture has to be in memory first.
  std::vector<png_bytep> rows(kHeight);
  for (int y = 0; y < kHeight; ++y) {
    rows[y] = &image[static_cast<size_t>(y) * kWidth * channels];
    for (int x = 0; x < kWidth; ++x) {
      for (int c = 0; c < channels; ++c) rows[y][x * channels + c] = PixelByte(x, y, c);
    }
  }
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

const std::vector<BYTE>& Rgb() {
  static const std::vector<BYTE> file = MakePng(3, false);
  return file;
}
const std::vector<BYTE>& Rgba() {
  static const std::vector<BYTE> file = MakePng(4, false);
  return file;
}
const std::vector<BYTE>& RgbInterlaced() {
  static const std::vector<BYTE> file = MakePng(3, true);
  return file;
}

void Lumora(benchmark::State& state, const std::vector<BYTE>& file) {
  // Sink and decoder live across all iterations; FeedInBlocks begins and ends each decode on the
  // same object.
  RowSink sink;
  CTWPNG decoder(&sink, 0);
  for (auto _ : state) {
    if (FeedInBlocks(decoder, file, kBlock) != TW_DECODE_COMPLETE) {
      state.SkipWithError("decoding failed");
      return;
    }
  }
  benchmark::DoNotOptimize(sink.sum);
  // Counts 3 bytes a pixel, 9,000,000 an iteration, for RGBA too, so rates with and without alpha
  // compare pixel for pixel.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

// libpng's progressive reader with the same transformations: rows to BGR(A) as they come.
struct ProgressiveRead {
  uint64_t sum = 0;
  bool done = false;
};
// libpng calls this once the header is read and before any row. Transformations have to be
// requested before png_read_update_info, which applies them to the row layout.
void OnInfo(png_structp png, png_infop info) {
  png_set_bgr(png);
  if (png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7) png_set_interlace_handling(png);
  png_read_update_info(png, info);
}
void OnRow(png_structp png, png_bytep row, png_uint_32, int) {
  // In an interlaced file libpng passes a null row where the current pass brings nothing new, so
  // the pointer is tested before use.
  if (row) static_cast<ProgressiveRead*>(png_get_progressive_ptr(png))->sum += row[0];
}
void OnEnd(png_structp png, png_infop) {
  // Reached only at the end of the PNG. A truncated file raises no error in ProgressiveDecode, so
  // the caller tests this flag as well as the result.
  static_cast<ProgressiveRead*>(png_get_progressive_ptr(png))->done = true;
}

bool ProgressiveDecode(const std::vector<BYTE>& file, ProgressiveRead& read) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // An error inside png_process_data or its callbacks lands here, where the read structures are
  // freed before reporting failure.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_progressive_read_fn(png, &read, OnInfo, OnRow, OnEnd);
  // The last block is cut to what remains: 150,000 bytes would go in as 65536, 65536 and 18928.
  for (size_t at = 0; at < file.size(); at += kBlock) {
    png_process_data(png, info, const_cast<BYTE*>(file.data() + at),
                     std::min(kBlock, file.size() - at));
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

void LibpngProgressive(benchmark::State& state, const std::vector<BYTE>& file) {
  ProgressiveRead read;
  for (auto _ : state) {
    read.done = false;
    if (!ProgressiveDecode(file, read) || !read.done) {
      state.SkipWithError("libpng failed");
      return;
    }
  }
  benchmark::DoNotOptimize(read.sum);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

void LibpngSimplified(benchmark::State& state, const std::vector<BYTE>& file, bool alpha) {
  // Allocated once outside the timed loop: 9,000,000 bytes, or 12,000,000 with alpha.
  std::vector<BYTE> picture(static_cast<size_t>(kWidth) * kHeight * (alpha ? 4 : 3));
  for (auto _ : state) {
    // The simplified reader needs a zeroed structure with its version set before the first call.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
      state.SkipWithError("libpng failed");
      return;
    }
    // Set after the header is read, which fills in the file's own format, and before the finishing
    // call, which converts to the format found here.
    image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    // A row stride of 0 means tightly packed rows, matching the size of `picture`.
    if (!png_image_finish_read(&image, nullptr, picture.data(), 0, nullptr)) {
      state.SkipWithError("libpng failed");
      return;
    }
    benchmark::DoNotOptimize(picture.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

void BM_CTWPNG_rgb(benchmark::State& state) { Lumora(state, Rgb()); }
void BM_libpng_progressive_rgb(benchmark::State& state) { LibpngProgressive(state, Rgb()); }
void BM_libpng_simplified_rgb(benchmark::State& state) { LibpngSimplified(state, Rgb(), false); }
void BM_CTWPNG_rgba(benchmark::State& state) { Lumora(state, Rgba()); }
void BM_libpng_progressive_rgba(benchmark::State& state) { LibpngProgressive(state, Rgba()); }
void BM_libpng_simplified_rgba(benchmark::State& state) { LibpngSimplified(state, Rgba(), true); }
void BM_CTWPNG_rgb_interlaced(benchmark::State& state) { Lumora(state, RgbInterlaced()); }
void BM_libpng_progressive_rgb_interlaced(benchmark::State& state) {
  LibpngProgressive(state, RgbInterlaced());
}

// Registered file by file, so the three readers of one picture stand together in the results.
BENCHMARK(BM_CTWPNG_rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libpng_progressive_rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libpng_simplified_rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CTWPNG_rgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libpng_progressive_rgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libpng_simplified_rgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CTWPNG_rgb_interlaced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libpng_progressive_rgb_interlaced)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
