#pragma once
// The time source of the device link: a steady "now" and a sleep. The jobs and the exchange wait
// only through a Clock, so tests of the long waits (a logger that never answers, a memory delete
// that never counts) run on a FakeClock in no time instead of minutes.

#include <chrono>
#include <ctime>
#include <mutex>

#include "device/StopRequest.h"

namespace strandix {

class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  virtual TimePoint Now() const = 0;
  virtual void SleepFor(Duration duration) = 0;
  // Sleeps for duration, or less when stop is requested meanwhile; not at all when it already
  // is. A virtual clock sleeps the whole duration unless the stop was requested before.
  virtual void SleepUnlessStopped(Duration duration, const StopRequest& stop);
  // The PC's local date and time (for setting the logger's clock); the system's by default.
  virtual std::tm LocalTime() const;
};

// The real clock: std::chrono::steady_clock and std::this_thread::sleep_for.
class SystemClock final : public Clock {
 public:
  TimePoint Now() const override;
  void SleepFor(Duration duration) override;
  // Ends the sleep as soon as the stop is requested.
  void SleepUnlessStopped(Duration duration, const StopRequest& stop) override;
};

// A virtual clock for tests: sleeping returns at once and moves "now" forward by the slept time.
// A scripted link moves it with Advance() to stand for the time a read would have taken. Its
// local time starts at the system's when it is made (or at SetWallTime) and moves with "now".
// Thread-safe, so a test thread may read it while a job thread sleeps on it.
class FakeClock final : public Clock {
 public:
  TimePoint Now() const override;
  void SleepFor(Duration duration) override;
  void Advance(Duration duration);
  std::tm LocalTime() const override;
  // The local time at the current "now".
  void SetWallTime(std::time_t wallTime);
  // Total time slept through SleepFor (not counting Advance).
  Duration Slept() const;

 private:
  mutable std::mutex mutex_;
  TimePoint now_{};
  Duration slept_{};
  std::time_t wallAtZero_ = std::time(nullptr);  // the wall time that stands for TimePoint{}
};

}  // namespace strandix
