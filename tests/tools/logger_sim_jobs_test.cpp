// The program's own send and retrieve jobs against the emulated logger, through the real serial
// port on its pseudo-terminal: what a send writes, a retrieve reads back.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "device/Clock.h"
#include "device/DeviceLink.h"
#include "device/Jobs.h"
#include "device/RecordingHost.h"
#include "device/RoutedSerialPort.h"
#include "logger-sim/LoggerSim.h"
#include "model/SharedConfiguration.h"
#include "script/ScriptWriter.h"

namespace strandix {
namespace {

// The configuration names its port as "COM200" from this number, and SetUp routes the same number
// to the emulator's pseudo-terminal. The two must match for the jobs to reach the emulator.
constexpr int kEmulatorPort = 200;

// The setup-file text lets two states of the configuration be compared as one string. The
// temporary lock lives to the end of its statement, so it covers the whole write.
std::string FileForm(SharedConfiguration& shared) {
  std::ostringstream out;
  WriteSetupScript(*shared.Lock(), out);
  return out.str();
}

class LoggerSimJobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoggerSimSettings settings;
    settings.liveInterval = std::chrono::milliseconds(0);
    settings.password = "pw";
    logger.emplace(settings);
    logger->Start();
    port.Route(kEmulatorPort, logger->SlavePath());
  }

  // Calls the job on the test's own thread, so it has finished when Run returns. The busy bit is
  // claimed first; a failed claim fails the test but does not stop the job.
  JobResult Run(JobResult (*job)(JobContext&), BusyBit bit) {
    EXPECT_TRUE(link.Busy().TrySet(bit));
    JobContext context{link, shared, host};
    return job(context);
  }

  std::optional<LoggerSimulator> logger;
  RoutedSerialPort port;
  FakeClock clock;  // the jobs' own waits pass at once; the line runs in real time
  // Built from port and clock, so it must stay declared after them.
  DeviceLink link{port, clock};
  SharedConfiguration shared;
  testing::RecordingHost host;
};

TEST_F(LoggerSimJobsTest, SendThenRetrieveReadsBackWhatWasSent) {
  {
    // The scope gives up the lock before FileForm and the jobs use the same configuration.
    auto config = shared.Lock();
    ResetToDefaults(*config);
    auto& s = config->settings;
    config->pcLink.comPort = "COM" + std::to_string(kEmulatorPort);
    config->pcLink.pcBaud = "9600";
    // Serial2 changes the rate the emulator talks at, so it stays equal to pcBaud and the retrieve
    // can use the rate it opens with.
    s.serial1 = s.serial2 = "9600";
    s.name = "Station";
    s.measInterval = 30;
    s.logInterval = 600;
    s.dataFormat = "CSV";
    s.modemInterval = 1.5f;
    s.modemOnHour = 7;
    s.modemOnMinute = 30;
    s.latitude = "46.25";
    s.altitude = "530";
    // Must equal the emulator's password from SetUp, or the jobs are refused.
    s.securePassword = "pw";
    s.security = "1";
    s.ewsEnabled = 1;
    config->analog[2] = {1, 0, 1, "2500", "BIP", "", "P4", "O7"};
    config->analog[9].polarity = "UNIP";
    config->analog[9].range = "19";
    config->digital[1].type = "COUNT";
    config->serial[3].driver = "WXT520";
    config->outputs[0].input = "A3";
    config->outputs[0].alias = "Temp";
    config->polynomials[3] = {-40.0f, 0.25f, 0.0f, 0.0f};
    config->ews[0].type = "MORE";
    config->ews[0].notify[0] = 1;
    config->smsNumbers[2] = "+41791234567";
  }
  const std::string sent = FileForm(shared);

  const JobResult send = Run(RunSendJob, BusySend);
  EXPECT_EQ(send.status, JobOk);
  EXPECT_TRUE(host.failedLists.empty()) << ::testing::PrintToString(host.failedLists);
  EXPECT_EQ(logger->SaveCount(), 2);
  // The emulator may still be taking in the last bytes when the job returns. Waiting for "Exit" as
  // the last line makes sure the send's session is over before the retrieve begins.
  EXPECT_TRUE(logger->WaitForReceived(
      [](const auto& lines) { return !lines.empty() && lines.back() == "Exit"; },
      std::chrono::seconds(10)));

  const JobResult retrieve = Run(RunRetrieveJob, BusyRetrieve);
  EXPECT_EQ(retrieve.status, JobOk);
  EXPECT_TRUE(host.messages.empty());
  // The retrieve fills the same configuration that was sent, so equal text alone would also pass
  // if nothing had been read. The serial number and driver name below, which this test does not
  // set, show that the logger's data arrived.
  EXPECT_EQ(FileForm(shared), sent);
  auto config = shared.Lock();
  EXPECT_EQ(config->settings.serialNumber, "SX010742");
  EXPECT_EQ(config->pcLink.deviceName, "Strandix");
  EXPECT_EQ(config->serialDrivers[0].name, "WXT520");
}

TEST_F(LoggerSimJobsTest, WrongPasswordEndsTheRetrieve) {
  {
    auto config = shared.Lock();
    ResetToDefaults(*config);
    config->pcLink.comPort = "COM" + std::to_string(kEmulatorPort);
    config->pcLink.pcBaud = "9600";
    config->settings.securePassword = "nope";
  }
  // The emulator expects "pw". The job must end with its own status and leave exactly one message
  // with the host.
  EXPECT_EQ(Run(RunRetrieveJob, BusyRetrieve).status, JobPasswordRefused);
  EXPECT_EQ(host.messages, std::vector<std::string>{"Security Password Required or Incorrect\r\n"});
}

}  // namespace
}  // namespace strandix
