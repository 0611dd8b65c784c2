// Decoding a 12-megapixel quality-90 JPEG, 4:2:0 (argument 1), 4:4:4 (0) and 4:2:0 in libjpeg's
// default ten progressive scans (2): CTWJPEG beside libjpeg-turbo's jpeg_read_scanlines to BGR
// with default settings, on the same file in the same run. The files are made in memory with
// libjpeg-turbo from a synthetic picture (bench/support). CTWJPEG shows a progressive file's whole
// picture after each scan, libjpeg-turbo only once at the end. Wall time on both sides:
// BM_LumoraJpegWorker builds the bands of a sequential frame on a worker thread (as
// TARNWICK_JPEG_THREADS=2 gives it), whose time the caller's CPU time would leave out. Run pinned
// to two cores (taskset -c A,B).
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/support/bench_feed.h"
#include "bench/support/bench_images.h"
#include "bench/support/libjpeg_peer.h"
#include "lumora/decoders/jpeg_decoder.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

enum { k444 = 0, k420 = 1, kProgressive420 = 2 };

const std::vector<unsigned char>& File(int kind) {
  static const std::vector<unsigned char> file444 = MakeBenchJpeg(kWidth, kHeight, 90, false),
                                          file420 = MakeBenchJpeg(kWidth, kHeight, 90, true),
                                          progressive =
                                              MakeBenchJpeg(kWidth, kHeight, 90, true, true);
  return kind == k444 ? file444 : (kind == k420 ? file420 : progressive);
}

void DecodeWithLumora(benchmark::State& state, int workerMode) {
  const std::vector<unsigned char>& file = File(static_cast<int>(state.range(0)));
  RowSink sink;
  CTWJPEG decoder(&sink, 0);
  decoder.m_nWorkerMode = workerMode;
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

void BM_LumoraJpeg(benchmark::State& state) { DecodeWithLumora(state, CTWJPEG::kWorkerNever); }
void BM_LumoraJpegWorker(benchmark::State& state) {
  DecodeWithLumora(state, CTWJPEG::kWorkerAlways);
}

void BM_LibjpegTurbo(benchmark::State& state) {
  const std::vector<unsigned char>& file = File(static_cast<int>(state.range(0)));
  std::vector<unsigned char> row(static_cast<size_t>(kWidth) * 3);
  for (auto _ : state) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    StartLibjpegBgr(info, errors, file);
    FinishLibjpegBgr(info, row);
    benchmark::DoNotOptimize(row.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.size());
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                         benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LumoraJpeg)
    ->Arg(k420)
    ->Arg(k444)
    ->Arg(kProgressive420)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LumoraJpegWorker)->Arg(k420)->Arg(k444)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibjpegTurbo)
    ->Arg(k420)
    ->Arg(k444)
    ->Arg(kProgressive420)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
