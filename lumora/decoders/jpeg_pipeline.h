// CTWJpegPipeline: a worker thread that builds the bands of a sequential frame while the decoding
// thread goes on with the entropy-coded data. The decoding thread packs each MCU's coefficients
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
#include <cstdint>

#include "lumora/decoders/jpeg_packed_block.h"
#include "platform/types.h"

class CTWJpegBandBuilder;

class CTWJpegPipeline {
 public:
  // The most MCUs handed over and not yet built; the words of the packed blocks, on average, that
  // the ring has room for per block.
  enum { kRingMcus = 64, kRingWordsPerBlock = 32 };
  enum { kWriteAhead = 64 };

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

  // Whether MCU `mcu`, the next one, may be packed into the ring: the worker has finished enough
  // MCUs before it to leave room for it at its largest.
  bool HasRoom(int mcu) {
    if (RoomSeen(mcu)) return true;
    m_nDoneSeen = Done();
    return RoomSeen(mcu);
  }
  // Until HasRoom(mcu); the MCUs before it must have been published.
  void WaitForRoom(int mcu) {
    while (!HasRoom(mcu)) WaitDone(m_nDoneSeen + 1);
  }
  // Packs the next shown block of MCU `mcu`, once HasRoom(mcu): its DC coefficient and its `count`
  // AC entries. The blocks of an MCU come in order, and EndMcu follows the last one.
  void PutBlock(int block, int dc, const uint32_t* entries, int count) {
    if (block == 0) m_nMcuStart = m_nWritten;  // the first component's first block always shows
    uint32_t* out = m_pRing + m_nWritten;
    asm volatile("prefetchw %0" : : "m"(out[kWriteAhead]));
    m_nWritten += JpegPackBlock(dc, entries, count, out);
  }
  void EndMcu(int mcu) {
    m_ends[mcu % kRingMcus] = m_nWrittenBefore + m_nWritten;
    if (m_nWritten >= m_nRingWords) {
      m_nWrittenBefore += m_nRingWords;
      m_nWritten -= m_nRingWords;
    }
  }
  // The packed blocks of the MCU under way, between PutBlock and EndMcu.
  const uint32_t* McuUnderWay() const { return m_pRing + m_nMcuStart; }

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
  // Whether the words written, with room for an MCU at its largest, stay clear of those the
  // worker may still read, by the last look at its count.
  bool RoomSeen(int mcu) const {
    if (mcu - m_nDoneSeen >= kRingMcus) return false;
    const uint32_t read = m_nDoneSeen == 0 ? 0 : m_ends[(m_nDoneSeen - 1) % kRingMcus];
    return m_nWrittenBefore + m_nWritten + m_nMcuWords - read <=
           static_cast<uint32_t>(m_nRingWords);
  }
  void Build(int mcu);
  void FreeRing();

  // What the worker reads, written only while it is not running; then each counter on a cache
  // line of its own, written by one side only, so that neither side's stores evict what the
  // other reads.
  alignas(64) CTWJpegBandBuilder* m_pBuilder = nullptr;
  int m_nBlocksPerMcu = 0;
  int m_nMcusPerRow = 0;
  BYTE* m_pBand = nullptr;
  // The packed blocks go one after another; an MCU that starts before m_nRingWords ends in the
  // words after it, and the next one starts the ring again.
  uint32_t* m_pRing = nullptr;
  int m_nRingWords = 0;
  int m_nMcuWords = 0;  // an MCU at its largest
  pthread_t m_thread{};
  bool m_bRunning = false;
  alignas(64) std::atomic<int> m_nPublished{0};  // kStop ends the worker
  std::atomic<int> m_bWorkerSleeping{0};
  alignas(64) std::atomic<int> m_nDone{0};
  std::atomic<int> m_bCallerSleeping{0};
  alignas(64) int m_nDoneSeen = 0;  // the decoding thread's last look at m_nDone
  int m_nWritten = 0;               // where the next block goes
  int m_nMcuStart = 0;              // where the MCU under way began
  uint32_t m_nWrittenBefore = 0;    // words before the ring's start, counted on from the first
  uint32_t m_ends[kRingMcus] = {};  // after each MCU, the count of words written: mcu % kRingMcus
  // The worker's: where it reads the next MCU, and the block it unpacks into, which the transforms
  // leave all zero.
  alignas(64) int m_nRead = 0;
  alignas(16) int m_block[64] = {};
};
