// The send job end to end against the emulated logger, read back by a retrieve.

#include <gtest/gtest.h>

#include "EmulatorFixture.h"
#include "script/ScriptWriter.h"

namespace strandix {
namespace {

using SendEndToEndTest = testing::SplitReplyFixture;

// Fills at least one field in each of several tables with values that can be told apart in the
// script lines. Rows count from 0 here but from 1 on the wire: analog[0] with "P4" and "O7" goes
// out as "a 1, M=1, V=0, P=4, O=7", and polynomials[3] as "p 4, 0=0.5, 1=1.25, 2=0, 3=0".
void MakeDistinctConfiguration(LoggerConfiguration& c) {
  c.settings.name = "Summit";
  c.settings.measInterval = 30;
  c.settings.logInterval = 600;
  c.settings.serial1 = "115200";
  c.settings.serial2 = "57600";
  c.settings.apn = "internet.example";
  c.settings.password = "mail-secret";
  c.settings.timeZone = -3;
  c.analog[0].measure = 1;
  c.analog[0].poly = "P4";
  c.analog[0].output = "O7";
  c.analog[12].range = "78";
  c.analog[12].polarity = "UNIP";
  c.digital[1].type = "COUNT";
  c.outputs[6].input = "A1";
  c.outputs[6].alias = "TEMP";
  c.outputs[6].min = 1;
  c.polynomials[3] = {0.5f, 1.25f, 0.0f, 0.0f};
  c.ews[2].type = "MORE";
  c.ews[2].notify[0] = 1;
  c.smsNumbers[0] = "+41790000001";
}

TEST_P(SendEndToEndTest, SendStoresEverythingAndARetrieveReadsItBack) {
  LoggerSimSettings settings = Quiet();
  settings.enforceLineRate = true;
  settings.unanswered = {"LogInterval"};  // a line the logger rejects
  StartLogger(settings);
  MakeDistinctConfiguration(*configuration.Lock());
  // Taken before the job, as the document is replaced before the comparison at the end.
  const std::vector<Text> sent = SetupScriptLines(*configuration.Lock());

  const JobResult send = Run(&CVantrelSetupDoc::StartSend);
  EXPECT_EQ(send.status, JobOk);
  // A rejected line is listed, with its line end, but neither stops the job nor changes its
  // status.
  EXPECT_EQ(send.failedCommands, (std::vector<std::string>{"LogInterval 600\r"}));
  ASSERT_EQ(host.failedLists.size(), 1u);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(logger->SaveCount(), 2);
  EXPECT_EQ(logger->LineRate(), 57600u);  // phase 2 talked at the Serial2 rate
  EXPECT_EQ(configuration.Lock()->pcLink.pcBaud, "115200");

  // The table's order on the wire: phase 1, the rate change, phase 2.
  const std::vector<std::string> lines = logger->ReceivedLines();
  // Gives the index of the first match, or lines.size() when there is none, so a missing line on
  // the left of a check below fails it.
  auto at = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  // Index 3 follows the three lines that open the session, so early warning is off before any
  // setting is sent.
  EXPECT_EQ(lines[3], "EWS 0");
  EXPECT_LT(at("Name Summit"), at("MeasInterval 30"));
  EXPECT_LT(at("Security 0"), at("a 1, M=1, V=0, P=4, O=7"));
  EXPECT_LT(at("p 16, 0=0, 1=0, 2=0, 3=0"), at("p 4, 0=0.5, 1=1.25, 2=0, 3=0"));
  EXPECT_LT(at("SmsCenter "), at("SmsNumber 1 +41790000001"));
  EXPECT_LT(at("ReportServerType "), at("Serial2 57600"));
  // Pins the end of the job exactly, including the two stores counted above. If the rate line were
  // missing, the range would be empty and the check would fail.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + at("Serial2 57600"), lines.end()),
            (std::vector<std::string>{"Serial2 57600", "", "SaveConfig", "EWS 0", "", "SaveConfig", "Exit"}));

  // Read it back at the logger's new rate into a fresh configuration.
  document.OnNewDocument();
  configuration.Lock()->pcLink.comPort = "COM5";
  // The send left the logger at 57600 but the document's PC rate at 115200, so the rate has to be
  // set by hand for the retrieve to be understood.
  configuration.Lock()->pcLink.pcBaud = "57600";
  EXPECT_EQ(Run(&CVantrelSetupDoc::StartRetrieve).status, JobOk);
  const std::vector<Text> read = SetupScriptLines(*configuration.Lock());
  // The loop pairs lines by index, which needs lists of equal length.
  ASSERT_EQ(read.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent[i].rfind("LogInterval", 0) == 0) continue;  // rejected, so never stored
    EXPECT_EQ(read[i], sent[i]) << "line " << i + 1;
  }
}

TEST_P(SendEndToEndTest, ProtectedLoggerWithoutTheRightPasswordGetsNothing) {
  LoggerSimSettings settings = Quiet();
  settings.password = "alpine";
  StartLogger(settings);
  configuration.Lock()->settings.securePassword = "wrong";
  const JobResult send = Run(&CVantrelSetupDoc::StartSend);
  EXPECT_EQ(send.status, JobPasswordRefused);
  // A stored password that is wrong is refused without a prompt.
  EXPECT_EQ(host.passwordPrompts, 0);
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Security Password Required or Incorrect\r\n"}));
  const std::vector<std::string> lines = logger->ReceivedLines();
  // The password is the last line sent: no setting follows it, and with no store the logger keeps
  // what it had.
  EXPECT_EQ(lines.back().rfind("SecPassConfirm", 0), 0u);
  EXPECT_EQ(logger->SaveCount(), 0);
}

// Runs both tests once for each way of splitting the replies, since the result must not depend on
// how the bytes arrive.
INSTANTIATE_TEST_SUITE_P(Replies, SendEndToEndTest, testing::SplitReplyModes(), testing::SplitReplyName);

}  // namespace
}  // namespace strandix
