// The whole road of one image: CTWImageStream fed in 2048-byte blocks, converting every batch into
// the display image and, with painting on, painting what each batch changed into a window of the
// image's size, on 32-bit and 8-bit screens; beside the decoder alone on the same file, so the
// share of display conversion and painting shows. Paint on against paint off is the cost of
// painting as rows arrive. A 4000 x 3000 JPEG (16-line batches) and a 4000 x 4000 GIF of smooth
// areas (a batch per line).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/support/bench_feed.h"
#include "bench/support/bench_images.h"
#include "lumora/framework/decoder_factory.h"
#include "lumora/framework/image_stream.h"
#include "platform/gdi/screen.h"
#include "platform/user/wnd.h"

namespace {

constexpr size_t kBlock = 2048;
constexpr int kJpegWidth = 4000, kJpegHeight = 3000, kGifSide = 4000;

enum Image { kJpeg = 1, kGif = 2 };  // the stream's type numbers

const std::vector<BYTE>& File(int type) {
  static const std::vector<BYTE> jpeg = MakeBenchJpeg(kJpegWidth, kJpegHeight, 90);
  static const std::vector<BYTE> gif = MakeBenchGif(kGifSide, kGifSide, 0);
  return type == kJpeg ? jpeg : gif;
}

const char* ScreenName(int screen) { return screen == 8 ? "8" : "32"; }

struct NullSink : TWImageCallback {
  void OnHeader(CTWImageDecoder*) override {}
  void OnProgress(CTWImageDecoder* d, int done) override {
    if (!done) benchmark::DoNotOptimize(d->m_pRows[0]);
  }
};

// Arguments: type, screen bits, paint flag.
void BM_Road(benchmark::State& state) {
  int type = static_cast<int>(state.range(0));
  SetScreenFormat(ScreenName(static_cast<int>(state.range(1))));
  int paint = static_cast<int>(state.range(2));
  const std::vector<BYTE>& file = File(type);
  CWnd window;
  if (!window.CreateOffscreen(type == kJpeg ? kJpegWidth : kGifSide,
                              type == kJpeg ? kJpegHeight : kGifSide)) {
    state.SkipWithError("no window");
    return;
  }
  for (auto _ : state) {
    CTWImageStream stream;
    stream.BeginDecompress(type, &window, 0, paint);
    int result = 0;
    for (size_t at = 0; at < file.size() && result == 0; at += kBlock) {
      result = stream.Decompress(const_cast<BYTE*>(file.data()) + at,
                                 static_cast<LONG>(std::min(kBlock, file.size() - at)));
    }
    stream.EndDecompress();
    benchmark::DoNotOptimize(stream.GetBitmap());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.size());
}

void BM_DecoderAlone(benchmark::State& state) {
  int type = static_cast<int>(state.range(0));
  const std::vector<BYTE>& file = File(type);
  NullSink sink;
  std::unique_ptr<CTWImageDecoder> decoder(TWCreateDecoder(type, &sink));
  for (auto _ : state) {
    FeedInBlocks(*decoder, file, kBlock);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.size());
}

BENCHMARK(BM_DecoderAlone)
    ->ArgNames({"type"})
    ->Arg(kJpeg)
    ->Arg(kGif)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Road)
    ->ArgNames({"type", "screen", "paint"})
    ->ArgsProduct({{kJpeg, kGif}, {32, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
