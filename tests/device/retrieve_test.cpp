// The retrieve job end to end against the emulated logger.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "EmulatorFixture.h"
#include "device/SerialPort.h"

namespace strandix {
namespace {

using namespace std::chrono_literals;
using RetrieveTest = testing::EmulatorFixture;
using RetrieveRepliesTest = testing::SplitReplyFixture;

// The whole conversation of a retrieve from an unprotected logger, without line ends. The test
// compares it by equality, so a query added, dropped or moved must be changed here too. The first
// three lines open service mode and the last "Exit" leaves it.
const std::vector<std::string> kRetrieveLines = {
    "", "Exit", "Service", "?", "SerialDriver?", "Config1?", "Config2?", "Config3?", "Config4?",
    "Config5?", "EarlyWarning?", "Modem?", "Modem2?", "System?", "Security?", "??", "Exit"};

TEST_P(RetrieveRepliesTest, SendsTheQueriesAndFillsTheTables) {
  StartLogger();
  // Set before the job because a retrieve clears settings such as networkType, while this one has
  // to survive.
  configuration.Lock()->settings.securePassword = "kept";
  configuration.Lock()->settings.networkType = "GSM";
  const JobResult result = Run(&CVantrelSetupDoc::StartRetrieve);
  EXPECT_EQ(result.status, JobOk);
  EXPECT_EQ(logger->ReceivedLines(), kRetrieveLines);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(host.refreshes, 1);
  // The bar starts at 3 and has to be back at 0 once the job is over.
  EXPECT_EQ(host.progress.front(), 3);
  EXPECT_EQ(host.progress.back(), 0);

  auto config = configuration.Lock();
  EXPECT_EQ(config->settings.serialNumber, "SX010742");
  EXPECT_EQ(config->settings.firmware, "Version 2.31");
  EXPECT_EQ(config->settings.name, logger->ConfigValue("Name"));
  EXPECT_EQ(config->settings.securePassword, "kept");
  EXPECT_EQ(config->serialDrivers[0].name, "WXT520");
  EXPECT_EQ(config->serialDrivers[0].isDriver, 1);
  EXPECT_EQ(config->serialDrivers[1].name, "WD");
  EXPECT_EQ(config->serialDrivers[9].name, "RH");
  EXPECT_EQ(config->settings.security, "0");
  EXPECT_FALSE(logger->InServiceMode());
}

INSTANTIATE_TEST_SUITE_P(Replies, RetrieveRepliesTest, testing::SplitReplyModes(), testing::SplitReplyName);

struct PasswordCase {
  const char* name;
  std::string stored;
  // The answer queued for the prompt; nullopt stands for a cancelled prompt. Where prompts is 0
  // the queued answer is never asked for.
  std::optional<std::string> typed;
  int prompts;
  int status;
};

// Lets a failing case be printed by its name instead of as raw bytes.
void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }

class RetrievePasswordTest : public testing::EmulatorFixture,
                             public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(RetrievePasswordTest, ProtectedLogger) {
  const PasswordCase& c = GetParam();
  LoggerSimSettings settings = Quiet();
  settings.password = "alpine";
  StartLogger(settings);
  configuration.Lock()->settings.securePassword = c.stored;
  host.passwordAnswers.push_back(c.typed);
  EXPECT_EQ(Run(&CVantrelSetupDoc::StartRetrieve).status, c.status);
  EXPECT_EQ(host.passwordPrompts, c.prompts);
  // Holds for the refused cases as well, so the job records the protection even when the password
  // is not accepted.
  EXPECT_EQ(configuration.Lock()->settings.security, "1");
  const std::vector<std::string> lines = logger->ReceivedLines();
  // Stops here if the conversation was too short, since the next check reads index 3. There an
  // unprotected logger gets its first "?"; a protected one gets the password first.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[3].rfind("SecPassConfirm ", 0), 0u);
  if (c.status == JobOk) {
    EXPECT_TRUE(host.messages.empty());
    // In the Prompted case the document starts with an empty password, so this shows that the
    // typed one is stored.
    EXPECT_EQ(configuration.Lock()->settings.securePassword, "alpine");
    EXPECT_EQ(lines.back(), "Exit");
  } else {
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Security Password Required or Incorrect\r\n"}));
    // "?" is the first query of a retrieve, so a count of 0 shows that the reading never began.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "?"), 0);
  }
}

// Only an empty stored password leads to a prompt. A wrong one, as in the Wrong case, is refused
// at once without asking.
INSTANTIATE_TEST_SUITE_P(
    Cases, RetrievePasswordTest,
    ::testing::Values(PasswordCase{"Stored", "alpine", std::nullopt, 0, JobOk},
                      PasswordCase{"Prompted", "", "alpine", 1, JobOk},
                      PasswordCase{"Cancelled", "", std::nullopt, 1, JobPasswordRefused},
                      PasswordCase{"Wrong", "matterhorn", std::nullopt, 0, JobPasswordRefused}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RetrieveTest, SilentLoggerLeavesTheBaseline) {
  LoggerSimSettings settings = Quiet();
  settings.silent = true;
  StartLogger(settings);
  // The old value has to be gone afterwards although no reply came: the job clears the
  // configuration before it has anything to fill in.
  configuration.Lock()->settings.networkType = "GSM";
  EXPECT_EQ(Run(&CVantrelSetupDoc::StartRetrieve).status, JobNoResponse);
  EXPECT_EQ(host.messages, (std::vector<std::string>{"No Response from Datalogger"}));
  EXPECT_EQ(configuration.Lock()->settings.networkType, "");
  EXPECT_EQ(host.refreshes, 1);
}

TEST_F(RetrieveTest, PortHeldByAnotherProgram) {
  StartLogger();
  CSerialPort other;
  // Holds the logger's port until Close below, so the job finds it taken. The rate plays no part
  // in the refusal.
  OpenEightNoneOne(other, logger->SlavePath(), 9600);
  configuration.Lock()->settings.networkType = "GSM";
  EXPECT_EQ(Run(&CVantrelSetupDoc::StartRetrieve).status, JobPortInUse);
  EXPECT_EQ(host.messages, (std::vector<std::string>{"COM port used by another application"}));
  EXPECT_EQ(configuration.Lock()->settings.networkType, "");
  other.Close();
}

TEST_F(RetrieveTest, EmptyComPortIsACommunicationError) {
  StartLogger();
  configuration.Lock()->pcLink.comPort = "";
  EXPECT_EQ(Run(&CVantrelSetupDoc::StartRetrieve).status, JobCommunicationError);
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{"Communication Error. Check PC baud rate setting, please."}));
}

