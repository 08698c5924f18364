// The serial port end to end on real pseudo-terminals: time-outs, discard, write, locking and
// the failures callers tell apart.

#include <gtest/gtest.h>
#include <sys/file.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "device/SerialPort.h"
#include "serial_pty.h"

namespace strandix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::DeviceIsFree;
using testing::PseudoTerminal;
using testing::ScopedEnvironment;

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class SerialPortTest : public ::testing::Test {
 protected:
  void OpenJobPort() {
    OpenEightNoneOne(port, pty.SlavePath(), 9600);
    port.SetTimeouts(kJobTimeouts);
  }

  PseudoTerminal pty;
  CSerialPort port;
};

TEST_F(SerialPortTest, IdleReadReturnsAfterTheTotalTimeoutWithTheBufferUnchanged) {
  OpenJobPort();
  char buffer[128];
  std::memset(buffer, 'x', sizeof buffer);
  const auto start = Clock::now();
  EXPECT_EQ(port.ReadEx(buffer, sizeof buffer), 0u);
  const auto elapsed = MillisecondsSince(start);
  EXPECT_GE(elapsed, 99);
  EXPECT_LT(elapsed, 1000);
  for (char c : buffer) ASSERT_EQ(c, 'x');
}

TEST_F(SerialPortTest, BurstShorterThanTheCountEndsTheReadAfterTheIntervalGap) {
  OpenJobPort();
  // A long total time-out shows that the 10 ms gap after the burst, not the total, ends the read
  // (the bound leaves room for a loaded machine).
  port.SetTimeouts({10, 0, 20000, 0, 0});
  pty.Send("OK\r\n");
  char buffer[128] = {};
  const auto start = Clock::now();
  EXPECT_EQ(port.ReadEx(buffer, sizeof buffer), 4u);
  EXPECT_LT(MillisecondsSince(start), 5000);
  EXPECT_STREQ(buffer, "OK\r\n");
}

TEST_F(SerialPortTest, BurstUnderJobTimeoutsKeepsBytesBeyondThoseReceived) {
  OpenJobPort();
  pty.Send("abc");
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(port.ReadEx(buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 8), "abc#####");
}

TEST_F(SerialPortTest, ReadReturnsAtTheCountDuringAStream) {
  OpenJobPort();
  // Generous gaps, so that a far end slowed down by a busy machine still counts as a stream:
  // only the count can end this read early.
  port.SetTimeouts({1000, 0, 5000, 0, 0});
  std::atomic<bool> streaming{true};
  // Non-blocking, so that a full terminal buffer can never keep the far end from stopping.
  ::fcntl(pty.Master(), F_SETFL, ::fcntl(pty.Master(), F_GETFL) | O_NONBLOCK);
  std::thread far_end([&] {
    while (streaming) {
      [[maybe_unused]] const auto written = ::write(pty.Master(), "0123456789", 10);
      std::this_thread::sleep_for(2ms);
    }
  });
  char buffer[64];
  const auto start = Clock::now();
  const std::size_t got = port.ReadEx(buffer, sizeof buffer);
  const auto elapsed = MillisecondsSince(start);
  streaming = false;
  far_end.join();
  EXPECT_EQ(got, sizeof buffer);
  EXPECT_LT(elapsed, 4000);
  EXPECT_EQ(buffer[0], '0');
}

TEST_F(SerialPortTest, MoreWaitingThanTheCountIsReadInPieces) {
  OpenJobPort();
  pty.Send(std::string(300, 'z'));
  char buffer[128];
  std::size_t total = 0;
  for (std::size_t got; (got = port.ReadEx(buffer, sizeof buffer)) > 0;) {
    EXPECT_LE(got, sizeof buffer);
    total += got;
  }
  EXPECT_EQ(total, 300u);
}

TEST_F(SerialPortTest, DiscardInputDropsWhatHasArrived) {
  OpenJobPort();
  pty.Send("AB");
  char first = 0;
  ASSERT_EQ(port.ReadEx(&first, 1), 1u);  // the write has reached the port
  EXPECT_EQ(first, 'A');
  port.DiscardInput();
  char buffer[16];
  EXPECT_EQ(port.ReadEx(buffer, sizeof buffer), 0u);
}

TEST_F(SerialPortTest, WriteAndFlushDeliverEveryByte) {
  OpenJobPort();
  const std::string command = "Service\r";
  port.WriteEx(command.data(), command.size());
  port.Flush();
  EXPECT_EQ(pty.Receive(), command);
}

// Runs a write that may block on its own thread; a write still blocked after five seconds is a
// failure, and the test then reads the far end empty so that the write can end.
class BlockedWrite {
 public:
  BlockedWrite(CSerialPort& port, std::size_t count) : bytes_(count, 'y') {
    thread_ = std::thread([this, &port] {
      try {
        port.WriteEx(bytes_.data(), bytes_.size());
      } catch (const CSerialException& error) {
        error_ = static_cast<int>(error.m_dwError);
      }
      done_.store(true);
    });
  }
  // The error the write ended with (0: none), or -1 when it was still blocked after 5 s.
  int Result(const PseudoTerminal& pty) {
    const auto started = Clock::now();
    while (!done_.load() && Clock::now() - started < 5s) std::this_thread::sleep_for(5ms);
    const bool blocked = !done_.load();
    while (!done_.load()) pty.Receive(10);
    thread_.join();
    return blocked ? -1 : error_;
  }

