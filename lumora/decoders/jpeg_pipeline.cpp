#include "lumora/decoders/jpeg_pipeline.h"

#include <sched.h>

#include <new>

#include "lumora/decoders/jpeg_band_builder.h"

namespace {

// Published in place of an MCU count: the worker ends.
constexpr int kStop = -1;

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

}  // namespace

bool CTWJpegPipeline::Start(CTWJpegBandBuilder* pBuilder, int blocksPerMcu, int mcusPerRow,
                            BYTE* pBand) {
  Stop();
  m_pBuilder = pBuilder;
  m_nBlocksPerMcu = blocksPerMcu;
  m_nMcusPerRow = mcusPerRow;
  m_pBand = pBand;
  const size_t blocks = static_cast<size_t>(kRingMcus) * blocksPerMcu;
  m_pCoefficients = new (std::nothrow) int[blocks * 64];
  m_pHasAc = new (std::nothrow) BYTE[blocks];
  if (!m_pCoefficients || !m_pHasAc) {
    FreeRing();
    return false;
  }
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
  delete[] m_pCoefficients;
  m_pCoefficients = nullptr;
  delete[] m_pHasAc;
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
      Build(done);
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

// The transforms clear the slot's coefficients as they read them, on purpose: those stores leave
// the lines with the worker, and the decoding thread's next stores into them then cost far less
// than into lines that both sides hold (measured: 49 ms instead of 33 for a 12-megapixel 4:4:4
// file).
void CTWJpegPipeline::Build(int mcu) {
  const int column = mcu % m_nMcusPerRow;
  for (int b = 0; b < m_nBlocksPerMcu; ++b) {
    if (!m_pBuilder->UsesBlock(b)) continue;
    const size_t slot = static_cast<size_t>(mcu % kRingMcus) * m_nBlocksPerMcu + b;
    m_pBuilder->AddBlock(column, b, m_pCoefficients + slot * 64, m_pHasAc[slot]);
  }
  m_pBuilder->FinishMcu(column, m_pBand);
}
