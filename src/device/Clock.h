#pragma once
// The time source of the device link: a steady "now" and a sleep. The jobs and the exchange wait
// only through a Clock, so tests of the long waits (a logger that never answers, a memory delete
// that never counts) run on a FakeClock in no time instead of minutes.

#include <chrono>
#include <mutex>

namespace strandix {

class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  virtual TimePoint Now() const = 0;
  virtual void SleepFor(Duration duration) = 0;

  void SleepMs(long milliseconds) { SleepFor(std::chrono::milliseconds(milliseconds)); }
};

// The real clock: std::chrono::steady_clock and std::this_thread::sleep_for.
class SystemClock final : public Clock {
 public:
  TimePoint Now() const override;
  void SleepFor(Duration duration) override;
};

// A virtual clock for tests: sleeping returns at once and moves "now" forward by the slept time.
// A scripted link moves it with Advance() to stand for the time a read would have taken.
// Thread-safe, so a test thread may read it while a job thread sleeps on it.
class FakeClock final : public Clock {
 public:
  TimePoint Now() const override;
  void SleepFor(Duration duration) override;
  void Advance(Duration duration);
  // Total time slept through SleepFor (not counting Advance).
  Duration Slept() const;

 private:
  mutable std::mutex mutex_;
  TimePoint now_{};
  Duration slept_{};
};

}  // namespace strandix
