#pragma once
// The request that a running job or live reading ends at its next step: set by the desktop's
// Stop, by closing the window, or by strandix-cli on SIGINT/SIGTERM/SIGHUP; seen by the exchange,
// the waits of the clock and the serial port's own waits.
//
// Besides the flag it keeps a pipe whose read end becomes readable once the stop is requested,
// so a wait in poll() (a read, a blocked write, a sleep) ends at once instead of at its time-out,
// as a cancel pipe does. Request() is async-signal-safe (an atomic store and a write to a
// non-blocking pipe). The request stays until Clear(), so every later wait ends at once too.

#include <atomic>
#include <chrono>

namespace strandix {

class StopRequest {
 public:
  StopRequest();
  ~StopRequest();
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

  // Asks for the stop. Safe from any thread and from a signal handler.
  void Request() noexcept;
  // Withdraws the request (a new job starts).
  void Clear() noexcept;
  bool Requested() const noexcept { return requested_.load(); }

  // A descriptor that is readable while the stop is requested, for poll(); -1 when the pipe
  // could not be made (the waits then look at the flag in short slices).
  int WakeFd() const noexcept { return readFd_; }
  // For a poller whose WakeFd() turned readable: true when the stop is requested. A byte left
  // over from a request that Clear() withdrew at the same moment is dropped, so that no poll
  // keeps waking on it.
  bool Woken() const noexcept;

  // Waits for duration or until the stop is requested; true when the time passed without one.
  bool WaitFor(std::chrono::steady_clock::duration duration) const;

 private:
  void Drain() const noexcept;

  std::atomic<bool> requested_{false};
  int readFd_ = -1;
  int writeFd_ = -1;
};

}  // namespace strandix
