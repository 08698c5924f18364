// Stopping a running job through the real serial code on the emulator's pseudo-terminal: the job
// ends at its next step, the logger gets "Exit" and leaves service mode, and the device is free
// again - also when the device takes nothing, and whatever the job waits for. And a device that
// goes away mid-job ends it at once with the reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "EmulatorFixture.h"
#include "serial_pty.h"

namespace strandix {
namespace {

using namespace std::chrono_literals;
using JobStopEndToEndTest = testing::EmulatorFixture;
using Steady = std::chrono::steady_clock;

// The lines the logger has received after its last "Service", in order.
std::vector<std::string> AfterLastService(std::vector<std::string> lines) {
  const auto service = std::find(lines.rbegin(), lines.rend(), "Service");
  if (service == lines.rend()) return {};
  return {service.base(), lines.end()};
}

TEST_F(JobStopEndToEndTest, StopEndsAJobOnADeviceThatTakesNothing) {
  LoggerSimSettings settings = Quiet();
  settings.takesNothing = true;
  StartLogger(settings);
  ASSERT_TRUE(testing::FillOutputUntilBlocked(logger->SlavePath()));
  ASSERT_TRUE(document.StartRetrieve());
  std::this_thread::sleep_for(200ms);

  const auto stopRequested = std::chrono::steady_clock::now();
  std::future<void> stopping = std::async(std::launch::async, [this] { document.StopJob(); });
  const bool ended = stopping.wait_for(5s) == std::future_status::ready;
  const auto took = std::chrono::steady_clock::now() - stopRequested;
  if (!ended) logger->Configure([](LoggerSimSettings& s) { s.takesNothing = false; });
  stopping.wait();
  EXPECT_TRUE(ended);
  EXPECT_LT(took, 1500ms);
  const JobResult result = document.WaitForJob();
  EXPECT_TRUE(result.stopped);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_FALSE(port.IsPortOpen());
}

struct StopCase {
  const char* name;
  bool (CVantrelSetupDoc::*launcher)();
  // The logger: answering, silent (it never says "Service mode started"), or slow with its
  // memory-delete counts.
  bool silent;
  std::chrono::milliseconds deleteInterval;
  // The stop comes once the logger has received a line starting with this (or, empty, after a
  // while).
  std::string stopAfterLine;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class JobStopAtEachPhaseEndToEnd : public testing::EmulatorFixture,
                                   public ::testing::WithParamInterface<StopCase> {};

TEST_P(JobStopAtEachPhaseEndToEnd, EndsAtOnceLeavesServiceModeAndFreesTheDevice) {
  const StopCase& c = GetParam();
  LoggerSimSettings settings = Quiet();
  settings.silent = c.silent;
  settings.memoryDeleteInterval = c.deleteInterval;
  StartLogger(settings);
  ASSERT_TRUE((document.*c.launcher)());
  if (c.stopAfterLine.empty()) {
    std::this_thread::sleep_for(700ms);
  } else {
    ASSERT_TRUE(logger->WaitForReceived(
        [&](const auto& lines) {
          return std::any_of(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.rfind(c.stopAfterLine, 0) == 0; });
        },
        20s));
  }
  const auto stopRequested = Steady::now();
  document.RequestStop();
  const JobResult result = document.WaitForJob();
  EXPECT_LT(Steady::now() - stopRequested, 1s);
  EXPECT_EQ(result.status, JobStopRequested);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_FALSE(port.IsPortOpen());
  EXPECT_TRUE(testing::DeviceIsFree(logger->SlavePath()));
  // "Exit" is the last line the logger gets; a logger that answered is back in normal mode.
  EXPECT_TRUE(logger->WaitForReceived([](const auto& lines) { return !lines.empty() && lines.back() == "Exit"; }, 2s));
  if (!c.silent) {
    EXPECT_FALSE(logger->InServiceMode());
  }
  EXPECT_NE(link.GetTranscript().Text().find("End, status stopped: Stopped"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, JobStopAtEachPhaseEndToEnd,
    ::testing::Values(
        StopCase{"SendDuringTheExchange", &CVantrelSetupDoc::StartSend, false, 100ms, "a 12,"},
        StopCase{"SendWaitingForAServiceModeThatNeverComes", &CVantrelSetupDoc::StartSend, true, 100ms, ""},
        StopCase{"DeleteMemoryWaitingForItsCounts", &CVantrelSetupDoc::StartDeleteMemory, false, 10s, "DeleteIntMemory"},
        StopCase{"RetrieveDuringTheQueries", &CVantrelSetupDoc::StartRetrieve, false, 100ms, "Config2?"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobStopEndToEndTest, TheLoggerAnswersTheNextJobAsUsual) {
  StartLogger();
  ASSERT_TRUE(document.StartSend());
  ASSERT_TRUE(logger->WaitForReceived([](const auto& lines) { return lines.size() > 10; }, 20s));
  document.RequestStop();
  EXPECT_EQ(document.WaitForJob().status, JobStopRequested);
  EXPECT_EQ(Run(&CVantrelSetupDoc::StartRetrieve).status, JobOk);
  EXPECT_TRUE(host.messages.empty());
}

// The far end of the line goes away mid-send (a USB adapter pulled out): the job ends within a
// second with the communication error and names the reason; the port is closed.
TEST_F(JobStopEndToEndTest, AnUnpluggedDeviceEndsTheJobAtOnceWithTheReason) {
  StartLogger();
  ASSERT_TRUE(document.StartSend());
  ASSERT_TRUE(logger->WaitForReceived([](const auto& lines) { return lines.size() > 10; }, 20s));
  const auto unplugged = Steady::now();
  logger->HangUp();
  const JobResult result = document.WaitForJob();
  EXPECT_LT(Steady::now() - unplugged, 1s);
  EXPECT_EQ(result.status, JobCommunicationError);
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Communication Error. Check PC baud rate setting, please."}));
  const std::string transcript = link.GetTranscript().Text();
  EXPECT_NE(transcript.find("System reason: the adapter was unplugged"), std::string::npos) << transcript;
  EXPECT_FALSE(port.IsPortOpen());
}

// Set Default Config on a protected logger: the logger says "Password Required" and the job ends
// at once with the password message (it sends no password), after "Exit".
TEST_F(JobStopEndToEndTest, SetDefaultOnAProtectedLoggerEndsAtOnceWithThePasswordMessage) {
  LoggerSimSettings settings = Quiet();
  settings.password = "alpine";
  StartLogger(settings);
  const auto started = Steady::now();
  const JobResult result = Run(&CVantrelSetupDoc::StartSetDefault);
  EXPECT_LT(Steady::now() - started, 5s);
  EXPECT_EQ(result.status, JobPasswordRefused);
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Security Password Required or Incorrect\r\n"}));
  EXPECT_EQ(AfterLastService(logger->ReceivedLines()), (std::vector<std::string>{"SetDefaultConfig", "Exit"}));
  EXPECT_FALSE(logger->InServiceMode());
  EXPECT_EQ(logger->ConfigValue("SecurePassword"), "alpine");
}

}  // namespace
}  // namespace strandix
