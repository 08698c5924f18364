#include "device/InterruptCleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <atomic>
#include <cstring>
#include <mutex>

namespace strandix {

namespace {

enum class Undo { RemoveFile, RestoreTerminal, RemoveFolder };

enum SlotState : int { kFree = 0, kFilling = 1, kArmed = 2 };

// What one guard undoes, prepared in full before it is armed so that the handler only reads.
struct Slot {
  std::atomic<int> state{kFree};
  Undo undo = Undo::RemoveFile;
  char path[PATH_MAX] = {};
  int fd = -1;
  termios settings{};
};

// A signal handler can reach nothing but process-wide data, so the slots are one fixed table
// for the whole process. A save and a password prompt are the most that ever run at once.
std::array<Slot, 8> g_slots;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnInterrupt(int signal) {
  const int savedErrno = errno;
  for (Slot& slot : g_slots) {
    if (slot.state.load(std::memory_order_acquire) != kArmed) continue;
    if (slot.undo == Undo::RemoveFile) {
      ::unlink(slot.path);
    } else if (slot.undo == Undo::RestoreTerminal) {
      ::tcsetattr(slot.fd, TCSANOW, &slot.settings);
    }
  }
  // Folders last: the files guarded in them are gone by now.
  for (Slot& slot : g_slots) {
    if (slot.state.load(std::memory_order_acquire) == kArmed && slot.undo == Undo::RemoveFolder) ::rmdir(slot.path);
  }
  errno = savedErrno;
  // SA_RESETHAND has put the default action back: the signal, raised again, ends the process
  // as it would have ended without this handler once the handler returns.
  ::raise(signal);
}

void InstallHandler() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (const int signal : kSignals) {
      struct sigaction current {};
      if (::sigaction(signal, nullptr, &current) != 0) continue;
      const bool byDefault = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
      if (!byDefault) continue;  // ignored, or the program's own handler: leave it alone
      struct sigaction action {};
      action.sa_handler = OnInterrupt;
      sigemptyset(&action.sa_mask);
      for (const int other : kSignals) sigaddset(&action.sa_mask, other);
      action.sa_flags = SA_RESETHAND;
      ::sigaction(signal, &action, nullptr);
    }
  });
}

// Takes a free slot and marks it as being filled; -1 when every slot is in use.
int TakeSlot() {
  for (std::size_t i = 0; i < g_slots.size(); ++i) {
    int expected = kFree;
    if (g_slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

namespace {

int GuardPath(Undo undo, const std::string& path) {
  if (path.empty() || path.size() >= PATH_MAX) return -1;
  InstallHandler();
  const int index = TakeSlot();
  if (index < 0) return -1;
  Slot& slot = g_slots[static_cast<std::size_t>(index)];
  slot.undo = undo;
  std::memcpy(slot.path, path.c_str(), path.size() + 1);
  slot.state.store(kArmed, std::memory_order_release);
  return index;
}

}  // namespace

InterruptCleanup InterruptCleanup::RemoveFile(const std::string& path) {
  return InterruptCleanup(GuardPath(Undo::RemoveFile, path));
}

InterruptCleanup InterruptCleanup::RemoveFolder(const std::string& path) {
  return InterruptCleanup(GuardPath(Undo::RemoveFolder, path));
}

InterruptCleanup InterruptCleanup::RestoreTerminal(int fd, const termios& settings) {
  InstallHandler();
  const int index = TakeSlot();
  if (index < 0) return InterruptCleanup(-1);
  Slot& slot = g_slots[static_cast<std::size_t>(index)];
  slot.undo = Undo::RestoreTerminal;
  slot.fd = fd;
  slot.settings = settings;
  slot.state.store(kArmed, std::memory_order_release);
  return InterruptCleanup(index);
}

InterruptCleanup::~InterruptCleanup() {
  if (slot_ >= 0) g_slots[static_cast<std::size_t>(slot_)].state.store(kFree, std::memory_order_release);
}

}  // namespace strandix
