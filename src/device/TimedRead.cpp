#include "device/TimedRead.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "device/SerialPort.h"
#include "device/StopRequest.h"

namespace strandix {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<milliseconds>(left).count());
}

namespace {

// The read's deadlines, fixed when it begins.
class ReadClock {
 public:
  ReadClock(const SerialTimeouts& timeouts, std::size_t count) {
    const std::uint64_t totalMs = std::uint64_t{timeouts.readTotalMultiplier} * count + timeouts.readTotalConstant;
    if (totalMs > 0) total_ = Clock::now() + milliseconds(totalMs);
    immediate_ = timeouts.readInterval == kInfiniteInterval && !total_;
    if (timeouts.readInterval > 0 && timeouts.readInterval != kInfiniteInterval) {
      interval_ = milliseconds(timeouts.readInterval);
    }
  }

  // Whether the read is over with received bytes, the last of them at lastByte.
  bool Expired(std::size_t received, Clock::time_point lastByte, bool firstPass) const {
    const auto now = Clock::now();
    if (total_ && now >= *total_) return true;
    if (interval_ && received > 0 && now >= lastByte + *interval_) return true;
    return immediate_ && !firstPass;
  }

  // How long poll() may wait now; -1 for without limit.
  int WaitMs(std::size_t received, Clock::time_point lastByte) const {
    int waitMs = -1;  // without any time-out a read waits for its count
    if (immediate_) waitMs = 0;
    if (total_) waitMs = MillisecondsUntil(*total_);
    if (interval_ && received > 0) {
      const int interval = MillisecondsUntil(lastByte + *interval_);
      waitMs = waitMs < 0 ? interval : std::min(waitMs, interval);
    }
    return waitMs;
  }

 private:
  std::optional<Clock::time_point> total_;
  std::optional<milliseconds> interval_;
  bool immediate_ = false;
};

}  // namespace

std::size_t TimedRead(TimedReadSource& source, const SerialTimeouts& timeouts, const StopRequest* stop,
                      void* buffer, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  const ReadClock clock(timeouts, count);
  const int stopFd = stop != nullptr ? stop->WakeFd() : -1;
  std::size_t received = 0;
  Clock::time_point lastByte{};
  const auto took = [&](std::size_t more) {
    if (more == 0) return;
    received += more;
    lastByte = Clock::now();
  };
  for (bool firstPass = true;; firstPass = false) {
    // What the link already holds counts as arrived now.
    took(source.TakeArrived(bytes + received, count - received));
    if (received == count) break;
    // A stop request ends the read with what has arrived; the caller then ends its job.
    if (stop != nullptr && stop->Requested()) break;
    if (clock.Expired(received, lastByte, firstPass)) break;

    const int waitMs = clock.WaitMs(received, lastByte);
    pollfd requests[2] = {{source.ReadableFd(), POLLIN, 0}, {stopFd, POLLIN, 0}};
    const int ready = ::poll(requests, 2, waitMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      source.FailWait(errno);
    }
    if (requests[1].revents != 0 && stop->Woken()) break;
    const short events = requests[0].revents;
    if (events == 0) {
      if (waitMs == 0) break;
      continue;  // the next pass looks at the clocks and ends once a time-out has passed
    }
    took(source.ReadReady(bytes + received, count - received, events));
  }
  return received;
}

}  // namespace strandix
