// Throughput of CTWBMP on large 24-bit, 16-bit bit-field and RLE8 bitmaps and of CTWTIFF on RGB
// and 8-bit grey TIFFs, beside libtiff reading the same TIFF with TIFFReadScanline, all from
// memory. The inputs are made here. The RGB TIFF comes in two sizes: 2000 x 1500 (9 MB, which the
// last-level cache holds) and 12 megapixels (36 MB, which it does not), so the second shows the
// cost of memory. Beside them, what CTWTIFF's way of working costs at the least: its store alone,
// a plain copy of the blocks, and that copy read once more.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/support/bench_feed.h"
#include "lumora/decoders/bmp_decoder.h"
#include "lumora/decoders/tiff_decoder.h"

namespace {

constexpr int kWidth = 2000;
constexpr int kHeight = 1500;
constexpr long kBlock = 65536;

// The sum wraps to a byte, so the pattern is the same on every run: x=1, y=2, c=1 gives 7 + 26 +
// 101 = 134, and 134 ^ 2 = 132.
BYTE PixelByte(int x, int y, int c) {
  return static_cast<BYTE>((x * 7 + y * 13 + c * 101) ^ (x * y));
}

// Stores v low byte first, so 54 becomes 36 00 00 00 in hex. It writes by index and does not grow
// the vector: d must already hold at + 4 bytes.
void Put32(std::vector<BYTE>& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// The file and information headers of a kWidth x kHeight bitmap, and `extra` bytes (colour masks
// or table) behind them; the pixels are appended.
std::vector<BYTE> BmpHeaders(int bits, int compression, const std::vector<BYTE>& extra) {
  // The vector starts zeroed, so header fields not set below, such as the file size at offset 2
  // and the image size at 34, stay zero.
  std::vector<BYTE> d(54);
  d[0] = 'B';
  d[1] = 'M';
  // Offset of the first pixel byte: 54 with nothing extra, 66 behind 12 bytes of masks, 1078
  // behind a 1024-byte table.
  Put32(d, 10, static_cast<uint32_t>(54 + extra.size()));
  Put32(d, 14, 40);
  Put32(d, 18, kWidth);
  // A positive height means that the first row stored is the bottom one.
  Put32(d, 22, kHeight);
  // Planes and bit depth are 16-bit fields whose high bytes are already zero, so one byte each is
  // enough.
  d[26] = 1;
  d[28] = static_cast<BYTE>(bits);
  Put32(d, 30, static_cast<uint32_t>(compression));
  d.resize(54 + extra.size());
  std::copy(extra.begin(), extra.end(), d.begin() + 54);
  return d;
}

const std::vector<BYTE>& Bmp24() {
  // Built on the first call and kept until the process ends, so callers may hold the reference.
  static std::vector<BYTE> file = [] {
    // BMP rows are padded to a multiple of four bytes: 6003 / 4 * 4 = 6000, so at this width the
    // padding is empty.
    int rowBytes = (3 * kWidth + 3) / 4 * 4;
    std::vector<BYTE> d = BmpHeaders(24, 0, {});
    d.resize(54 + static_cast<size_t>(rowBytes) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        for (int c = 0; c < 3; ++c)
          d[54 + static_cast<size_t>(y) * rowBytes + 3 * x + c] = PixelByte(x, y, c);
      }
    }
    return d;
  }();
  return file;
}

// 5-6-5 bit fields, the masks behind the 40-byte header.
const std::vector<BYTE>& Bmp16() {
  static std::vector<BYTE> file = [] {
    std::vector<BYTE> masks(12);
    Put32(masks, 0, 0xF800);
    Put32(masks, 4, 0x07E0);
    Put32(masks, 8, 0x001F);
    // Compression 3 is BI_BITFIELDS, which tells a reader to take the three masks from behind the
    // header.
    std::vector<BYTE> d = BmpHeaders(16, 3, masks);
    // A row is 2 * 2000 = 4000 bytes, already a multiple of four. A kWidth that is odd would need
    // two padding bytes after each row.
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // Pixels are little-endian words, so channel 0 of the pattern is the low byte and channel
        // 1 the high byte.
        d.push_back(PixelByte(x, y, 0));
        d.push_back(PixelByte(x, y, 1));
      }
    }
    return d;
  }();
  return file;
}

