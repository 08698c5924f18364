#pragma once
// strandix-cli's stop signals: while a StopSignalWatch lives, SIGINT, SIGTERM and SIGHUP do not
// end the process. They are held back in the thread that made the watch and in every thread it
// starts meanwhile (the job's worker), and taken by a thread of the watch's own, which asks the
// job to stop (the same stop as the desktop's Stop button) and remembers the signal. So the job
// ends at its next step, leaves service mode, clears the terminal's exclusive mode and unlocks the
// port, and the command reports it and ends with the signal afterwards.
//
// No handler runs: the signals are taken with sigwait() on an ordinary thread, where any work is
// safe.

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace strandix {

// The signals that stop a job.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

class StopSignalWatch {
 public:
  // onStop runs on the watch's thread at the first stop signal (later ones are taken quietly).
  explicit StopSignalWatch(std::function<void()> onStop);
  ~StopSignalWatch() { End(); }
  StopSignalWatch(const StopSignalWatch&) = delete;
  StopSignalWatch& operator=(const StopSignalWatch&) = delete;

  // Ends the watch and puts the signal mask back; the first stop signal that arrived, 0 for none.
  // Call on the thread that made the watch.
  int End();

 private:
  void Watch();

  std::function<void()> onStop_;
  sigset_t watched_;
  sigset_t previous_;
  std::atomic<int> signal_{0};
  std::atomic<bool> ended_{false};
  std::thread watcher_;
};

// A command that a stop signal ended ends as the signal would have ended it, so that its caller
// sees the signal (a shell shows 128 + its number): for an exit status 128 + n of a stop signal
// n, the signal's default action is restored and the signal raised. Returns otherwise.
void EndLikeStopSignal(int exitStatus);

}  // namespace strandix
