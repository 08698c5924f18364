#include "app/cli/StopSignals.h"

#include <cstdio>
#include <iostream>

namespace strandix {

namespace {

// Sent by End() to the watch's own thread only, to end its wait.
constexpr int kWakeSignal = SIGUSR2;

}  // namespace

StopSignalWatch::StopSignalWatch(std::function<void()> onStop) : onStop_(std::move(onStop)) {
  sigemptyset(&watched_);
  for (const int signal : kStopSignals) sigaddset(&watched_, signal);
  sigaddset(&watched_, kWakeSignal);
  // Blocked before the thread starts, which inherits the mask: from here on no stop signal ends
  // the process, and only sigwait() takes them.
  ::pthread_sigmask(SIG_BLOCK, &watched_, &previous_);
  watcher_ = std::thread([this] { Watch(); });
}

void StopSignalWatch::Watch() {
  for (;;) {
    int signal = 0;
    if (::sigwait(&watched_, &signal) != 0) continue;
    if (signal == kWakeSignal) {
      if (ended_) return;
      continue;
    }
    int none = 0;
    if (signal_.compare_exchange_strong(none, signal) && onStop_) onStop_();
  }
}

int StopSignalWatch::End() {
  if (watcher_.joinable()) {
    ended_ = true;
    ::pthread_kill(watcher_.native_handle(), kWakeSignal);
    watcher_.join();
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  return signal_.load();
}

void EndLikeStopSignal(int exitStatus) {
  for (const int signal : kStopSignals) {
    if (exitStatus != 128 + signal) continue;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
  }
}

}  // namespace strandix