TEST_F(RetrieveTest, LoggerVanishingMidJobEndsTheJobAndTheProgramGoesOn) {
  StartLogger();
  std::thread cable([&] {
    // By kRetrieveLines the sixth line is "Config1?", so the cable goes in the middle of the
    // queries. The limit of 10 s keeps join from waiting forever if the job never gets that far.
    logger->WaitForReceived([](const auto& lines) { return lines.size() >= 6; }, 10s);
    logger->HangUp();
  });
  const JobResult result = Run(&CVantrelSetupDoc::StartRetrieve);
  // Joined before any ASSERT: returning from the test with a joinable thread would end the whole
  // program.
  cable.join();
  // The exact status depends on where the loss is noticed, so only failure and a single message
  // are required.
  EXPECT_NE(result.status, JobOk);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_FALSE(document.IsBusy());

  // The program still works: a new logger on the same COM number answers the next job.
  host.messages.clear();
  StartLogger();
  EXPECT_EQ(Run(&CVantrelSetupDoc::StartRetrieve).status, JobOk);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(RetrieveTest, EditingFromAnotherThreadWhileARetrieveRuns) {
  StartLogger();
  std::atomic<bool> done{false};
  std::thread window([&] {
    for (int i = 0; !done; ++i) {
      {
        // The inner block frees the lock before the sleep, so the job gets its turn between edits.
        // The thread also reads name, which the job writes, so both directions of sharing are
        // exercised.
        auto config = configuration.Lock();
        config->settings.emailTo = "tech" + std::to_string(i);
        config->outputs[i % kOutputRows].alias = config->settings.name;
        config->analog[i % kAnalogRows].measure = i & 1;
      }
      std::this_thread::sleep_for(1ms);
    }
  });
  const JobResult result = Run(&CVantrelSetupDoc::StartRetrieve);
  // Has to come before join, as the loop ends only when it sees this flag.
  done = true;
  window.join();
  EXPECT_EQ(result.status, JobOk);
  // The window thread never writes name, so its value can only come from the logger.
  EXPECT_EQ(configuration.Lock()->settings.name, logger->ConfigValue("Name"));
}

TEST_F(RetrieveTest, EchoOfALineHoldingOkIsNoAnswer) {
  LoggerSimSettings settings = Quiet();
  settings.echo = true;
  StartLogger(settings);
  PortLease lease = link.PortOwner().Acquire();
  OpenEightNoneOne(link.Port(), kPort, 115200);
  link.Port().SetTimeouts(kJobTimeouts);
  // Outside service mode the logger echoes the line and takes nothing.
  EXPECT_EQ(link.ExchangeCommand("Name TOKYO\r", "OK", 3), 1);
  EXPECT_NE(link.Reply().Text().find("Name TOKYO"), std::string_view::npos);  // the echo came
  // An ASSERT, because the last exchange can only succeed in service mode.
  ASSERT_EQ(link.ExchangeCommand("Service\r", "Service mode started", 10), 0);
  EXPECT_EQ(link.ExchangeCommand("Name TOKYO\r", "OK", 10), 0);  // now it answers
  link.Port().Close();
}

// A station or operator whose name holds "OK" must not cut the reply short: the settings after
// it in the same reply are read like all others.
TEST_F(RetrieveTest, ValuesHoldingOkDoNotCutTheReply) {
  StartLogger();
  {
    // The lease and the open port end with this block, so that the retrieve below can take the
    // port itself.
    PortLease lease = link.PortOwner().Acquire();
    OpenEightNoneOne(link.Port(), kPort, 115200);
    link.Port().SetTimeouts(kJobTimeouts);
    ASSERT_EQ(link.ExchangeCommand("Service\r", "Service mode started", 10), 0);
    // Two values hold "OK" and two plain ones serve as the settings that a reply cut short would
    // lose.
    for (const char* line : {"Name TOKYO\r", "Operator TOKYO-TEL\r", "RS485Address 17\r", "DataFormat2 1\r"}) {
      ASSERT_EQ(link.ExchangeCommand(line, "OK", 10), 0) << line;
    }
    link.ExchangeCommand("Exit\r", "", 0);
    link.Port().Close();
  }
  // Differs from the 17 stored in the logger, so a value left over from before the job cannot pass
  // for one that was read.
  configuration.Lock()->settings.rs485Address = "3";
  EXPECT_EQ(Run(&CVantrelSetupDoc::StartRetrieve).status, JobOk);
  auto config = configuration.Lock();
  EXPECT_EQ(config->settings.name, "TOKYO");
  EXPECT_EQ(config->settings.networkOperator, "TOKYO-TEL");
  EXPECT_EQ(config->settings.rs485Address, "17");
  // The logger was sent 1; the retrieve turns the number into the document's word for it.
  EXPECT_EQ(config->settings.dataFormat2, "CSV");
}

}  // namespace
}  // namespace strandix
