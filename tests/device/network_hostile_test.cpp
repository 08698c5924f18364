// Hostile network serial servers: one that sends without pause, one that sends telnet commands
// without end, one that trickles bytes and never answers, and ones that turn the connection away
// with or without saying why. Every job and read ends in its own time with the right status.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "RecordingHost.h"
#include "device/LiveReader.h"
#include "device/NetworkSerialLink.h"
#include "device/RoutedSerialPort.h"
#include "document/SetupDocument.h"
#include "hostile_server.h"

// Each case names only the server behaviours it sets; the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace strandix::testing {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// 65,536 letters with no line end and no 0xff byte, so they count as plain data over raw TCP and
// over telnet alike.
const std::string kBurst(64 * 1024, 'A');
// IAC NOP, without end: telnet commands and no data.
const std::string kCommandStorm = [] {
  std::string storm;
  // Two bytes a turn make 16,384 bytes in all, and not one of them is data for the reader.
  for (int i = 0; i < 8192; ++i) storm += "\xff\xf1";
  return storm;
}();

// A document whose COM5 is the given server.
class ServerJob {
 public:
  explicit ServerJob(const std::string& url) {
    // The number matches the COM5 set below; the job asks for that port and the route turns it
    // into the server's address.
    port_.Route(5, url);
    link_.probe = [](int) { return -1; };
    document_.OnNewDocument();
    // The lock is held to the end of the constructor, so it is free again before a job can start.
    auto config = configuration_.Lock();
    config->pcLink.comPort = "COM5";
    config->pcLink.pcBaud = "115200";
  }

  JobResult Retrieve() {
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed start is
    // recorded and the wait still follows.
    EXPECT_TRUE(document_.StartRetrieve());
    return document_.WaitForJob();
  }
  std::string Transcript() { return link_.GetTranscript().Text(); }
  DeviceLink& Link() { return link_; }
  SharedConfiguration& Configuration() { return configuration_; }
  RecordingHost host;

 private:
  // Members are built in this order and destroyed in reverse. The document holds references to the
  // configuration, the link and the host, so it comes last and goes first; the link likewise
  // follows its port and clock.
  RoutedSerialPort port_;
  SystemClock clock_;
  DeviceLink link_{port_, clock_};
  SharedConfiguration configuration_;
  CVantrelSetupDoc document_{configuration_, link_, host};
};

struct FloodCase {
  const char* name;
  bool rfc2217;
  bool answerRate;
  std::chrono::milliseconds delay;
  // Points at one of the constants above, so copying a case does not copy the flood text.
  const std::string* flood;
};
void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

class ServerFloodTest : public ::testing::TestWithParam<FloodCase> {};

TEST_P(ServerFloodTest, ARetrieveEndsAtOnceWithTheCommunicationError) {
  const FloodCase& c = GetParam();
  HostileServer server({.answerRate = c.answerRate, .flood = *c.flood, .floodDelay = c.delay});
  ServerJob job(server.Url(c.rfc2217));
  const auto start = Steady::now();
  const JobResult result = job.Retrieve();
  // The limit covers opening and reading together, including the 400 ms that one case waits before
  // its flood.
  EXPECT_LT(Steady::now() - start, 4s);
  EXPECT_EQ(result.status, JobCommunicationError);
  // Other failures end with the same status, so the transcript has to show that the flood was the
  // reason, after the server's address.
  EXPECT_NE(job.Transcript().find(std::string("System reason: ") + server.Url(c.rfc2217) + ": " + kServerFloods),
            std::string::npos)
      << job.Transcript();
}

