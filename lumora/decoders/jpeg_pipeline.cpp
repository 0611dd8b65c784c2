#include "lumora/decoders/jpeg_pipeline.h"

#include <sched.h>

#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lumora/decoders/jpeg_band_builder.h"

namespace {

// Published in place of an MCU count: the worker ends.
constexpr int kStop = -1;
constexpr int kCacheLine = 64;
// How far ahead the worker asks for the ring's lines.
constexpr int kPrefetchMcus = 2;

// A side that waits asks again and again for about 30 microseconds, longer than a few MCUs take
// either side; then it yields its processor for up to about a millisecond, so that the other side
// can run should the scheduler have put both on one processor; only then does it sleep, as when
// the data stops coming. A steady decode thus costs no system calls, and no wake-up moves the
// worker onto the decoding thread's processor.
constexpr int kSpins = 1000;
constexpr int kYields = 2000;

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Whether `ready` became true before the waiting ran out.
template <class Ready>
bool WaitBriefly(Ready ready) {
  for (int i = 0; i < kSpins; ++i) {
    if (ready()) return true;
    Relax();
  }
  for (int i = 0; i < kYields; ++i) {
    if (ready()) return true;
    sched_yield();
  }
  return ready();
}

// A new thread starts on its creator's processor, and for a decode of a few tens of milliseconds
// the scheduler often leaves it there: the two sides then take turns on one processor instead of
// running side by side (measured: 60 ms instead of 33 for a 12-megapixel file, about one run in
// two). The worker is therefore kept off the processor the caller runs on now, whenever the
// caller may run on another; the caller's own affinity is left alone.
void KeepOffCallersProcessor(pthread_attr_t& attributes) {
  cpu_set_t allowed;
  if (pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) != 0) return;
  const int current = sched_getcpu();
  if (current < 0 || !CPU_ISSET(current, &allowed) || CPU_COUNT(&allowed) < 2) return;
  CPU_CLR(current, &allowed);
  pthread_attr_setaffinity_np(&attributes, sizeof allowed, &allowed);
}

// Asks for the cache line at `p` to be brought in, for writing (prefetchw, a no-op on processors
// without it) or for reading.
inline void PrefetchForWriting(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetchw %0" ::"m"(*static_cast<const BYTE*>(p)));
#else
  __builtin_prefetch(p, 1);
#endif
}

// The 64 coefficients to 16 bits each; the first, the DC one, is kept elsewhere and may come out
// saturated. Every AC value fits: the entropy decoder reads at most 15 bits for one.
void PackAc(const int* in, int16_t* out) {
#if defined(__SSE2__)
  const __m128i* p = reinterpret_cast<const __m128i*>(in);
  __m128i* q = reinterpret_cast<__m128i*>(out);
  for (int i = 0; i < 8; ++i) {
    _mm_store_si128(q + i,
                    _mm_packs_epi32(_mm_load_si128(p + 2 * i), _mm_load_si128(p + 2 * i + 1)));
  }
#else
  for (int i = 0; i < 64; ++i) out[i] = static_cast<int16_t>(in[i]);
#endif
}

// Back to 32 bits, and the slot cleared: see Build.
void UnpackAc(int16_t* in, int* out) {
#if defined(__SSE2__)
  __m128i* p = reinterpret_cast<__m128i*>(in);
  __m128i* q = reinterpret_cast<__m128i*>(out);
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 8; ++i) {
    const __m128i x = _mm_load_si128(p + i);
    _mm_store_si128(p + i, zero);
    _mm_store_si128(q + 2 * i, _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16));
    _mm_store_si128(q + 2 * i + 1, _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16));
  }
#else
  for (int i = 0; i < 64; ++i) out[i] = in[i];
  std::memset(in, 0, 64 * sizeof(int16_t));
#endif
}

}  // namespace

bool CTWJpegPipeline::Start(CTWJpegBandBuilder* pBuilder, int blocksPerMcu, int mcusPerRow,
                            BYTE* pBand) {
  Stop();
  m_pBuilder = pBuilder;
  m_nBlocksPerMcu = blocksPerMcu;
  m_nMcusPerRow = mcusPerRow;
  m_pBand = pBand;
  const size_t blocks = static_cast<size_t>(kRingMcus) * blocksPerMcu;
  const size_t acBytes = blocks * 64 * sizeof(int16_t);
  m_pRing = new (std::nothrow) BYTE[kCacheLine + acBytes + blocks * (sizeof(int) + 1)];
  if (!m_pRing) return false;
  BYTE* ac = m_pRing + (kCacheLine - reinterpret_cast<uintptr_t>(m_pRing) % kCacheLine);
  m_pAc = reinterpret_cast<int16_t*>(ac);
  m_pDc = reinterpret_cast<int*>(ac + acBytes);
  m_pHasAc = ac + acBytes + blocks * sizeof(int);
  m_nPublished.store(0);
  m_nDone.store(0);
  m_nDoneSeen = 0;
  m_bWorkerSleeping.store(0);
  m_bCallerSleeping.store(0);
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    FreeRing();
    return false;
  }
  KeepOffCallersProcessor(attributes);
  const int created = pthread_create(&m_thread, &attributes, ThreadMain, this);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    FreeRing();
    return false;
  }
  m_bRunning = true;
  return true;
}

