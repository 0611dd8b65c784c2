#include "mail/twcrypn/partial_file_guard.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
// The module writes one file at a time; a few more leave room for callers on other threads.
constexpr int kSlots = 8;

enum SlotState : int { kFree, kClaimed, kGuarded };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

Slot s_slots[kSlots];
struct sigaction s_previous[kSignalCount];
std::mutex s_lock;
int s_nGuarded = 0;  // files guarded now, under s_lock; the handlers are ours while it is above 0

void OnEndingSignal(int signal) {
  int savedErrno = errno;
  for (Slot& slot : s_slots)
    if (slot.state.load(std::memory_order_acquire) == kGuarded) unlink(slot.path);
  for (int i = 0; i < kSignalCount; ++i)
    if (kEndingSignals[i] == signal) sigaction(signal, &s_previous[i], nullptr);
  errno = savedErrno;
  // Blocked while the handler runs: delivered on return, to the disposition found (by default the
  // end of the process, with the status the signal gives).
  raise(signal);
}

void InstallHandlers() {
  struct sigaction ours {};
  ours.sa_handler = OnEndingSignal;
  sigemptyset(&ours.sa_mask);
  for (int signal : kEndingSignals) sigaddset(&ours.sa_mask, signal);
  ours.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kEndingSignals[i], nullptr, &s_previous[i]);
    // A signal the process ignores ends nothing, and stays ignored.
    bool ignored = !(s_previous[i].sa_flags & SA_SIGINFO) && s_previous[i].sa_handler == SIG_IGN;
    if (!ignored) sigaction(kEndingSignals[i], &ours, nullptr);
  }
}

void RestoreHandlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction current {};
    sigaction(kEndingSignals[i], nullptr, &current);
    // A handler the program installed meanwhile is its own to keep.
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == OnEndingSignal)
      sigaction(kEndingSignals[i], &s_previous[i], nullptr);
  }
}

// Keeps the ending signals from this thread while a file is created, renamed or removed, so
// that the handler never sees a guarded name that is not (or no longer) our file.
class CEndingSignalsBlocked {
 public:
  CEndingSignalsBlocked() {
    sigset_t block;
    sigemptyset(&block);
    for (int signal : kEndingSignals) sigaddset(&block, signal);
    pthread_sigmask(SIG_BLOCK, &block, &m_old);
  }
  ~CEndingSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }
  CEndingSignalsBlocked(const CEndingSignalsBlocked&) = delete;
  CEndingSignalsBlocked& operator=(const CEndingSignalsBlocked&) = delete;

 private:
  sigset_t m_old;
};

int ClaimSlot() {
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (s_slots[i].state.compare_exchange_strong(expected, kClaimed)) return i;
  }
  return -1;
}

}  // namespace

CPartialFileGuard::~CPartialFileGuard() { Remove(); }

int CPartialFileGuard::Create(const std::string& path) {
  Remove();
  if (path.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  CEndingSignalsBlocked blocked;
  int slot = ClaimSlot();
  if (slot < 0) {
    errno = EBUSY;
    return -1;
  }
  std::memcpy(s_slots[slot].path, path.c_str(), path.size() + 1);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    int error = errno;
    s_slots[slot].state.store(kFree, std::memory_order_release);
    errno = error;
    return -1;
  }
  {
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_nGuarded++ == 0) InstallHandlers();
  }
  s_slots[slot].state.store(kGuarded, std::memory_order_release);
  m_strPath = path;
  m_nSlot = slot;
  return fd;
}

bool CPartialFileGuard::RenameTo(const std::string& destination) {
  if (m_strPath.empty()) return false;
  CEndingSignalsBlocked blocked;
  if (rename(m_strPath.c_str(), destination.c_str()) != 0) return false;
  Release();
  return true;
}

void CPartialFileGuard::Remove() {
  if (m_strPath.empty()) return;
  CEndingSignalsBlocked blocked;
  unlink(m_strPath.c_str());
  Release();
}

void CPartialFileGuard::Release() {
  s_slots[m_nSlot].state.store(kFree, std::memory_order_release);
  m_nSlot = -1;
  m_strPath.clear();
  std::lock_guard<std::mutex> guard(s_lock);
  if (--s_nGuarded == 0) RestoreHandlers();
}
