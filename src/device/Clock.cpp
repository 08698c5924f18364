/*
 * Provides real time from the steady clock, and virtual time from a counter under a mutex that
 * moves only through SleepFor() and Advance().
 */
#include "device/Clock.h"

#include <thread>

namespace strandix {

namespace {

std::tm LocalTimeOf(std::time_t wallTime) {
  std::tm local{};
  localtime_r(&wallTime, &local);
  return local;
}

}  // namespace

std::tm Clock::LocalTime() const { return LocalTimeOf(std::time(nullptr)); }

// Looks at the stop request once, before sleeping; SystemClock overrides this to wait on the
// request itself.
void Clock::SleepUnlessStopped(Duration duration, const StopRequest& stop) {
  if (!stop.Requested()) SleepFor(duration);
}

Clock::TimePoint SystemClock::Now() const { return std::chrono::steady_clock::now(); }

void SystemClock::SleepFor(Duration duration) { std::this_thread::sleep_for(duration); }

void SystemClock::SleepUnlessStopped(Duration duration, const StopRequest& stop) { stop.WaitFor(duration); }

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

std::tm FakeClock::LocalTime() const {
  std::lock_guard lock(mutex_);
  // Whole seconds only: with wallAtZero_ at 1000 and now_ at 90.5 s, the time converted is 1090.
  return LocalTimeOf(wallAtZero_ + std::chrono::duration_cast<std::chrono::seconds>(now_.time_since_epoch()).count());
}

void FakeClock::SetWallTime(std::time_t wallTime) {
  std::lock_guard lock(mutex_);
  // Stores the offset, not the time: setting 5000 when now_ is 90 s keeps 4910, so LocalTime()
  // gives 5000 at this moment and moves on from there.
  wallAtZero_ = wallTime - std::chrono::duration_cast<std::chrono::seconds>(now_.time_since_epoch()).count();
}

Clock::Duration FakeClock::Slept() const {
  std::lock_guard lock(mutex_);
  return slept_;
}

}  // namespace strandix
