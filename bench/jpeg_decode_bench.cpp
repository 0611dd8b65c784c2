// Decoding a 12-megapixel 4:2:0 quality-90 JPEG, baseline and progressive: CTWJPEG beside
// libjpeg-turbo's jpeg_read_scanlines to BGR with default settings, on the same file in the same
// run. The files are made in memory with libjpeg-turbo from a synthetic picture (bench/support).
// CTWJPEG shows a progressive file's whole picture after each of its ten scans, libjpeg-turbo
// only once at the end.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/support/bench_feed.h"
#include "bench/support/bench_images.h"
#include "lumora/decoders/jpeg_decoder.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

const std::vector<unsigned char>& File() {
  static const std::vector<unsigned char> file = MakeBenchJpeg(kWidth, kHeight, 90);
  return file;
}

const std::vector<unsigned char>& ProgressiveFile() {
  static const std::vector<unsigned char> file = MakeBenchJpeg(kWidth, kHeight, 90, true);
  return file;
}

void CountPixels(benchmark::State& state, const std::vector<unsigned char>& file) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.size());
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                         benchmark::Counter::kIsRate);
}

void DecodeWithLumora(benchmark::State& state, const std::vector<unsigned char>& file) {
  RowSink sink;
  CTWJPEG decoder(&sink, 0);
  for (auto _ : state) {
    // The blocks the graphics document feeds.
    if (FeedInBlocks(decoder, file, 2048) != 1) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(sink.sum);
  }
  CountPixels(state, file);
}

void DecodeWithLibjpeg(benchmark::State& state, const std::vector<unsigned char>& file) {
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
  CountPixels(state, file);
}

void BM_LumoraJpeg(benchmark::State& state) { DecodeWithLumora(state, File()); }
void BM_LibjpegTurbo(benchmark::State& state) { DecodeWithLibjpeg(state, File()); }
void BM_LumoraProgressiveJpeg(benchmark::State& state) {
  DecodeWithLumora(state, ProgressiveFile());
}
void BM_LibjpegTurboProgressive(benchmark::State& state) {
  DecodeWithLibjpeg(state, ProgressiveFile());
}

BENCHMARK(BM_LumoraJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegTurbo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LumoraProgressiveJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegTurboProgressive)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