// The cases differ in when the flood meets the job: at once, after the connection has had 400 ms
// to settle, before an RFC 2217 answer that does not come, or along with one that does. The last
// sends telnet commands alone, so a limit that counted only data bytes would miss it.
INSTANTIATE_TEST_SUITE_P(
    Servers, ServerFloodTest,
    ::testing::Values(FloodCase{"RawTcpFromTheStart", false, false, 0ms, &kBurst},
                      FloodCase{"RawTcpOnceConnected", false, false, 400ms, &kBurst},
                      FloodCase{"Rfc2217BeforeItsAnswer", true, false, 0ms, &kBurst},
                      FloodCase{"Rfc2217AfterItsAnswer", true, true, 0ms, &kBurst},
                      FloodCase{"Rfc2217TelnetCommandsOnly", true, true, 0ms, &kCommandStorm}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkReadTest, AReadEndsAtItsTimeOutWhileTelnetCommandsKeepComing) {
  HostileServer server({.answerRate = true, .flood = kCommandStorm});
  const auto link = MakeNetworkSerialLink(server.Url(true));
  OpenEightNoneOne(*link, 0, 115200);
  link->SetTimeouts(kJobTimeouts);
  char buffer[128];
  const auto start = Steady::now();
  // The telnet commands are taken out of the stream, so the read has nothing to hand over and
  // returns zero bytes.
  EXPECT_EQ(link->ReadEx(buffer, sizeof buffer), 0u);
  // Commands keep arriving during the whole read; if each one restarted the time-out, the read
  // would not come back within this limit.
  EXPECT_LT(Steady::now() - start, 1s);
}

TEST(NetworkOpenTest, AServerThatTricklesAndNeverAnswersGivesUpAtTheConnectLimit) {
  // One byte at a time, far below the flood limit: only the deadline can end the wait.
  HostileServer server({.flood = "x", .floodPause = 2ms});
  NetworkLimits limits;
  // At one byte every 2 ms, about 150 bytes arrive in this time.
  limits.connect = 300ms;
  const auto link = MakeNetworkSerialLink(server.Url(true), limits);
  const auto start = Steady::now();
  try {
    OpenEightNoneOne(*link, 0, 115200);
    FAIL() << "opened";
  } catch (const CSerialException& failure) {
    EXPECT_EQ(failure.m_dwError, static_cast<std::uint32_t>(ETIMEDOUT));
  }
  // Leaves room for a slow machine, yet fails if arriving bytes push the deadline back.
  EXPECT_LT(Steady::now() - start, 2s);
  EXPECT_FALSE(link->IsPortOpen());
}

// Keeps only the failures. They are reported while the reader runs, so the mutex guards the list
// against the test's own look at it.
class FailureSink : public LiveSink {
 public:
  void RebuildColumns(const std::vector<std::string>&) override {}
  void ShowLine(const std::string&) override {}
  void AddRow(const LiveRow&) override {}
  void ReportFailure(const FinalMessage& message) override {
    std::lock_guard lock(mutex_);
    failures_.push_back(message.text);
  }
  std::vector<std::string> Failures() {
    std::lock_guard lock(mutex_);
    return failures_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> failures_;
};

TEST(NetworkLiveTest, TheLiveReaderKeepsListeningToAFloodAndStopsWhenAsked) {
  // Text without line ends, without pause: the reader takes its share each pass and goes on (its
  // unfinished line is bounded, LiveText) until it is stopped.
  HostileServer server({.answerRate = true, .flood = kBurst});
  ServerJob job(server.Url(true));
  FailureSink sink;
  // Declared after the sink it reports to, so it is destroyed before it.
  LiveMeasurement live(job.Link(), job.Configuration(), sink);
  ASSERT_TRUE(live.Start());
  // Gives the flood time to reach the reader, so that the stop comes in the middle of it.
  std::this_thread::sleep_for(300ms);
  // Times the stop alone, without the listening before it.
  const auto stopped = Steady::now();
  live.Stop();
  live.Join();
  EXPECT_LT(Steady::now() - stopped, 1s);
  // The same burst ends a retrieve with the communication error, but to the live reader it is no
  // failure.
  EXPECT_TRUE(sink.Failures().empty());
  EXPECT_EQ(live.LastStatus(), 0);
}

struct RefusalCase {
  const char* name;
  bool rfc2217;
  const char* greeting;
  std::uint32_t error;
  const char* reason;  // after the address
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ServerRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ServerRefusalTest, WhatTheServerSaysDecides) {
  const RefusalCase& c = GetParam();
  // The server hangs up in each case, also after an empty greeting, so the words sent before the
  // close are what tells the cases apart.
  HostileServer server({.greeting = c.greeting, .closeAfterGreeting = true});
  const auto link = MakeNetworkSerialLink(server.Url(c.rfc2217));
  try {
    OpenEightNoneOne(*link, 0, 115200);
    FAIL() << "opened";
  } catch (const CSerialException& failure) {
    EXPECT_EQ(failure.m_dwError, c.error);
    // The whole text is compared: address, colon, reason. The greeting's line end must therefore
    // be gone from the reason.
    EXPECT_EQ(failure.ErrorText(), server.Url(c.rfc2217) + ": " + c.reason);
  }
  EXPECT_FALSE(link->IsPortOpen());
}

constexpr std::uint32_t kInUse = CSerialException::kPortInUse;
constexpr std::uint32_t kReset = ECONNRESET;

// Both "in use" greetings lead to the port-in-use error with one fixed wording. A greeting of
// another kind is quoted after "the server closed the connection: ", and a silent close gets a
// wording of its own.
INSTANTIATE_TEST_SUITE_P(
    Servers, ServerRefusalTest,
    ::testing::Values(
        RefusalCase{"RawTcpPortInUse", false, "Port already in use\r\n", kInUse, "port used by another connection"},
        RefusalCase{"RawTcpDeviceInUse", false, "Port's device already in use\r\n", kInUse,
                    "port used by another connection"},
        RefusalCase{"RawTcpDeviceOpenFailure", false, "Device open failure: No such file or directory\r\n", kReset,
                    "the server closed the connection: Device open failure: No such file or directory"},
        RefusalCase{"Rfc2217PortInUse", true, "Port already in use\r\n", kInUse, "port used by another connection"},
        RefusalCase{"Rfc2217DeviceOpenFailure", true, "Device open failure: Permission denied\r\n", kReset,
                    "the server closed the connection: Device open failure: Permission denied"},
        RefusalCase{"RawTcpSilent", false, "", kReset, "the server closed the connection without saying why"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerRefusalJobTest, ADeviceOpenFailureIsACommunicationErrorWithTheServersWords) {
  HostileServer server({.greeting = "Device open failure: No such file or directory\r\n", .closeAfterGreeting = true});
  ServerJob job(server.Url(false));
  EXPECT_EQ(job.Retrieve().status, JobCommunicationError);
  // The user sees just the general message; the server's own words are looked for in the
  // transcript.
  EXPECT_EQ(job.host.messages, (std::vector<std::string>{std::string(FinalMessageText(JobCommunicationError))}));
  EXPECT_NE(job.Transcript().find("Device open failure: No such file or directory"), std::string::npos)
      << job.Transcript();
}

}  // namespace
}  // namespace strandix::testing
