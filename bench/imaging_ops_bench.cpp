// The imaging engine's operations on a 12-megapixel (4000 x 3000, 24-bit) picture, in megapixels
// per second, each beside a peer in the same run: rotating by 90 degrees beside memcpy of the same
// bytes (the floor of any rotation that writes a new picture), colour reduction to an optimised
// 256-colour palette beside libimagequant quantising and remapping the same pixels directly, and
// reduction to the fixed palettes (no peer: the system palette mapping is the engine's own).
#include <benchmark/benchmark.h>
#include <libimagequant.h>

#include <cstring>
#include <vector>

#include "imaging/engine_bitmap.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

// A photograph-like picture: smooth gradients under a little deterministic noise.
void Paint(LBITMAPHANDLE* p) {
  unsigned noise = 12345;
  for (int y = 0; y < kHeight; ++y) {
    BYTE* row = CTWEngineBitmap::Row(p, y);
    for (int x = 0; x < kWidth; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int n = int((noise >> 16) & 15) - 8;
      auto clamp = [](int v) { return BYTE(v < 0 ? 0 : v > 255 ? 255 : v); };
      row[3 * x] = clamp(x * 255 / kWidth + n);
      row[3 * x + 1] = clamp(y * 255 / kHeight + n);
      row[3 * x + 2] = clamp(((x + y) / 31 % 64) * 4 + n);
    }
  }
}

struct CPicture {
  LBITMAPHANDLE m_handle;
  CPicture() {
    L_InitBitmap(&m_handle, 0, 0, 0);
    CTWEngineBitmap::Allocate(&m_handle, kWidth, kHeight, 24);
    Paint(&m_handle);
  }
  ~CPicture() { L_FreeBitmap(&m_handle); }
};

void SetRate(benchmark::State& state) {
  state.counters["Mpix/s"] =
      benchmark::Counter(kMegapixels * double(state.iterations()), benchmark::Counter::kIsRate);
}

void Rotate90(benchmark::State& state) {
  CPicture picture;
  for (auto _ : state) {
    L_RotateBitmap(&picture.m_handle, 90, 1);
    benchmark::ClobberMemory();
  }
  SetRate(state);
}

void Rotate90Memcpy(benchmark::State& state) {
  CPicture picture;
  std::vector<BYTE> copy(picture.m_handle.uDataSize);
  for (auto _ : state) {
    std::memcpy(copy.data(), picture.m_handle.pData, copy.size());
    benchmark::ClobberMemory();
  }
  SetRate(state);
}

void ReduceTo(benchmark::State& state, int bits, UINT flags) {
  CPicture picture;
  LBITMAPHANDLE reduced;
  L_InitBitmap(&reduced, 0, 0, 0);
  for (auto _ : state) {
    L_ColorResBitmap(&picture.m_handle, &reduced, bits, flags, nullptr, 0, nullptr, 0);
    benchmark::ClobberMemory();
  }
  L_FreeBitmap(&reduced);
  SetRate(state);
}

void ReduceOptimized8Diffused(benchmark::State& state) {
  ReduceTo(state, 8, L_CRF_OPTIMIZED | L_CRF_DIFFUSION);
}
void ReduceSystem8Diffused(benchmark::State& state) { ReduceTo(state, 8, L_CRF_DIFFUSION); }
void ReduceSystem8Nearest(benchmark::State& state) { ReduceTo(state, 8, L_CRF_NEAREST); }
void Reduce1Diffused(benchmark::State& state) { ReduceTo(state, 1, L_CRF_DIFFUSION); }

// libimagequant on the same pixels, as RGBA rows it reads in place, with its own dithering.
void ReduceOptimized8Libimagequant(benchmark::State& state) {
  CPicture picture;
  std::vector<liq_color> rgba(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    const BYTE* row = CTWEngineBitmap::ShownRow(&picture.m_handle, y);
    for (int x = 0; x < kWidth; ++x)
      rgba[size_t(y) * kWidth + x] = liq_color{row[3 * x + 2], row[3 * x + 1], row[3 * x], 255};
  }
  std::vector<BYTE> indices(rgba.size());
  for (auto _ : state) {
    liq_attr* attr = liq_attr_create();
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), kWidth, kHeight, 0.0);
    liq_result* result = nullptr;
    if (liq_image_quantize(image, attr, &result) == LIQ_OK) {
      liq_set_dithering_level(result, 1.0f);
      liq_write_remapped_image(result, image, indices.data(), indices.size());
      liq_result_destroy(result);
    }
    liq_image_destroy(image);
    liq_attr_destroy(attr);
    benchmark::ClobberMemory();
  }
  SetRate(state);
}

BENCHMARK(Rotate90)->Unit(benchmark::kMillisecond);
BENCHMARK(Rotate90Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(ReduceOptimized8Diffused)->Unit(benchmark::kMillisecond);
BENCHMARK(ReduceOptimized8Libimagequant)->Unit(benchmark::kMillisecond);
BENCHMARK(ReduceSystem8Diffused)->Unit(benchmark::kMillisecond);
BENCHMARK(ReduceSystem8Nearest)->Unit(benchmark::kMillisecond);
BENCHMARK(Reduce1Diffused)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
