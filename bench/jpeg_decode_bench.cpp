// Decoding a 12-megapixel quality-90 JPEG, 4:2:0 (argument 1) and 4:4:4 (0): CTWJPEG beside
// libjpeg-turbo's jpeg_read_scanlines to BGR with default settings, on the same file in the same
// run. The file is made in memory with libjpeg-turbo from a synthetic picture (bench/support).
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

const std::vector<unsigned char>& File(int subsampled) {
  static const std::vector<unsigned char> file420 = MakeBenchJpeg(kWidth, kHeight, 90, true),
                                          file444 = MakeBenchJpeg(kWidth, kHeight, 90, false);
  return subsampled ? file420 : file444;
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
  const std::vector<unsigned char>& file = File(static_cast<int>(state.range(0)));
  BandSink sink;
  CTWJPEG decoder(&sink, 0);
  for (auto _ : state) {
    // The blocks the graphics document feeds.
    if (FeedInBlocks(decoder, file, 2048) != 1) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(sink.sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.size());
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                         benchmark::Counter::kIsRate);
}

void BM_LibjpegTurbo(benchmark::State& state) {
  const std::vector<unsigned char>& file = File(static_cast<int>(state.range(0)));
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

BENCHMARK(BM_LumoraJpeg)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegTurbo)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
