// The read loop every link shares, driven through a pipe as a link of its own would drive it:
// the count, the time-outs, the stop request, and a peer whose bytes never become data.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "device/SerialPort.h"
#include "device/StopRequest.h"
#include "device/TimedRead.h"

namespace strandix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A link whose far end is the write side of a pipe. With swallowAll it reads bytes but keeps none
// as data, as a network link does with telnet commands.
class PipeSource final : public TimedReadSource {
 public:
  // Both ends are non-blocking. An empty pipe then gives EAGAIN in ReadReady instead of a blocked
  // read, and a full pipe makes Send throw instead of stalling the writing thread.
  PipeSource() {
    if (::pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  }
  // HangUp leaves -1 in the write slot, so the same descriptor is not closed twice.
  ~PipeSource() {
    ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  PipeSource(const PipeSource&) = delete;
  PipeSource& operator=(const PipeSource&) = delete;

  // A partial write counts as a failure, as does a full pipe. The flood test relies on that
  // exception to know when to pause.
  void Send(const std::string& bytes) const {
    if (::write(fds_[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("write");
    }
  }
  // This closes the only write end, so once the pipe is empty ReadReady gets 0 from read, the end
  // of file, and raises kDeviceGone.
  void HangUp() {
    ::close(fds_[1]);
    fds_[1] = -1;
  }
  bool swallowAll = false;

  int ReadableFd() const override { return fds_[0]; }
  // Zero means "no data yet" and covers two cases: nothing was waiting, or swallowAll took up to
  // 64 bytes into scratch and left out untouched. End of file and real errors leave by exception,
  // so the caller never has to read them from the count.
  std::size_t ReadReady(unsigned char* out, std::size_t room, short /*events*/) override {
    unsigned char scratch[64];
    const ssize_t got = swallowAll ? ::read(fds_[0], scratch, sizeof scratch) : ::read(fds_[0], out, room);
    if (got > 0) return swallowAll ? 0 : static_cast<std::size_t>(got);
    if (got < 0 && errno == EAGAIN) return 0;
    throw CSerialException(got == 0 ? CSerialException::kDeviceGone : static_cast<std::uint32_t>(errno), "pipe",
                           SerialOperation::Read);
  }
  [[noreturn]] void FailWait(int error) override {
    throw CSerialException(static_cast<std::uint32_t>(error), "pipe", SerialOperation::Read);
  }

 private:
  int fds_[2] = {-1, -1};
};

// The cast drops fractions of a millisecond, so a lower bound of 100ms passes only after 100 full
// milliseconds.
std::chrono::milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// All 20 bytes are waiting before the read starts, but only 7 fit, so the read has to stop at the
// count and not at the end of the burst.
TEST(TimedReadTest, ReturnsOnceTheCountHasArrived) {
  PipeSource source;
  source.Send("Service mode started");
  char buffer[7] = {};
  EXPECT_EQ(TimedRead(source, kJobTimeouts, nullptr, buffer, sizeof buffer), 7u);
  EXPECT_EQ(std::string(buffer, 7), "Service");
}

TEST(TimedReadTest, AnIdleLinkEndsAtTheTotalTimeout) {
  PipeSource source;
  char buffer[16];
  const auto start = Clock::now();
  EXPECT_EQ(TimedRead(source, kJobTimeouts, nullptr, buffer, sizeof buffer), 0u);
  EXPECT_GE(Since(start), 100ms);
  EXPECT_LT(Since(start), 1000ms);
}

// Four bytes leave the 64-byte buffer unfilled, so only a time-out can end this read. The interval
// of 10 ms must win over the total of 5000 ms.
TEST(TimedReadTest, APartialReadEndsAtTheIntervalAfterTheLastByte) {
  PipeSource source;
  source.Send("OK\r\n");
  char buffer[64];
  const auto start = Clock::now();
  // The total time-out alone would wait 5 s.
  EXPECT_EQ(TimedRead(source, {10, 0, 5000, 0, 0}, nullptr, buffer, sizeof buffer), 4u);
  EXPECT_LT(Since(start), 1000ms);
}

// With the infinite interval the zero totals mean "do not wait", whereas the all-zero time-outs of
// the stop request test below mean "wait without limit".
TEST(TimedReadTest, AnInfiniteIntervalReturnsAtOnceWithWhatHasArrived) {
  PipeSource source;
  char buffer[64];
  EXPECT_EQ(TimedRead(source, {kInfiniteInterval, 0, 0, 0, 0}, nullptr, buffer, sizeof buffer), 0u);
  source.Send("abc");
  EXPECT_EQ(TimedRead(source, {kInfiniteInterval, 0, 0, 0, 0}, nullptr, buffer, sizeof buffer), 3u);
}

// Nothing is sent and no time-out is set, so only the request made after 50 ms can end the read.
// StopRequest has to outlive the thread, hence the join before the end of the test.
TEST(TimedReadTest, AStopRequestEndsAReadWithoutTimeouts) {
  PipeSource source;
  StopRequest stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(50ms);
    stop.Request();
  });
  char buffer[16];
  const auto start = Clock::now();
  EXPECT_EQ(TimedRead(source, {}, &stop, buffer, sizeof buffer), 0u);
  EXPECT_LT(Since(start), 2000ms);
  stopper.join();
}

// The descriptor keeps turning readable while ReadReady keeps returning 0. A loop that restarted
// its time-out at each wake-up would never end here, so the limit has to run from the start of the
// read.
TEST(TimedReadTest, BytesThatNeverBecomeDataCannotHoldTheReadPastItsTimeout) {
  PipeSource source;
  source.swallowAll = true;
  std::atomic<bool> done{false};
  std::thread flood([&] {
    while (!done.load()) {
      try {
        source.Send(std::string(32, '\xff'));
      } catch (const std::runtime_error&) {
        std::this_thread::sleep_for(1ms);  // the pipe is full
      }
    }
  });
  char buffer[16];
  const auto start = Clock::now();
  EXPECT_EQ(TimedRead(source, kJobTimeouts, nullptr, buffer, sizeof buffer), 0u);
  EXPECT_LT(Since(start), 1000ms);
  // The flag must be set before the join, as the flood loop has no other way to end.
  done.store(true);
  flood.join();
}

TEST(TimedReadTest, TheSourcesFailureEndsTheRead) {
  PipeSource source;
  source.HangUp();
  char buffer[16];
  try {
    TimedRead(source, kJobTimeouts, nullptr, buffer, sizeof buffer);
    FAIL() << "read went on";
  } catch (const CSerialException& failure) {
    EXPECT_EQ(failure.m_dwError, CSerialException::kDeviceGone);
    EXPECT_EQ(failure.Operation(), SerialOperation::Read);
  }
}

}  // namespace
}  // namespace strandix