// RLE8: runs of 1 to 16 pixels and an end of line per row, as a palette picture with flat areas
// is coded.
const std::vector<BYTE>& Rle8() {
  static std::vector<BYTE> file = [] {
    // Compression 1 is BI_RLE8. The 1024 bytes are 256 palette entries of four bytes each, all
    // alike, so every index shows the same grey.
    std::vector<BYTE> d = BmpHeaders(8, 1, std::vector<BYTE>(1024, 0x40));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth;) {
        // In row 0 the runs start 1, 8, 16: x=1 gives 1 + 7 % 16 and x=9 gives 1 + 63 % 16. The
        // minimum cuts the last run at the row's end, and a run is at least 1, since a zero count
        // would begin an escape code.
        int run = std::min(kWidth - x, 1 + (x * 7 + y) % 16);
        d.push_back(static_cast<BYTE>(run));
        d.push_back(PixelByte(x, y, 0));
        x += run;
      }
      // The pair 0, 0 is the end-of-line code; the pair 0, 1 after the last row ends the bitmap.
      d.push_back(0);
      d.push_back(0);
    }
    d.push_back(0);
    d.push_back(1);
    return d;
  }();
  return file;
}

constexpr int kLargeWidth = 4000;
constexpr int kLargeHeight = 3000;

// Written by libtiff itself: uncompressed RGB (3 samples) or 8-bit grey (1), 16 rows per strip.
std::vector<BYTE> WriteTiff(int width, int height, int samples) {
  char path[] = "/tmp/bmp_tiff_bench_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) std::abort();
  close(fd);
  TIFF* tif = TIFFOpen(path, "w");
  if (!tif) std::abort();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
  std::vector<BYTE> row(static_cast<size_t>(samples) * width);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < samples * width; ++x) row[x] = PixelByte(x / samples, y, x % samples);
    TIFFWriteScanline(tif, row.data(), y, 0);
  }
  TIFFClose(tif);
  std::vector<BYTE> d;
  FILE* in = std::fopen(path, "rb");
  BYTE chunk[65536];
  size_t got;
  while (in && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0)
    d.insert(d.end(), chunk, chunk + got);
  if (in) std::fclose(in);
  std::remove(path);
  return d;
}

const std::vector<BYTE>& TiffRgb() {
  static std::vector<BYTE> file = WriteTiff(kWidth, kHeight, 3);
  return file;
}

const std::vector<BYTE>& TiffRgbLarge() {
  static std::vector<BYTE> file = WriteTiff(kLargeWidth, kLargeHeight, 3);
  return file;
}

const std::vector<BYTE>& TiffGrey() {
  static std::vector<BYTE> file = WriteTiff(kWidth, kHeight, 1);
  return file;
}

// Begins a decoding and hands the decoder the whole file in blocks of kBlock bytes.
void FeedInBlocks(CTWImageDecoder& decoder, const std::vector<BYTE>& file) {
  decoder.BeginDecompress();
  for (size_t at = 0; at < file.size(); at += kBlock) {
    long length = static_cast<long>(std::min<size_t>(kBlock, file.size() - at));
    decoder.Decompress(file.data() + at, length);
  }
}

template <class Decoder>
void DecodeInBlocks(benchmark::State& state, const std::vector<BYTE>& file, int wantEnd,
                    int height = kHeight) {
  RowSink sink;
  Decoder decoder(&sink, 0);
  for (auto _ : state) {
    FeedInBlocks(decoder, file);
    if (decoder.EndDecompress() != wantEnd || sink.rows != height) {
      state.SkipWithError("decoding failed");
      return;
    }
  }
  benchmark::DoNotOptimize(sink.sum);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(file.size()));
}

void BM_CTWBMP_24bit(benchmark::State& state) { DecodeInBlocks<CTWBMP>(state, Bmp24(), 3); }
void BM_CTWBMP_16bit_bitfields(benchmark::State& state) {
  DecodeInBlocks<CTWBMP>(state, Bmp16(), 3);
}
void BM_CTWBMP_rle8(benchmark::State& state) { DecodeInBlocks<CTWBMP>(state, Rle8(), 3); }
void BM_CTWTIFF_rgb(benchmark::State& state) { DecodeInBlocks<CTWTIFF>(state, TiffRgb(), 3); }
void BM_CTWTIFF_grey8(benchmark::State& state) { DecodeInBlocks<CTWTIFF>(state, TiffGrey(), 3); }
void BM_CTWTIFF_rgb_12mp(benchmark::State& state) {
  DecodeInBlocks<CTWTIFF>(state, TiffRgbLarge(), 3, kLargeHeight);
}

