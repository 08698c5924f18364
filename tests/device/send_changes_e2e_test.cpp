// A send of the changes only, end to end against the emulated logger: it leaves the logger in
// the state a full send leaves, with far fewer lines on the wire.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "EmulatorFixture.h"
#include "script/ScriptWriter.h"

namespace strandix {
namespace {

struct Edit {
  const char* name;
  std::function<void(LoggerConfiguration&)> apply;
  // What the changes-only send puts on the wire after the handshake, in order, without the bare
  // "\r" and "Exit" lines.
  std::vector<std::string> expectedLines;
};

void PrintTo(const Edit& edit, std::ostream* out) { *out << edit.name; }

// One edit of each kind, on the logger as it comes (all other settings as the logger holds them).
const Edit kEdits[] = {
    Edit{"PlainSetting", [](LoggerConfiguration& c) { c.settings.measInterval = 30; },
         {"MeasInterval 30", "SecurePassword ", "SaveConfig", "SaveConfig"}},
    Edit{"ChannelRow",
         [](LoggerConfiguration& c) {
           c.analog[2].measure = 1;
           c.analog[2].output = "O5";
         },
         {"SecurePassword ", "a 3, M=1, V=0, P=1, O=5", "SaveConfig", "SaveConfig"}},
    Edit{"EarlyWarningRule", [](LoggerConfiguration& c) { c.ews[3].type = "MORE10M"; },
         {"EWS 0", "SecurePassword ", "e 4, I=0, T=MORE10M, E=, L=, M=, A=, U=, B=0000000000000000",
          "EWS 0", "SaveConfig", "EWS 0", "SaveConfig"}},
    Edit{"SmsNumber", [](LoggerConfiguration& c) { c.smsNumbers[5] = "+41790000006"; },
         {"EWS 0", "SecurePassword ", "EWS 0", "SmsNumber 6 +41790000006", "SaveConfig", "EWS 0",
          "SaveConfig"}},
    Edit{"Serial2Rate", [](LoggerConfiguration& c) { c.settings.serial2 = "57600"; },
         {"SecurePassword ", "Serial2 57600", "SaveConfig", "SaveConfig"}}};

class SendChangesEndToEndTest : public testing::EmulatorFixture,
                                public ::testing::WithParamInterface<Edit> {
 protected:
  // Reads the logger that COM5 leads to into the logger copy; returns it.
  LoggerConfiguration RetrieveCopy() {
    EXPECT_TRUE(document.StartRetrieveLoggerCopy());
    EXPECT_EQ(document.WaitForJob().status, JobOk);
    return *document.LoggerCopy().Lock();
  }

  // The lines the logger received after the handshake, without bare "\r" and "Exit" lines.
  std::vector<std::string> LinesAfterHandshake() {
    std::vector<std::string> lines = logger->ReceivedLines();
    const auto service = std::find(lines.begin(), lines.end(), "Service");
    lines.erase(lines.begin(), service == lines.end() ? lines.end() : service + 1);
    std::erase(lines, "");
    std::erase(lines, "Exit");
    return lines;
  }


  // Reads the logger as it comes into the document, applies the edit, sends the changes only
  // and returns what the logger holds afterwards.
  LoggerConfiguration SendChanges(const std::function<void(LoggerConfiguration&)>& edit) {
    const LoggerConfiguration before = RetrieveCopy();
    *configuration.Lock() = before;
    edit(*configuration.Lock());
    logger->ClearReceivedLines();
    EXPECT_TRUE(document.StartSendChanges(before));
    const JobResult changes = document.WaitForJob();
    EXPECT_EQ(changes.status, JobOk);
    EXPECT_TRUE(changes.failedCommands.empty());
    sentLines = LinesAfterHandshake();
    // Every line but the framing counts as a setting sent.
    const auto settings = std::count_if(sentLines.begin(), sentLines.end(), [](const std::string& line) {
      return line != "EWS 0" && line != "SaveConfig" && line.rfind("Serial2 ", 0) != 0;
    });
    EXPECT_EQ(changes.settingLinesSent, settings);
    return RetrieveCopy();
  }

  std::vector<std::string> sentLines;
};

// A full send leaves the logger holding exactly the configuration sent, as a retrieve reads it
// (SendEndToEndTest); a send of the changes only must leave the same.
TEST_P(SendChangesEndToEndTest, SendsOnlyTheEditAndLeavesTheStateOfAFullSend) {
  const Edit& edit = GetParam();
  StartLogger();
  const LoggerConfiguration after = SendChanges(edit.apply);
  EXPECT_EQ(sentLines, edit.expectedLines);
  EXPECT_EQ(SetupScriptLines(after), SetupScriptLines(*configuration.Lock()));
}

// Every edit of the table at once, against a real full send to a second logger.
TEST_F(SendChangesEndToEndTest, AllEditsAtOnceLeaveWhatAFullSendLeaves) {
  const auto editAll = [](LoggerConfiguration& c) {
    for (const Edit& edit : kEdits) edit.apply(c);
  };
  StartLogger();
  const LoggerConfiguration afterChanges = SendChanges(editAll);
  const std::uint32_t rateAfterChanges = logger->LineRate();
  EXPECT_EQ(sentLines.size(), 11u);  // the five edits, the secure password and the framing
  const LoggerConfiguration sent = *configuration.Lock();

  StartLogger();
  {
    auto config = configuration.Lock();
    const PcLinkSettings pcLink = config->pcLink;
    *config = sent;
    config->pcLink = pcLink;
  }
  ASSERT_EQ(Run(&CVantrelSetupDoc::StartSend).status, JobOk);
  EXPECT_EQ(SetupScriptLines(RetrieveCopy()), SetupScriptLines(afterChanges));
  EXPECT_EQ(logger->LineRate(), rateAfterChanges);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, SendChangesEndToEndTest, ::testing::ValuesIn(kEdits),
    [](const ::testing::TestParamInfo<Edit>& info) { return std::string(info.param.name); });


}  // namespace
}  // namespace strandix
