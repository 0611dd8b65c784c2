// The Huffman decoding of a 12-megapixel quality-90 JPEG alone, 4:2:0 (argument 1) and 4:4:4 (0):
// CTWJpegEntropyDecoder over the scan data fed in 2048-byte blocks through a staging feed, as the
// decoder sees it, beside libjpeg-turbo's Huffman decoding of the skipped rows of
// jpeg_skip_scanlines on the same file in the same run.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "bench/support/bench_images.h"
#include "bench/support/libjpeg_peer.h"
#include "lumora/decoders/jpeg_entropy_decoder.h"
#include "lumora/decoders/jpeg_huffman_table.h"
#include "lumora/framework/staging_feed.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

const std::vector<BYTE>& File(int subsampled) {
  static const std::vector<BYTE> file444 = MakeBenchJpeg(kWidth, kHeight, 90, false),
                                 file420 = MakeBenchJpeg(kWidth, kHeight, 90, true);
  return subsampled ? file420 : file444;
}

// What the entropy decoder needs of a single-scan file without restart markers: its tables, the
// blocks of an MCU with their tables and the scan data.
struct ScanSetup {
  JPEGHuffTable dc[4], ac[4];
  int blockComponent[10] = {};
  int blocksPerMcu = 0;
  int td[4] = {}, ta[4] = {};
  long totalMcus = 0;
  std::vector<BYTE> data;
};

int Be16(const BYTE* p) { return (p[0] << 8) | p[1]; }

bool ReadSetup(const std::vector<BYTE>& file, ScanSetup& setup) {
  size_t pos = 2;
  int ids[4] = {};
  while (pos + 4 <= file.size()) {
    const int marker = file[pos + 1];
    const int length = Be16(&file[pos + 2]);
    const BYTE* p = &file[pos + 4];
    if (marker == 0xC0 || marker == 0xC1) {
      int maxH = 1, maxV = 1;
      for (int i = 0; i < p[5]; ++i) {
        ids[i] = p[6 + 3 * i];
        const int h = p[7 + 3 * i] >> 4, v = p[7 + 3 * i] & 15;
        maxH = h > maxH ? h : maxH;
        maxV = v > maxV ? v : maxV;
        for (int b = 0; b < h * v; ++b) setup.blockComponent[setup.blocksPerMcu++] = i;
      }
      setup.totalMcus = static_cast<long>((Be16(p + 1) + 8 * maxV - 1) / (8 * maxV)) *
                        ((Be16(p + 3) + 8 * maxH - 1) / (8 * maxH));
    } else if (marker == 0xC4) {
      const BYTE* end = p + length - 2;
      while (p < end) {
        int count = 0;
        for (int i = 1; i <= 16; ++i) count += p[i];
        const bool ac = (p[0] >> 4) != 0;
        JPEGHuffTable& table = ac ? setup.ac[p[0] & 3] : setup.dc[p[0] & 3];
        if (!table.Build(p + 1, p + 17, ac ? JPEGHuffTable::kAcUse : JPEGHuffTable::kDcUse)) {
          return false;
        }
        p += 17 + count;
      }
    } else if (marker == 0xDA) {
      for (int i = 0; i < p[0]; ++i) {
        for (int c = 0; c < 4; ++c) {
          if (ids[c] != p[1 + 2 * i]) continue;
          setup.td[c] = p[2 + 2 * i] >> 4;
          setup.ta[c] = p[2 + 2 * i] & 15;
        }
      }
      setup.data.assign(file.begin() + static_cast<long>(pos) + 2 + length, file.end());
      return true;
    }
    pos += 2 + length;
  }
  return false;
}

// As the inverse DCT leaves the block for the next one: all zero, in vector stores after a block
// with AC coefficients, the DC coefficient alone otherwise.
void ClearBlock(CTWJpegEntropyDecoder& entropy) {
  if (!entropy.m_bBlockHasAc) {
    entropy.m_block[0] = 0;
    return;
  }
#ifdef __SSE2__
  __m128i* block = reinterpret_cast<__m128i*>(entropy.m_block);
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) _mm_store_si128(block + i, _mm_setzero_si128());
#else
  std::memset(entropy.m_block, 0, sizeof entropy.m_block);
#endif
}

void BM_LumoraJpegEntropy(benchmark::State& state) {
  ScanSetup setup;
  if (!ReadSetup(File(static_cast<int>(state.range(0))), setup)) {
    state.SkipWithError("no scan");
    return;
  }
  BYTE storage[4096];
  CTWStagingFeed feed;
  feed.UseStorage(storage, sizeof storage);
  CTWJpegEntropyDecoder entropy(feed);
  uint64_t sum = 0;
  for (auto _ : state) {
    feed.Clear();
    entropy.Restart();
    int predictors[4] = {};
    long mcus = 0;
    int block = 0;
    auto parse = [&]() {
      while (mcus < setup.totalMcus) {
        const int c = setup.blockComponent[block];
        int result =
            entropy.DecodeBlock(setup.dc[setup.td[c]], setup.ac[setup.ta[c]], predictors[c]);
        if (result != CTWJpegEntropyDecoder::kBlockDone) return TW_DECODE_MORE;
        sum += static_cast<uint64_t>(entropy.m_block[0] + entropy.m_bBlockHasAc);
        ClearBlock(entropy);
        if (++block == setup.blocksPerMcu) {
          block = 0;
          ++mcus;
        }
      }
      return TW_DECODE_COMPLETE;
    };
    int status = TW_DECODE_MORE;
    for (size_t offset = 0; offset < setup.data.size() && status == TW_DECODE_MORE;
         offset += 2048) {
      const size_t piece = std::min<size_t>(2048, setup.data.size() - offset);
      status = feed.Feed(setup.data.data() + offset, static_cast<LONG>(piece), parse);
    }
    if (status != TW_DECODE_COMPLETE) state.SkipWithError("scan not decoded");
  }
  benchmark::DoNotOptimize(sum);
}

// libjpeg-turbo's jpeg_skip_scanlines decodes the Huffman data of the rows it skips and drops the
// coefficients (no inverse DCT, no colour conversion); skipping to the end would skip nothing, so
// the last row is read.
void BM_LibjpegTurboHuffman(benchmark::State& state) {
  const std::vector<BYTE>& file = File(static_cast<int>(state.range(0)));
  std::vector<BYTE> row(static_cast<size_t>(kWidth) * 3);
  for (auto _ : state) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    StartLibjpegBgr(info, errors, file);
    jpeg_skip_scanlines(&info, info.output_height - 1);
    FinishLibjpegBgr(info, row);
    benchmark::DoNotOptimize(row.data());
  }
}

BENCHMARK(BM_LumoraJpegEntropy)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegTurboHuffman)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
