// Decoding a 12-megapixel 4:2:0 quality-90 JPEG: CTWJPEG beside libjpeg-turbo's
// jpeg_read_scanlines to BGR with default settings, on the same file in the same run. The file is
// made here with libjpeg-turbo from a synthetic picture (gradients, edges and noise).
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lumora/decoders/jpeg_decoder.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

std::vector<unsigned char> MakeFile() {
  std::vector<unsigned char> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  uint32_t seed = 1;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      int noise = static_cast<int>(seed >> 28) - 8;
      int r = x * 255 / kWidth, g = y * 255 / kHeight, b = (x + y) / 30 % 256;
      if (((x / 97) + (y / 61)) % 5 == 0) r = 255 - r, b = 40;
      int dx = x % 400 - 200, dy = y % 300 - 150;
      if (dx * dx + dy * dy < 90 * 90) g = 230 - g / 2;
      unsigned char* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
      p[0] = static_cast<unsigned char>(std::clamp(r + noise, 0, 255));
      p[1] = static_cast<unsigned char>(std::clamp(g + noise, 0, 255));
      p[2] = static_cast<unsigned char>(std::clamp(b + noise, 0, 255));
    }
  }
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  info.comp_info[0].h_samp_factor = 2;
  info.comp_info[0].v_samp_factor = 2;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = &rgb[static_cast<size_t>(info.next_scanline) * kWidth * 3];
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<unsigned char> file(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return file;
}

const std::vector<unsigned char>& File() {
  static const std::vector<unsigned char> file = MakeFile();
  return file;
}

// Touches each band as a consumer would, so that nothing is optimised away.
struct BandSink : TWImageCallback {
  uint64_t sum = 0;
  void OnHeader(CTWImageDecoder*) override {}
  void OnProgress(CTWImageDecoder* d, int done) override {
    if (!done) sum += d->m_pRows[0] + d->m_pRows[d->m_stride - 1];
  }
};

void BM_LumoraJpeg(benchmark::State& state) {
  const std::vector<unsigned char>& file = File();
  BandSink sink;
  CTWJPEG decoder(&sink, 0);
  for (auto _ : state) {
    decoder.BeginDecompress();
    // The blocks the graphics document feeds.
    int status = 3;
    for (size_t offset = 0; offset < file.size() && status == 3; offset += 2048) {
      size_t block = std::min<size_t>(2048, file.size() - offset);
      status = decoder.Decompress(file.data() + offset, static_cast<LONG>(block));
    }
    decoder.EndDecompress();
    if (status != 1) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(sink.sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.size());
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                         benchmark::Counter::kIsRate);
}

void BM_LibjpegTurbo(benchmark::State& state) {
  const std::vector<unsigned char>& file = File();
  std::vector<unsigned char> row(static_cast<size_t>(kWidth) * 3);
  for (auto _ : state) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
      JSAMPROW rows[1] = {row.data()};
      jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(row.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.size());
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                         benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LumoraJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegTurbo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