 private:
  std::string bytes_;
  std::thread thread_;
  std::atomic<bool> done_{false};
  int error_ = 0;
};

TEST_F(SerialPortTest, WriteToADeviceThatTakesNothingEndsAtItsDeadline) {
  OpenEightNoneOne(port, pty.SlavePath(), 115200);
  ASSERT_TRUE(testing::FillOutputUntilBlocked(pty.SlavePath()));
  const auto started = Clock::now();
  // More than the terminal may still find room for once its buffers move on.
  BlockedWrite write(port, 4096);
  EXPECT_EQ(write.Result(pty), ETIMEDOUT);
  // 4096 bytes take 356 ms at 115200 bit/s; the margin is about a second.
  EXPECT_LT(MillisecondsSince(started), 3000);
  EXPECT_GE(MillisecondsSince(started), 1300);
}

TEST_F(SerialPortTest, StopRequestEndsABlockedWrite) {
  StopRequest stop;
  port.WatchStopRequest(&stop);
  OpenEightNoneOne(port, pty.SlavePath(), 1200);
  ASSERT_TRUE(testing::FillOutputUntilBlocked(pty.SlavePath()));
  // 20000 bytes at 1200 bit/s would allow almost three minutes.
  BlockedWrite write(port, 20000);
  std::this_thread::sleep_for(100ms);
  const auto stopped = Clock::now();
  stop.Request();
  EXPECT_EQ(write.Result(pty), ECANCELED);
  EXPECT_LT(MillisecondsSince(stopped), 5000);
}

TEST_F(SerialPortTest, ReadRaisesWhenTheFarEndHangsUp) {
  OpenJobPort();
  pty.CloseMaster();
  char buffer[16];
  try {
    port.ReadEx(buffer, sizeof buffer);
    FAIL() << "no exception";
  } catch (const CSerialException& error) {
    EXPECT_NE(error.m_dwError, CSerialException::kPortInUse);
    EXPECT_NE(error.m_dwError, 0u);
  }
}

TEST_F(SerialPortTest, StopRequestEndsAWaitingReadWithWhatHasArrived) {
  StopRequest stop;
  port.WatchStopRequest(&stop);
  OpenJobPort();
  port.SetTimeouts({0, 0, 20000, 0, 0});  // a read that would wait 20 s for its count
  pty.Send("MemoryDelete 10\r\n");
  std::thread stopper([&stop] {
    std::this_thread::sleep_for(200ms);
    stop.Request();
  });
  char buffer[128] = {};
  const auto start = Clock::now();
  EXPECT_EQ(port.ReadEx(buffer, sizeof buffer), 17u);
  EXPECT_LT(MillisecondsSince(start), 5000);
  stopper.join();
  EXPECT_EQ(std::string(buffer), "MemoryDelete 10\r\n");
  // The request stays until it is cleared: the next read returns at once as well.
  EXPECT_EQ(port.ReadEx(buffer, sizeof buffer), 0u);
  EXPECT_LT(MillisecondsSince(start), 5000);
  port.WatchStopRequest(nullptr);
}

// The far end goes away (an adapter pulled out): reads, writes and the port's other calls name
// that reason, not a bare input/output error.
TEST_F(SerialPortTest, AVanishedDeviceIsNamedAsUnplugged) {
  struct Call {
    const char* name;
    std::function<void(CSerialPort&)> call;
  };
  const Call calls[] = {
      {"read", [](CSerialPort& port) { char buffer[16]; port.ReadEx(buffer, sizeof buffer); }},
      {"write", [](CSerialPort& port) { port.WriteEx("Exit\r", 5); }},
  };
  for (const Call& c : calls) {
    PseudoTerminal far;
    OpenEightNoneOne(port, far.SlavePath(), 9600);
    port.SetTimeouts(kJobTimeouts);
    far.CloseMaster();
    const auto start = Clock::now();
    try {
      c.call(port);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const CSerialException& error) {
      EXPECT_EQ(error.m_dwError, CSerialException::kDeviceGone) << c.name;
      EXPECT_EQ(error.ErrorText(), "the adapter was unplugged") << c.name;
    }
    EXPECT_LT(MillisecondsSince(start), 3000) << c.name;
    port.Close();
  }
}

TEST_F(SerialPortTest, PortHeldByAnotherProgramRaisesInUseAndStaysClosed) {
  const int holder = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  try {
    OpenJobPort();
    FAIL() << "no exception";
  } catch (const CSerialException& error) {
    EXPECT_EQ(error.m_dwError, CSerialException::kPortInUse);
    EXPECT_EQ(error.ErrorText(), "Port used by another application");
  }
  EXPECT_FALSE(port.IsPortOpen());
  ::close(holder);
  OpenJobPort();  // free again once the other program lets go
  EXPECT_TRUE(port.IsPortOpen());
}

