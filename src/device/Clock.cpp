#include "device/Clock.h"

#include <thread>

namespace strandix {

Clock::TimePoint SystemClock::Now() const { return std::chrono::steady_clock::now(); }

void SystemClock::SleepFor(Duration duration) { std::this_thread::sleep_for(duration); }

Clock::TimePoint FakeClock::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void FakeClock::SleepFor(Duration duration) {
  std::lock_guard lock(mutex_);
  now_ += duration;
  slept_ += duration;
}

void FakeClock::Advance(Duration duration) {
  std::lock_guard lock(mutex_);
  now_ += duration;
}

Clock::Duration FakeClock::Slept() const {
  std::lock_guard lock(mutex_);
  return slept_;
}

}  // namespace strandix
