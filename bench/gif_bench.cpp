// GIF decode throughput: CTWGIF fed in 2048-byte blocks (as the image stream feeds it) with a
// callback that reads every row, beside giflib's DGifSlurp on the same file in memory.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "bench/support/bench_feed.h"
#include "bench/support/bench_images.h"
#include "lumora/decoders/gif_decoder.h"

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 2048;

// 0 smooth, 1 noisy, 2 bands of one colour (long strings).
const std::vector<BYTE>& TestFile(int kind) {
  // All three pictures are encoded together on the first call, whichever kind is asked for. Both
  // benchmarks call this before their timing loop, so the encoding is never measured.
  static const std::vector<BYTE> smooth = MakeBenchGif(kWidth, kHeight, 0),
                                 noisy = MakeBenchGif(kWidth, kHeight, 3),
                                 bands = MakeBandsGif(kWidth, kHeight);
  return kind == 2 ? bands : kind == 1 ? noisy : smooth;
}

struct RowReader : TWImageCallback {
  unsigned sum = 0;
  void OnHeader(CTWImageDecoder*) override {}
  void OnProgress(CTWImageDecoder* d, int done) override {
    // Only calls with `done` equal to zero carry a row to read; the others leave the sum alone.
    if (done) return;
    const BYTE* row = d->m_pRows;
    // Summing into a local keeps the member out of the inner loop; unsigned arithmetic lets the
    // total wrap harmlessly over many iterations.
    unsigned rowSum = 0;
    for (int x = 0, width = d->m_width; x < width; ++x) rowSum += row[x];
    sum += rowSum;
  }
};

void BM_LumoraGif(benchmark::State& state) {
  const std::vector<BYTE>& file = TestFile(static_cast<int>(state.range(0)));
  RowReader reader;
  CTWGIF decoder(&reader, 0);
  for (auto _ : state) {
    FeedInBlocks(decoder, file, 2048);
    benchmark::DoNotOptimize(reader.sum);
  }
  // Items are pixels, 2048 * 2048 = 4194304 per iteration, so both decoders' rates compare
  // directly however well each picture compresses.
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
// Argument: 1 for the noisy image, 0 for the smooth one, 2 for the bands.
BENCHMARK(BM_LumoraGif)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

struct MemoryInput {
  const std::vector<BYTE>* file;
  size_t offset;
};

int ReadFromMemory(GifFileType* gif, GifByteType* bytes, int count) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  // The offset never passes the file size, so the subtraction cannot wrap. With 10 bytes left and
  // 256 asked for, 10 are copied and returned; after that, 0.
  size_t n = std::min<size_t>(count, input->file->size() - input->offset);
  std::memcpy(bytes, input->file->data() + input->offset, n);
  input->offset += n;
  return static_cast<int>(n);
}

void BM_GiflibSlurp(benchmark::State& state) {
  const std::vector<BYTE>& file = TestFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Each pass needs a fresh offset, as the last one left it advanced. giflib keeps the pointer
    // as UserData, so this must outlive `gif`.
    MemoryInput input{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, ReadFromMemory, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib refused the file");
    if (gif) {
      benchmark::DoNotOptimize(gif->SavedImages);
      // Frees the slurped images too, so it has to follow the use of SavedImages; without it every
      // iteration would leak a decoded picture.
      DGifCloseFile(gif, &error);
    }
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_GiflibSlurp)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