TEST_F(SerialPortTest, OpenHoldsTheLockUntilClose) {
  OpenJobPort();
  EXPECT_FALSE(DeviceIsFree(pty.SlavePath()));
  port.Close();
  EXPECT_TRUE(DeviceIsFree(pty.SlavePath()));
}

TEST_F(SerialPortTest, MissingDeviceIsACommunicationError) {
  for (const std::string device : {"/dev/strandix-no-such-port", ""}) {
    try {
      OpenEightNoneOne(port, device, 9600);
      FAIL() << "no exception for '" << device << "'";
    } catch (const CSerialException& error) {
      EXPECT_EQ(error.m_dwError, static_cast<std::uint32_t>(ENOENT));
      EXPECT_EQ(error.ErrorText(), std::strerror(ENOENT));
    }
    EXPECT_FALSE(port.IsPortOpen());
  }
}

TEST_F(SerialPortTest, ACommonFileIsNotASerialPort) {
  char path[] = "/tmp/strandix-not-a-tty-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_THROW(OpenEightNoneOne(port, path, 9600), CSerialException);
  EXPECT_FALSE(port.IsPortOpen());
  ::unlink(path);
}

TEST_F(SerialPortTest, CloseTwiceTracesAndRaisesNothing) {
  ScopedEnvironment trace("STRANDIX_TRACE", "1");
  OpenJobPort();
  ::testing::internal::CaptureStderr();
  port.Close();
  port.Close();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(port.IsPortOpen());
}

TEST_F(SerialPortTest, OpenOnAnOpenPortClosesTheFirstDevice) {
  PseudoTerminal second;
  OpenJobPort();
  OpenEightNoneOne(port, second.SlavePath(), 9600);
  EXPECT_TRUE(port.IsPortOpen());
  EXPECT_TRUE(DeviceIsFree(pty.SlavePath()));
  EXPECT_FALSE(DeviceIsFree(second.SlavePath()));
}

class SerialPortRateTest : public SerialPortTest,
                           public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(SerialPortRateTest, EveryRateOfThePcComPanelOpens) {
  OpenEightNoneOne(port, pty.SlavePath(), GetParam());
  EXPECT_TRUE(port.IsPortOpen());
}

INSTANTIATE_TEST_SUITE_P(PcRates, SerialPortRateTest,
                         ::testing::Values(300u, 600u, 1200u, 2400u, 4800u, 9600u, 19200u,
                                           38400u, 57600u, 115200u));

TEST_F(SerialPortTest, RatesAndFramesWithoutATermiosFormRaiseAndLeaveThePortClosed) {
  struct Case {
    std::uint32_t baud;
    std::uint8_t dataBits;
  };
  for (const Case c : {Case{12345, 8}, Case{0, 8}, Case{9600, 9}, Case{9600, 4}}) {
    try {
      port.Open(pty.SlavePath(), c.baud, Parity::None, c.dataBits, StopBits::One, FlowControl::None,
                false);
      FAIL() << "no exception for " << c.baud << " " << int{c.dataBits};
    } catch (const CSerialException& error) {
      EXPECT_EQ(error.m_dwError, static_cast<std::uint32_t>(EINVAL));
    }
    EXPECT_FALSE(port.IsPortOpen());
    EXPECT_TRUE(DeviceIsFree(pty.SlavePath()));
  }
}

TEST_F(SerialPortTest, LineSettingsOfEveryTableRowAreAccepted) {
  // A pseudo-terminal always frames 8N1 and turns down some parity and handshake pairs, so each
  // table is walked with the other items at their usual value.
  for (int parity = 0; parity <= 4; ++parity) {
    EXPECT_NO_THROW(port.Open(pty.SlavePath(), 9600, static_cast<Parity>(parity), 8, StopBits::One,
                              FlowControl::None, false)) << parity;
  }
  for (int stopBits = 0; stopBits <= 2; ++stopBits) {
    EXPECT_NO_THROW(port.Open(pty.SlavePath(), 9600, Parity::None, 8, static_cast<StopBits>(stopBits),
                              FlowControl::None, false)) << stopBits;
  }
  for (int flow = 0; flow <= 5; ++flow) {
    EXPECT_NO_THROW(port.Open(pty.SlavePath(), 9600, Parity::None, 8, StopBits::One,
                              static_cast<FlowControl>(flow), false)) << flow;
  }
  EXPECT_TRUE(port.IsPortOpen());
}

TEST(SerialExceptionTest, CarriesTheSystemText) {
  EXPECT_EQ(CSerialException(EACCES).ErrorText(), std::strerror(EACCES));
  EXPECT_EQ(CSerialException(EIO).m_dwError, static_cast<std::uint32_t>(EIO));
  EXPECT_EQ(CSerialException(7, "custom").ErrorText(), "custom");
}

}  // namespace
}  // namespace strandix
