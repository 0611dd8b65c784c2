// GIF decode throughput: CTWGIF fed in 2048-byte blocks (as the image stream feeds it) with a
// callback that reads every row, beside giflib's DGifSlurp on the same file in memory.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "lumora/decoders/gif_decoder.h"

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 2048;

// Smooth colour areas, quantised to 256 indices, with noise of +-`noise`: with noise about as
// compressible as a photograph reduced to a palette, without it like a drawing.
std::vector<GifPixelType> MakePixels(int noise) {
  std::vector<GifPixelType> pixels(static_cast<size_t>(kWidth) * kHeight);
  std::mt19937 random(1);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      double v = 96 + 60 * std::sin(x / 37.0) + 50 * std::cos(y / 23.0 + x / 91.0);
      int noisy = static_cast<int>(v) + static_cast<int>(random() % (2 * noise + 1)) - noise;
      pixels[static_cast<size_t>(y) * kWidth + x] = static_cast<GifPixelType>(noisy & 0xFF);
    }
  }
  return pixels;
}

int AppendToVector(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<BYTE>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

// The test image, written by giflib's encoder.
std::vector<BYTE> MakeFile(int noise) {
  std::vector<BYTE> out;
  std::vector<GifPixelType> pixels = MakePixels(noise);
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendToVector, &error);
  std::vector<GifColorType> colours(256);
  for (int i = 0; i < 256; ++i) {
    colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                  static_cast<GifByteType>(i * 7)};
  }
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr);
  for (int y = 0; y < kHeight; ++y)
    EGifPutLine(gif, &pixels[static_cast<size_t>(y) * kWidth], kWidth);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

const std::vector<BYTE>& TestFile(int noise) {
  static const std::vector<BYTE> noisy = MakeFile(3), smooth = MakeFile(0);
  return noise ? noisy : smooth;
}

struct RowReader : TWImageCallback {
  unsigned sum = 0;
  void OnHeader(CTWImageDecoder*) override {}
  void OnProgress(CTWImageDecoder* d, int done) override {
    if (done) return;
    const BYTE* row = d->m_pRows;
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
    decoder.BeginDecompress();
    int status = 3;
    for (size_t offset = 0; offset < file.size() && status == 3; offset += 2048) {
      size_t block = std::min<size_t>(2048, file.size() - offset);
      status = decoder.Decompress(file.data() + offset, static_cast<LONG>(block));
    }
    decoder.EndDecompress();
    benchmark::DoNotOptimize(reader.sum);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
// Argument: 1 for the noisy image, 0 for the smooth one.
BENCHMARK(BM_LumoraGif)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

struct MemoryInput {
  const std::vector<BYTE>* file;
  size_t offset;
};

int ReadFromMemory(GifFileType* gif, GifByteType* bytes, int count) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  size_t n = std::min<size_t>(count, input->file->size() - input->offset);
  std::memcpy(bytes, input->file->data() + input->offset, n);
  input->offset += n;
  return static_cast<int>(n);
}

void BM_GiflibSlurp(benchmark::State& state) {
  const std::vector<BYTE>& file = TestFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    MemoryInput input{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, ReadFromMemory, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib refused the file");
    if (gif) {
      benchmark::DoNotOptimize(gif->SavedImages);
      DGifCloseFile(gif, &error);
    }
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_GiflibSlurp)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
