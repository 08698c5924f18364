// The job frame on a scripted logger: handshake, password confirmation, final messages, busy
// bits and the refresh notice.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedJobRig.h"
#include "device/Jobs.h"

namespace strandix {
namespace {

using testing::ScriptedJobRig;

// Runs whole jobs against a scripted logger and checks what was written to the port, shown to the
// user and left in the settings. A test first sets up the logger, the settings or the port's
// error, then calls Run, then reads what port and host recorded. These records grow over the runs
// of one test, so a test that loops clears the ones it compares before each run.
class JobFrameTest : public ::testing::Test, protected ScriptedJobRig {
 protected:
  JobFrameTest() { UseNewConfiguration("COM7", "115200"); }

  // Checks after each run that no busy bit at all is left, not just the one passed in, whether the
  // job succeeded, failed or was stopped.
  JobResult Run(JobResult (*job)(JobContext&), BusyBit bit) {
    JobResult result = RunJob(job, bit);
    EXPECT_FALSE(link.Busy().Any());
    return result;
  }

};

TEST_F(JobFrameTest, SilentLoggerEndsWithNoResponseAndSkipsEverythingElse) {
  logger.silent = true;
  const JobResult result = Run(RunRetrieveJob, BusyRetrieve);
  EXPECT_EQ(result.status, JobNoResponse);
  EXPECT_EQ(host.messages, (std::vector<std::string>{"No Response from Datalogger"}));
  // Service is tried three times before the job gives up, and nothing is sent after the last try.
  EXPECT_EQ(port.written,
            (std::vector<std::string>{"\r", "Exit\r", "Service\r", "Service\r", "Service\r"}));
  ASSERT_EQ(port.opens.size(), 1u);
  EXPECT_EQ(port.opens[0].port, 7);
  EXPECT_EQ(port.opens[0].baud, 115200u);
  EXPECT_EQ(port.closes, 1);
  // A failed job still sets the progress back to 0 and sends its one refresh notice.
  EXPECT_EQ(host.progress.back(), 0);
  EXPECT_EQ(host.refreshes, 1);
}

TEST_F(JobFrameTest, SerialFailuresBecomeTheirMessages) {
  struct Case {
    std::uint32_t error;
    int status;
    const char* message;
  };
  // Only the port-in-use error has a status and message of its own; the two other codes share the
  // communication error.
  const Case cases[] = {
      {CSerialException::kPortInUse, JobPortInUse, "COM port used by another application"},
      {2, JobCommunicationError, "Communication Error. Check PC baud rate setting, please."},
      {5, JobCommunicationError, "Communication Error. Check PC baud rate setting, please."},
  };
  for (const Case& c : cases) {
    host.messages.clear();
    port.openError = c.error;
    EXPECT_EQ(Run(RunSetDefaultJob, BusySetDefault).status, c.status);
    EXPECT_EQ(host.messages, (std::vector<std::string>{c.message}));
  }
}

// An answer of nullopt is a cancelled prompt. The confirmation is the exact line expected on the
// port, with its carriage return.
struct PasswordCase {
  const char* name;
  std::string stored;
  std::vector<std::optional<std::string>> answers;
  int prompts;
  std::string confirmation;
  int status;
};

void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }

class PasswordTest : public JobFrameTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordTest, RetrieveConfirmsThePassword) {
  const PasswordCase& c = GetParam();
  logger.password = "secret";
  configuration.Lock()->settings.securePassword = c.stored;
  host.passwordAnswers.assign(c.answers.begin(), c.answers.end());

  EXPECT_EQ(Run(RunRetrieveJob, BusyRetrieve).status, c.status);
  EXPECT_EQ(host.passwordPrompts, c.prompts);
  EXPECT_NE(std::find(port.written.begin(), port.written.end(), c.confirmation), port.written.end());
  // Holds for both outcomes: meeting a protected logger turns the security setting on even when
  // the password is refused.
  EXPECT_EQ(configuration.Lock()->settings.security, "1");
  if (c.status == JobPasswordRefused) {
    EXPECT_EQ(host.messages,
              (std::vector<std::string>{"Security Password Required or Incorrect\r\n"}));
    // After a refusal the job must not go on to query the logger.
    EXPECT_EQ(std::count(port.written.begin(), port.written.end(), "?\r"), 0);
    // A refused password typed at the prompt is forgotten; a stored one stays.
    EXPECT_EQ(configuration.Lock()->settings.securePassword, c.prompts > 0 ? "" : c.stored);
  } else {
    EXPECT_TRUE(host.messages.empty());
    // A password typed at the prompt is kept once the logger accepts it, so in the Prompted case
    // the empty setting becomes secret.
    EXPECT_EQ(configuration.Lock()->settings.securePassword, "secret");
  }
}

