// The stop of a running job on the scripted logger and the virtual clock: at each phase the job
// ends at its next step, says "Exit" when the logger may be in service mode, closes the port and
// ends as "stopped" without a message.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ScriptedJobRig.h"
#include "device/JobFrame.h"
#include "device/Jobs.h"

namespace strandix {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedJobRig;

enum class Logger { Answers, QuietAfterService, Silent };

struct StopCase {
  const char* name;
  JobResult (*job)(JobContext&);
  BusyBit bit;
  // The start of the line on whose writing the stop is requested; empty: after stopAfter of
  // silence on the line.
  std::string stopAt;
  Clock::Duration stopAfter;
  Logger logger;
  bool exitExpected;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class JobStopTest : public ::testing::Test, protected ScriptedJobRig {
 protected:
  JobStopTest() { UseNewConfiguration("COM4", "115200"); }

  // Requests the stop when a line starting with line is written (after the logger has heard
  // it), or once the line has been silent for the time given.
  void StopAt(const std::string& line, Clock::Duration after) {
    port.answer = [this, line](const std::string& command) {
      std::string reply = logger.Answer(command);
      if (command == "Service\r") serviceSeen_ = true;
      if (quietAfterService_ && serviceSeen_ && command != "Service\r") reply.clear();
      if (!line.empty() && command.rfind(line, 0) == 0 && !stopped_) RequestStop();
      return reply;
    };
    if (line.empty()) {
      port.idle = [this, after] {
        if (!quietSince_) quietSince_ = clock.Now();
        if (!stopped_ && clock.Now() - *quietSince_ >= after) RequestStop();
        return std::string();
      };
    }
  }

  void RequestStop() {
    stopped_ = true;
    stoppedAt_ = clock.Now();
    link.RequestStop();
  }

  bool quietAfterService_ = false;
  bool serviceSeen_ = false;
  bool stopped_ = false;
  Clock::TimePoint stoppedAt_{};
  std::optional<Clock::TimePoint> quietSince_;
};

class JobStopAtEachPhase : public JobStopTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(JobStopAtEachPhase, EndsAtItsNextStep) {
  const StopCase& c = GetParam();
  quietAfterService_ = c.logger == Logger::QuietAfterService;
  logger.silent = c.logger == Logger::Silent;
  StopAt(c.stopAt, c.stopAfter);
  const JobResult result = RunJob(c.job, c.bit);

  ASSERT_TRUE(stopped_);
  EXPECT_EQ(result.status, JobStopRequested);
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(link.Busy().Any());
  // At most one read and the closing "Exit" after the request: nothing waits out its time-out.
  EXPECT_LE(clock.Now() - stoppedAt_, 200ms);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(host.failedLists.empty());
  EXPECT_EQ(host.refreshes, 0);
  EXPECT_FALSE(port.IsPortOpen());
  if (c.exitExpected) {
    EXPECT_EQ(port.written.back(), "Exit\r");
  } else {
    EXPECT_EQ(std::count(port.written.begin(), port.written.end(), "Service\r"), 0);
  }
  const std::string transcript = link.GetTranscript().Text();
  EXPECT_NE(transcript.find("End, status stopped: Stopped\n"), std::string::npos) << transcript;
}

INSTANTIATE_TEST_SUITE_P(
    Phases, JobStopAtEachPhase,
    ::testing::Values(
        StopCase{"BeforeServiceMode", RunRetrieveJob, BusyRetrieve, "\r", {}, Logger::Answers, false},
        StopCase{"RetrieveDuringTheQueries", RunRetrieveJob, BusyRetrieve, "Config3?", {}, Logger::Answers, true},
        StopCase{"SendDuringTheChannelLines", RunSendJob, BusySend, "d 4,", {}, Logger::Answers, true},
        StopCase{"SetDefaultWaitingManySeconds", RunSetDefaultJob, BusySetDefault, "", 12s,
                 Logger::QuietAfterService, true},
        StopCase{"DeleteMemoryWaitingForItsCounts", RunDeleteMemoryJob, BusyDeleteMemory, "", 20s,
                 Logger::QuietAfterService, true},
        StopCase{"SendWaitingForTheServiceMode", RunSendJob, BusySend, "", 8s, Logger::Silent, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobStopTest, AStoppedSendSaysWhatTheLoggerMayHold) {
  StopAt("MeasInterval ", {});
  configuration.Lock()->settings.measInterval = 60;
  const JobResult result = RunJob(RunSendJob, BusySend);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.notice, kStoppedSendNotice);
  EXPECT_EQ(configuration.Lock()->pcLink.pcBaud, configuration.Lock()->settings.serial1);
}

TEST_F(JobStopTest, AfterTheRateLineTheExitGoesAtTheNewRate) {
  configuration.Lock()->settings.serial2 = "9600";
  StopAt("Serial2 ", {});
  const JobResult result = RunJob(RunSendJob, BusySend);
  EXPECT_TRUE(result.stopped);
  ASSERT_EQ(port.opens.size(), 2u);
  EXPECT_EQ(port.opens[0].baud, 115200u);
  EXPECT_EQ(port.opens[1].baud, 9600u);
  EXPECT_EQ(port.written.back(), "Exit\r");
  EXPECT_EQ(std::count(port.written.begin(), port.written.end(), "SaveConfig\r"), 0);
  EXPECT_FALSE(port.IsPortOpen());
}

TEST_F(JobStopTest, TheNextJobRunsAsUsual) {
  StopAt("?\r", {});
  EXPECT_TRUE(RunJob(RunRetrieveJob, BusyRetrieve).stopped);
  logger.Attach(port);
  link.ClearStop();  // as a launcher does
  EXPECT_EQ(RunJob(RunRetrieveJob, BusyRetrieve).status, JobOk);
}

// A protected logger answers "Password Required" to "SetDefaultConfig" each time: the job ends at
// once, after "Exit", with the password message, and sends no password.
TEST_F(JobStopTest, SetDefaultOnAProtectedLoggerEndsAtItsFirstRefusal) {
  logger.password = "secret";
  port.answer = [this](const std::string& command) {
    if (command == "SetDefaultConfig\r") return std::string("Password Required\r\n");
    return logger.Answer(command);
  };
  const auto started = clock.Now();
  const JobResult result = RunJob(RunSetDefaultJob, BusySetDefault);
  EXPECT_EQ(result.status, JobPasswordRefused);
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Security Password Required or Incorrect\r\n"}));
  EXPECT_EQ(port.written, (std::vector<std::string>{"\r", "Exit\r", "Service\r", "SetDefaultConfig\r", "Exit\r"}));
  EXPECT_LT(clock.Now() - started, 1s);
  EXPECT_EQ(host.progress, (std::vector<int>{3, 10, 20, 50, 70, 90, 100, 0}));
  EXPECT_FALSE(port.IsPortOpen());
}

}  // namespace
}  // namespace strandix