void CTWJpegPipeline::Stop() {
  if (m_bRunning) {
    m_nPublished.store(kStop);
    m_nPublished.notify_one();
    pthread_join(m_thread, nullptr);
    m_bRunning = false;
  }
  FreeRing();
}

void CTWJpegPipeline::FreeRing() {
  delete[] m_pRing;
  m_pRing = nullptr;
  m_pAc = nullptr;
  m_pDc = nullptr;
  m_pHasAc = nullptr;
}

// The stores and loads of the sleeping flags and the counters are sequentially consistent, so that
// a side about to sleep either sees the other's new count or is seen by it and woken.
// A plain store: a fence here would wait for every store before it, the coefficients' included.
// The worker may then miss the count and sleep with MCUs to do; Nudge, with a fence, wakes it
// before the decoding thread waits for it and before Decompress returns.
void CTWJpegPipeline::Publish(int mcus) {
  m_nPublished.store(mcus, std::memory_order_release);
  if (m_bWorkerSleeping.load(std::memory_order_relaxed)) m_nPublished.notify_one();
}

void CTWJpegPipeline::Nudge() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (m_bWorkerSleeping.load()) m_nPublished.notify_one();
}

void CTWJpegPipeline::WaitDone(int mcus) {
  Nudge();
  if (WaitBriefly([&] { return Done() >= mcus; })) return;
  m_bCallerSleeping.store(1);
  for (int done = m_nDone.load(); done < mcus; done = m_nDone.load()) m_nDone.wait(done);
  m_bCallerSleeping.store(0);
}

void* CTWJpegPipeline::ThreadMain(void* pSelf) {
  static_cast<CTWJpegPipeline*>(pSelf)->Run();
  return nullptr;
}

void CTWJpegPipeline::Run() {
  int done = 0;
  for (;;) {
    const int published = WaitForWork(done);
    if (published == kStop) return;
    for (; done < published; ++done) {
      Build(done, published);
      m_nDone.store(done + 1);
      if (m_bCallerSleeping.load()) m_nDone.notify_one();
    }
  }
}

// Until MCUs beyond `done` are published, or the worker is to stop; answers the count.
int CTWJpegPipeline::WaitForWork(int done) {
  int published = done;
  if (WaitBriefly(
          [&] { return (published = m_nPublished.load(std::memory_order_acquire)) != done; }))
    return published;
  m_bWorkerSleeping.store(1);
  for (published = m_nPublished.load(); published == done; published = m_nPublished.load()) {
    m_nPublished.wait(done);
  }
  m_bWorkerSleeping.store(0);
  return published;
}

// The same block of the next MCU is asked for as well, if the worker is known to be done with it:
// its lines, which the worker cleared last, are then on their way while this MCU is decoded.
// (Asked for before the worker is done, they would be taken from under it.)
void CTWJpegPipeline::Put(int mcu, int block, const int* pCoefficients, int hasAc) {
  const size_t slot = Slot(mcu, block);
  if (mcu + 1 - m_nDoneSeen < kRingMcus) {
    const int16_t* next = m_pAc + Slot(mcu + 1, block) * 64;
    PrefetchForWriting(next);
    PrefetchForWriting(next + 32);
  }
  if (hasAc) PackAc(pCoefficients, m_pAc + slot * 64);
  m_pDc[slot] = pCoefficients[0];
  m_pHasAc[slot] = static_cast<BYTE>(hasAc);
}

int CTWJpegPipeline::Take(int mcu, int block, int* pCoefficients) {
  const size_t slot = Slot(mcu, block);
  const int hasAc = m_pHasAc[slot];
  if (hasAc) UnpackAc(m_pAc + slot * 64, pCoefficients);
  pCoefficients[0] = m_pDc[slot];
  return hasAc;
}

// Taking a block clears its slot's AC coefficients, on purpose: those stores leave the lines with
// the worker, and the decoding thread's next stores into them then cost far less than into lines
// that both sides hold (measured: 49 ms instead of 33 for a 12-megapixel 4:4:4 file).
// The lines of the MCU two ahead, when published, are asked for: the decoding thread wrote them
// last, and they take a while to come.
void CTWJpegPipeline::Build(int mcu, int published) {
  const int column = mcu % m_nMcusPerRow;
  if (mcu + kPrefetchMcus < published) {
    const BYTE* ahead = reinterpret_cast<const BYTE*>(m_pAc + Slot(mcu + kPrefetchMcus, 0) * 64);
    for (int i = 0; i < m_nBlocksPerMcu * 64 * static_cast<int>(sizeof(int16_t)); i += kCacheLine)
      __builtin_prefetch(ahead + i, 0);
  }
  alignas(32) int coefficients[64];
  for (int b = 0; b < m_nBlocksPerMcu; ++b) {
    if (!m_pBuilder->UsesBlock(b)) continue;
    const int hasAc = Take(mcu, b, coefficients);
    m_pBuilder->AddBlock(column, b, coefficients, hasAc);
  }
  m_pBuilder->FinishMcu(column, m_pBand);
}
