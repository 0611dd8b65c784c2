// The reconstruction kernels of a 12-megapixel quality-90 4:4:4 JPEG alone: the inverse DCT of
// its blocks with AC coefficients (argument: the widest SIMD level allowed, 0 plain loops, 1 SSE2,
// 2 AVX2, 3 whatever the processor has; -1 only the copy of each block into place, which the
// others include) and the colour conversion of a row (argument: the chroma shift). The blocks are
// the file's own, taken with the decoder's coefficient observer. libjpeg-turbo has no public call
// for its inverse DCT alone; its whole reconstruction of the same file is its decode in
// bench_jpeg_decode (BM_LibjpegTurbo/0) less its Huffman decoding in bench_jpeg_entropy, about
// 21 ns a block. Counters give seconds per block or pixel. Run pinned to two cores (taskset -c
// A,B).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/support/bench_feed.h"
#include "bench/support/bench_images.h"
#include "lumora/decoders/jpeg_decoder.h"
#include "lumora/decoders/jpeg_idct.h"
#include "lumora/decoders/jpeg_reconstruction.h"
#include "lumora/framework/simd_level.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kRingBlocks = 2048;
// A chunk plane of 32 MCUs of one 4:4:4 component, as the band builder fills it.
constexpr int kPlaneStride = 32 * 8;

const std::vector<BYTE>& File() {
  static const std::vector<BYTE> file = MakeBenchJpeg(kWidth, kHeight, 90, false);
  return file;
}

struct BlockRing {
  std::vector<int> coefficients;  // kRingBlocks blocks of 64
  std::vector<int> tables;        // each block's table number
  float scaled[4][64] = {};
};

void Collect(void* pContext, int component, int mcu, int, const int* coefficients) {
  BlockRing& ring = *static_cast<BlockRing*>(pContext);
  // Every 7th MCU, so that the ring spans the picture rather than its top rows.
  if (mcu % 7 != 0 || ring.tables.size() == kRingBlocks) return;
  bool hasAc = false;
  for (int i = 1; i < 64; ++i) hasAc |= coefficients[i] != 0;
  if (!hasAc) return;
  ring.coefficients.insert(ring.coefficients.end(), coefficients, coefficients + 64);
  ring.tables.push_back(component);
}

// The file's quantisation tables (8-bit, zigzag order) scaled as the decoder scales them, indexed
// by component (the bench files give each component its table in frame order).
void ReadTables(const std::vector<BYTE>& file, BlockRing& ring) {
  int tableOfComponent[4] = {};
  float byTable[4][64] = {};
  for (size_t pos = 2; pos + 4 <= file.size() && file[pos + 1] != 0xDA;) {
    const int length = (file[pos + 2] << 8) | file[pos + 3];
    const BYTE* p = &file[pos + 4];
    if (file[pos + 1] == 0xDB) {
      for (const BYTE* end = p + length - 2; p + 65 <= end; p += 65) {
        WORD table[64];
        for (int i = 0; i < 64; ++i) table[i] = p[1 + i];
        JpegScaleQuantTable(table, byTable[p[0] & 3]);
      }
    } else if (file[pos + 1] == 0xC0) {
      for (int c = 0; c < p[5] && c < 4; ++c) tableOfComponent[c] = p[8 + 3 * c] & 3;
    }
    pos += 2 + length;
  }
  for (int c = 0; c < 4; ++c) std::memcpy(ring.scaled[c], byTable[tableOfComponent[c]], 256);
}

const BlockRing& Ring() {
  static const BlockRing ring = [] {
    BlockRing r;
    ReadTables(File(), r);
    RowSink sink;
    CTWJPEG decoder(&sink, 0);
    decoder.m_nWorkerMode = CTWJPEG::kWorkerNever;
    decoder.m_pfnCoefficientObserver = Collect;
    decoder.m_pObserverContext = &r;
    FeedInBlocks(decoder, File(), 1 << 20);
    return r;
  }();
  return ring;
}

void BM_InverseDCT(benchmark::State& state) {
  const BlockRing& ring = Ring();
  const int level = state.range(0) == 3 ? TWGetSimdLevel() : static_cast<int>(state.range(0));
  const int blocks = static_cast<int>(ring.tables.size());
  // Each block is copied into a small ring a few blocks ahead of its transform, as a hand-off
  // would place it, so that the copy's stores are done when the transform reads them.
  constexpr int kAhead = 8, kSlots = 64;
  alignas(64) static int work[kSlots * 64];
  alignas(64) static BYTE plane[8 * kPlaneStride];
  for (auto _ : state) {
    for (int b = 0; b < kAhead; ++b) std::memcpy(work + 64 * b, &ring.coefficients[64 * b], 256);
    for (int b = 0; b < blocks; ++b) {
      const int ahead = b + kAhead;
      if (ahead < blocks) {
        std::memcpy(work + 64 * (ahead % kSlots), &ring.coefficients[64 * ahead], 256);
      }
      if (level >= 0) {
        JpegInverseDCTAt(level, work + 64 * (b % kSlots), ring.scaled[ring.tables[b]],
                         plane + 8 * (b % 32), kPlaneStride);
      }
      benchmark::DoNotOptimize(work);
    }
    benchmark::DoNotOptimize(plane);
  }
  state.counters["s/block"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * blocks,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ConvertYCbCr(benchmark::State& state) {
  const int shift = static_cast<int>(state.range(0));
  std::vector<BYTE> y(kWidth), cb(kWidth), cr(kWidth), bgr(3 * kWidth);
  for (int i = 0; i < kWidth; ++i) {
    y[i] = static_cast<BYTE>(i * 7);
    cb[i] = static_cast<BYTE>(i * 13 + 5);
    cr[i] = static_cast<BYTE>(255 - i * 3);
  }
  for (auto _ : state) {
    for (int r = 0; r < 16; ++r) {
      JpegConvertYCbCrRow(y.data(), cb.data(), cr.data(), bgr.data(), kWidth, shift);
    }
    benchmark::DoNotOptimize(bgr.data());
  }
  state.counters["s/pixel"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 16 * kWidth,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_InverseDCT)->DenseRange(-1, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertYCbCr)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
