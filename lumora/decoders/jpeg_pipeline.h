// CTWJpegPipeline: a worker thread that builds the bands of a sequential frame while the decoding
// thread goes on with the entropy-coded data. The decoding thread copies each MCU's coefficients
// into a ring of slots and publishes how many MCUs it has filled; the worker runs them, in order,
// through the band builder into the frame's one band and publishes how many it has finished. The
// worker never reports anything: the decoding thread reports the band once its row's MCUs are
// finished, and hands over the next row's MCUs only after that report. (A second band to fill
// while the first is reported measured no faster, and cost its size in memory.)
// Both sides spin a little before they sleep, so that a steady stream of MCUs costs no system
// calls.
#pragma once

#include <pthread.h>

#include <atomic>

#include "platform/types.h"

class CTWJpegBandBuilder;

class CTWJpegPipeline {
 public:
  enum { kRingMcus = 64 };

  CTWJpegPipeline() = default;
  CTWJpegPipeline(const CTWJpegPipeline&) = delete;
  CTWJpegPipeline& operator=(const CTWJpegPipeline&) = delete;
  ~CTWJpegPipeline() { Stop(); }

  // Allocates the ring and starts the worker for MCUs of `blocksPerMcu` blocks, rows of
  // `mcusPerRow` MCUs, built by `pBuilder` into `pBand`. False,
  // with nothing left running, when memory or a thread is not to be had.
  bool Start(CTWJpegBandBuilder* pBuilder, int blocksPerMcu, int mcusPerRow, BYTE* pBand);
  // Ends the worker, whatever it was doing, and frees the ring.
  void Stop();
  bool IsRunning() const { return m_bRunning; }

  // Where block `block` of MCU `mcu` goes, once SlotFree(mcu).
  int* Coefficients(int mcu, int block) {
    return m_pCoefficients + (static_cast<size_t>(mcu % kRingMcus) * m_nBlocksPerMcu + block) * 64;
  }
  void SetHasAc(int mcu, int block, int hasAc) {
    m_pHasAc[(mcu % kRingMcus) * m_nBlocksPerMcu + block] = static_cast<BYTE>(hasAc);
  }
  int HasAc(int mcu, int block) const {
    return m_pHasAc[(mcu % kRingMcus) * m_nBlocksPerMcu + block];
  }
  // Whether the worker is done with the MCU that used MCU `mcu`'s slot before.
  bool SlotFree(int mcu) {
    if (mcu - m_nDoneSeen < kRingMcus) return true;
    m_nDoneSeen = Done();
    return mcu - m_nDoneSeen < kRingMcus;
  }
  void WaitForSlot(int mcu) { WaitDone(mcu - kRingMcus + 1); }

  // MCUs 0 to mcus - 1 are in their slots.
  void Publish(int mcus);
  // Wakes the worker should it have gone to sleep with published MCUs to do.
  void Nudge();
  // MCUs the worker has finished: their samples are in the band.
  int Done() { return m_nDone.load(std::memory_order_acquire); }
  // Until Done() >= mcus; the MCUs must have been published.
  void WaitDone(int mcus);

 private:
  static void* ThreadMain(void* pSelf);
  void Run();
  int WaitForWork(int done);
  void Build(int mcu);
  void FreeRing();

  // What the worker reads, written only while it is not running; then each counter on a cache
  // line of its own, written by one side only, so that neither side's stores evict what the
  // other reads.
  alignas(64) CTWJpegBandBuilder* m_pBuilder = nullptr;
  int m_nBlocksPerMcu = 0;
  int m_nMcusPerRow = 0;
  BYTE* m_pBand = nullptr;
  int* m_pCoefficients = nullptr;
  BYTE* m_pHasAc = nullptr;
  pthread_t m_thread{};
  bool m_bRunning = false;
  alignas(64) std::atomic<int> m_nPublished{0};  // kStop ends the worker
  std::atomic<int> m_bWorkerSleeping{0};
  alignas(64) std::atomic<int> m_nDone{0};
  std::atomic<int> m_bCallerSleeping{0};
  alignas(64) int m_nDoneSeen = 0;  // the decoding thread's last look at m_nDone
};