// libtiff over the same bytes in memory.
struct MemoryFile {
  // Borrowed, not owned: the vector must outlive the TIFF handle.
  const std::vector<BYTE>* data;
  toff_t at = 0;
};
// Copies what is left, up to size: at offset 90 of 100 bytes, a request for 20 gets 10. The inner
// minimum keeps the unsigned subtraction from wrapping when a seek went past the end, so such a
// read returns 0.
tmsize_t MemRead(thandle_t h, void* buf, tmsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  size_t n = std::min<size_t>(static_cast<size_t>(size),
                              f->data->size() - std::min<size_t>(f->at, f->data->size()));
  std::memcpy(buf, f->data->data() + f->at, n);
  f->at += n;
  return static_cast<tmsize_t>(n);
}
tmsize_t MemWrite(thandle_t, void*, tmsize_t) { return 0; }
// The position is not clamped here; MemRead deals with one beyond the end.
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  f->at = whence == SEEK_SET ? off : whence == SEEK_CUR ? f->at + off : f->data->size() + off;
  return f->at;
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemoryFile*>(h)->data->size(); }
// Returning 0 says that the file cannot be mapped, and the "m" in the open mode asks for no
// mapping too, so libtiff gets its data through MemRead.
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

void ReadScanlines(benchmark::State& state, const std::vector<BYTE>& file) {
  uint64_t sum = 0;
  std::vector<BYTE> row;
  for (auto _ : state) {
    MemoryFile mem{&file};
    TIFF* tif = TIFFClientOpen("bench", "rm", &mem, MemRead, MemWrite, MemSeek, MemClose, MemSize,
                               MemMap, MemUnmap);
    if (!tif) {
      state.SkipWithError("libtiff could not open the file");
      return;
    }
    row.resize(TIFFScanlineSize(tif));
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    for (uint32_t y = 0; y < height; ++y) {
      TIFFReadScanline(tif, row.data(), y, 0);
      sum += row[0] + row.back();
    }
    TIFFClose(tif);
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(file.size()));
}

// What keeping the file costs by itself: the same blocks copied into one buffer that stays from
// run to run, as the decoder's store does. CTWTIFF decodes only once all the data is in, so this
// copy and one more pass over the copy are the least it can take. With `readBack` that pass is
// made too, as a plain copy out, block by block, into a buffer the caches hold: the memory
// traffic of any decoder that may convert nothing before the data ends, done with memcpy.
void CopyInBlocks(benchmark::State& state, const std::vector<BYTE>& file, bool readBack = false) {
  std::vector<BYTE> store(file.size());
  std::vector<BYTE> out(kBlock);
  for (auto _ : state) {
    for (size_t at = 0; at < file.size(); at += kBlock) {
      std::memcpy(store.data() + at, file.data() + at, std::min<size_t>(kBlock, file.size() - at));
    }
    benchmark::DoNotOptimize(store.data());
    benchmark::ClobberMemory();
    for (size_t at = 0; readBack && at < store.size(); at += kBlock) {
      std::memcpy(out.data(), store.data() + at, std::min<size_t>(kBlock, store.size() - at));
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(file.size()));
}

void BM_StoreOnly_rgb(benchmark::State& state) { CopyInBlocks(state, TiffRgb()); }
void BM_StoreThenRead_rgb(benchmark::State& state) { CopyInBlocks(state, TiffRgb(), true); }
void BM_StoreThenRead_rgb_12mp(benchmark::State& state) {
  CopyInBlocks(state, TiffRgbLarge(), true);
}
void BM_StoreOnly_rgb_12mp(benchmark::State& state) { CopyInBlocks(state, TiffRgbLarge()); }

// The decoder's own store alone: the blocks of a file handed to CTWTIFF, never ended.
void StoreInDecoder(benchmark::State& state, const std::vector<BYTE>& file) {
  RowSink sink;
  CTWTIFF decoder(&sink, 0);
  for (auto _ : state) FeedInBlocks(decoder, file);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(file.size()));
}

void BM_CTWTIFFStore_rgb(benchmark::State& state) { StoreInDecoder(state, TiffRgb()); }
void BM_CTWTIFFStore_rgb_12mp(benchmark::State& state) { StoreInDecoder(state, TiffRgbLarge()); }

void BM_libtiff_TIFFReadScanline_rgb(benchmark::State& state) { ReadScanlines(state, TiffRgb()); }
void BM_libtiff_TIFFReadScanline_grey8(benchmark::State& state) {
  ReadScanlines(state, TiffGrey());
}
void BM_libtiff_TIFFReadScanline_rgb_12mp(benchmark::State& state) {
  ReadScanlines(state, TiffRgbLarge());
}

BENCHMARK(BM_CTWBMP_24bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CTWBMP_16bit_bitfields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CTWBMP_rle8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CTWTIFF_rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libtiff_TIFFReadScanline_rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreOnly_rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CTWTIFFStore_rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreThenRead_rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CTWTIFF_grey8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libtiff_TIFFReadScanline_grey8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CTWTIFF_rgb_12mp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libtiff_TIFFReadScanline_rgb_12mp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreOnly_rgb_12mp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CTWTIFFStore_rgb_12mp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreThenRead_rgb_12mp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