// The prompt comes only when no password is stored: Wrong has guess stored and is refused with 0
// prompts. A cancelled prompt still sends the confirmation, with nothing after the blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordTest,
    ::testing::Values(
        PasswordCase{"Stored", "secret", {}, 0, "SecPassConfirm secret\r", JobOk},
        PasswordCase{"Prompted", "", {"secret"}, 1, "SecPassConfirm secret\r", JobOk},
        PasswordCase{"Cancelled", "", {std::nullopt}, 1, "SecPassConfirm \r", JobPasswordRefused},
        PasswordCase{"Wrong", "guess", {}, 0, "SecPassConfirm guess\r", JobPasswordRefused},
        PasswordCase{"WrongAtThePrompt", "", {"guess"}, 1, "SecPassConfirm guess\r", JobPasswordRefused}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobFrameTest, PasswordThatCannotBeSentIsRefusedWithoutSendingIt) {
  logger.password = "secret";
  // One password is 130 characters long, the other is the euro sign, three bytes in UTF-8.
  for (const std::string& password : {std::string(130, 'x'), std::string("\xe2\x82\xac")}) {
    port.written.clear();
    host.messages.clear();
    configuration.Lock()->settings.securePassword = password;
    EXPECT_EQ(Run(RunRetrieveJob, BusyRetrieve).status, JobPasswordRefused);
    // The exchange stops right after Service, with no SecPassConfirm line, not even a shortened or
    // altered one.
    EXPECT_EQ(port.written, (std::vector<std::string>{"\r", "Exit\r", "Service\r"}));
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Security Password Required or Incorrect\r\n"}));
  }
}

// The same silence gives No Response in the retrieve test above; here the security setting is
// already on before the job starts, and the password is blamed instead.
TEST_F(JobFrameTest, DeleteMemoryWithSecurityOnAndASilentLoggerReportsThePassword) {
  logger.silent = true;
  configuration.Lock()->settings.security = "1";
  EXPECT_EQ(Run(RunDeleteMemoryJob, BusyDeleteMemory).status, JobPasswordRefused);
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Security Password Required or Incorrect\r\n"}));
}

TEST_F(JobFrameTest, SetDefaultParsesTheReplyAndConfirmsNoPassword) {
  logger.password = "secret";  // the set-default job never confirms it
  // The reply is looked up by the line as sent, carriage return included.
  logger.replies["SetDefaultConfig\r"] = "Name Default\r\nMeasInterval 60 sec\r\n";
  EXPECT_EQ(Run(RunSetDefaultJob, BusySetDefault).status, JobOk);
  EXPECT_EQ(port.written, (std::vector<std::string>{"\r", "Exit\r", "Service\r", "SetDefaultConfig\r", "Exit\r"}));
  EXPECT_EQ(configuration.Lock()->settings.name, "Default");
  EXPECT_EQ(configuration.Lock()->settings.measInterval, 60);
  // The bar reaches 100 and then drops to 0, which is the reset at the end and not a failure.
  EXPECT_EQ(host.progress, (std::vector<int>{3, 10, 20, 50, 70, 90, 100, 0}));
  EXPECT_EQ(host.refreshes, 1);
}

TEST_F(JobFrameTest, StopRequestEndsTheJobQuietlyAndClosesThePort) {
  // The request is made before the job starts, so starting a job must not clear it.
  link.RequestStop();
  const JobResult result = Run(RunRetrieveJob, BusyRetrieve);
  EXPECT_TRUE(result.stopped);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_FALSE(port.IsPortOpen());
  // Unlike the job that got no response, a stopped one sends no refresh notice.
  EXPECT_EQ(host.refreshes, 0);
}

}  // namespace
}  // namespace strandix
