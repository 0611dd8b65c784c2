// Blit throughput per screen format, each beside memcpy of the same bytes: a full-screen SRCCOPY
// between two screen-sized bitmaps, and the display image's per-line step (SetBitmapBits into a
// one-line bitmap, then a one-line BitBlt).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// Benchmark arguments index this list. "32" has to stay first, because FullScreenFrom32 starts at
// 1 to leave out the case with no conversion.
const char* const kFormats[] = {"32", "24", "565", "555", "8", "4", "4planar"};

// A memory context with its own bitmap selected, in the screen format current at construction, so
// SetScreenFormat has to come first. It owns both handles and must not be copied, or they would be
// deleted twice.
struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  size_t bytes = 0;
  Surface(int width, int height) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(width, height, UINT(GetDeviceCaps(dc, PLANES)),
                          UINT(GetDeviceCaps(dc, BITSPIXEL)), nullptr);
    SelectObject(dc, bitmap);
    BITMAP bm{};
    GetObject(bitmap, sizeof bm, &bm);
    // bmWidthBytes covers one plane only: a 640-pixel line in four planes is 80 * 4 = 320 bytes.
    bytes = size_t(bm.bmWidthBytes) * bm.bmPlanes * bm.bmHeight;
  }
  ~Surface() {
    // The context goes first, since GDI does not delete a bitmap that is still selected into one.
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

void FullScreenSrcCopy(benchmark::State& state) {
  SetScreenFormat(kFormats[state.range(0)]);
  Surface from(kDefaultScreenWidth, kDefaultScreenHeight),
      to(kDefaultScreenWidth, kDefaultScreenHeight);
  for (auto _ : state) {
    BitBlt(to.dc, 0, 0, kDefaultScreenWidth, kDefaultScreenHeight, from.dc, 0, 0, SRCCOPY);
    // Makes the compiler treat the copied pixels as read, so the work in the loop is kept.
    benchmark::ClobberMemory();
  }
  state.SetLabel(kFormats[state.range(0)]);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(to.bytes));
}

void FullScreenMemcpy(benchmark::State& state) {
  SetScreenFormat(kFormats[state.range(0)]);
  // Made only to learn how many bytes a screen takes in this format, so that memcpy moves the same
  // amount as the blit.
  Surface probe(kDefaultScreenWidth, kDefaultScreenHeight);
  std::vector<BYTE> from(probe.bytes, 1), to(probe.bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetLabel(kFormats[state.range(0)]);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}

void RowSetBitsAndBlit(benchmark::State& state) {
  SetScreenFormat(kFormats[state.range(0)]);
  Surface image(kDefaultScreenWidth, kDefaultScreenHeight), row(kDefaultScreenWidth, 1);
  // Sized from the one-line bitmap, so SetBitmapBits replaces the whole line.
  std::vector<BYTE> line(row.bytes, 0x5A);
  int y = 0;
  for (auto _ : state) {
    SetBitmapBits(row.bitmap, DWORD(line.size()), line.data());
    BitBlt(image.dc, 0, y, kDefaultScreenWidth, 1, row.dc, 0, 0, SRCCOPY);
    // Walking down the screen and wrapping at the bottom spreads the writes over the whole image
    // instead of one line that stays in the cache.
    y = (y + 1) % kDefaultScreenHeight;
    benchmark::ClobberMemory();
  }
  state.SetLabel(kFormats[state.range(0)]);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(row.bytes));
}

void RowMemcpy(benchmark::State& state) {
  // The same line copied twice, as the two steps above move it.
  SetScreenFormat(kFormats[state.range(0)]);
  Surface probe(kDefaultScreenWidth, 1);
  std::vector<BYTE> line(probe.bytes, 0x5A), row(probe.bytes),
      image(probe.bytes * kDefaultScreenHeight);
  int y = 0;
  for (auto _ : state) {
    std::memcpy(row.data(), line.data(), line.size());
    std::memcpy(image.data() + size_t(y) * row.size(), row.data(), row.size());
    y = (y + 1) % kDefaultScreenHeight;
    benchmark::ClobberMemory();
  }
  state.SetLabel(kFormats[state.range(0)]);
  // The line counts once although it is copied twice, as in RowSetBitsAndBlit, so the two rates
  // compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(probe.bytes));
}

void FullScreenFrom32(benchmark::State& state) {
  // The converting path: a 32-bit picture onto a screen of another format.
  SetScreenFormat("32");
  // Created while the screen is 32-bit, this bitmap keeps that depth when the format changes
  // below; that mismatch is what makes BitBlt convert.
  Surface from(kDefaultScreenWidth, kDefaultScreenHeight);
  std::vector<BYTE> noise(from.bytes);
  unsigned x = 1;
  // A linear congruential generator that relies on unsigned wrap-around. Bits 16 to 23 are taken
  // because the low bits repeat quickly; the first byte is 198.
  for (BYTE& b : noise) b = BYTE((x = x * 1103515245u + 12345u) >> 16);
  SetBitmapBits(from.bitmap, DWORD(noise.size()), noise.data());
  SetScreenFormat(kFormats[state.range(0)]);
  Surface to(kDefaultScreenWidth, kDefaultScreenHeight);
  for (auto _ : state) {
    BitBlt(to.dc, 0, 0, kDefaultScreenWidth, kDefaultScreenHeight, from.dc, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  state.SetLabel(kFormats[state.range(0)]);
  // Pixels rather than bytes, because source and target differ in bytes per pixel.
  state.SetItemsProcessed(int64_t(state.iterations()) * kDefaultScreenWidth * kDefaultScreenHeight);
}

void StretchDouble(benchmark::State& state) {
  SetScreenFormat(kFormats[state.range(0)]);
  // Half the size each way, so with even screen dimensions every source pixel fills a block of two
  // by two.
  Surface from(kDefaultScreenWidth / 2, kDefaultScreenHeight / 2),
      to(kDefaultScreenWidth, kDefaultScreenHeight);
  for (auto _ : state) {
    StretchBlt(to.dc, 0, 0, kDefaultScreenWidth, kDefaultScreenHeight, from.dc, 0, 0,
               kDefaultScreenWidth / 2, kDefaultScreenHeight / 2, SRCCOPY);
    benchmark::ClobberMemory();
  }
  state.SetLabel(kFormats[state.range(0)]);
  state.SetItemsProcessed(int64_t(state.iterations()) * kDefaultScreenWidth * kDefaultScreenHeight);
}

BENCHMARK(FullScreenSrcCopy)->DenseRange(0, 6);
BENCHMARK(FullScreenMemcpy)->DenseRange(0, 6);
BENCHMARK(RowSetBitsAndBlit)->DenseRange(0, 6);
BENCHMARK(RowMemcpy)->DenseRange(0, 6);
BENCHMARK(FullScreenFrom32)->DenseRange(1, 6);
BENCHMARK(StretchDouble)->DenseRange(0, 6);

}  // namespace

BENCHMARK_MAIN();
