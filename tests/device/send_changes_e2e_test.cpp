// A send that reads the logger first, end to end against the emulated logger: the read and the
// writing in one service session; only the changes, leaving the logger in the state a full send
// leaves; nothing written when nothing sendable differs, when the logger is another one than
// expected, or when the user says no; the read-back of --verify in the same job.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "EmulatorFixture.h"
#include "script/ScriptWriter.h"
#include "shared/compare_cases.h"

namespace strandix {
namespace {

struct Edit {
  const char* name;
  std::function<void(LoggerConfiguration&)> apply;
  // What the send puts on the wire after its read, in order, without the bare "\r" and "Exit"
  // lines.
  std::vector<std::string> expectedLines;
};

void PrintTo(const Edit& edit, std::ostream* out) { *out << edit.name; }

// One edit of each kind, on the logger as it comes (all other settings as the logger holds them).
// Without a change of the early warning the configuration is stored once.
const Edit kEdits[] = {
    Edit{"PlainSetting", [](LoggerConfiguration& c) { c.settings.measInterval = 30; },
         {"MeasInterval 30", "SecurePassword ", "SaveConfig"}},
    Edit{"ChannelRow",
         [](LoggerConfiguration& c) {
           c.analog[2].measure = 1;
           c.analog[2].output = "O5";
         },
         {"SecurePassword ", "a 3, M=1, V=0, P=1, O=5", "SaveConfig"}},
    Edit{"EarlyWarningRule", [](LoggerConfiguration& c) { c.ews[3].type = "MORE10M"; },
         {"EWS 0", "SecurePassword ", "e 4, I=0, T=MORE10M, E=, L=, M=, A=, U=, B=0000000000000000",
          "EWS 0", "SaveConfig", "EWS 0", "SaveConfig"}},
    Edit{"SmsNumber", [](LoggerConfiguration& c) { c.smsNumbers[5] = "+41790000006"; },
         {"EWS 0", "SecurePassword ", "EWS 0", "SmsNumber 6 +41790000006", "SaveConfig", "EWS 0",
          "SaveConfig"}},
    Edit{"Serial2Rate", [](LoggerConfiguration& c) { c.settings.serial2 = "57600"; },
         {"SecurePassword ", "Serial2 57600", "SaveConfig"}}};

class SendChangesEndToEndTest : public testing::EmulatorFixture,
                                public ::testing::WithParamInterface<Edit> {
 protected:
  // Reads the logger that COM5 leads to into the logger copy; returns it.
  LoggerConfiguration RetrieveCopy() {
    EXPECT_TRUE(document.StartRetrieveLoggerCopy());
    EXPECT_EQ(document.WaitForJob().status, JobOk);
    return *document.LoggerCopy().Lock();
  }

  // The document as the logger holds it.
  void ReadIntoTheDocument() {
    const LoggerConfiguration logger = RetrieveCopy();
    *configuration.Lock() = logger;
  }

  JobResult RunSession(SendSession session) {
    logger->ClearReceivedLines();
    host.progress.clear();
    EXPECT_TRUE(document.StartSendSession(std::move(session)));
    return document.WaitForJob();
  }

  // Reads the logger as it comes into the document, applies the edit, sends the changes only
  // and returns what the logger holds afterwards.
  LoggerConfiguration SendChanges(const std::function<void(LoggerConfiguration&)>& edit) {
    const LoggerConfiguration before = RetrieveCopy();
    *configuration.Lock() = before;
    edit(*configuration.Lock());
    const JobResult changes = RunSession({.changesOnly = true});
    EXPECT_EQ(changes.status, JobOk);
    EXPECT_TRUE(changes.failedCommands.empty());
    sentLines = compare_cases::WrittenAfterRead(logger->ReceivedLines());
    // One service session: the read and the writing.
    const auto received = logger->ReceivedLines();
    EXPECT_EQ(std::count(received.begin(), received.end(), "Service"), 1);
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

// Only a read-only setting differs: the session reads, writes nothing and leaves service mode.
TEST_F(SendChangesEndToEndTest, NothingSendableToChangeWritesNothing) {
  StartLogger();
  ReadIntoTheDocument();
  configuration.Lock()->settings.vref = 2400.0f;
  const JobResult result = RunSession({.changesOnly = true, .verify = true});
  EXPECT_EQ(result.status, JobOk);
  EXPECT_TRUE(result.nothingToSend);
  EXPECT_FALSE(result.verified);
  ASSERT_EQ(result.differences.size(), 1u);
  EXPECT_FALSE(result.differences[0].Sendable());
  EXPECT_EQ(compare_cases::WrittenAfterRead(logger->ReceivedLines()), std::vector<std::string>{});
  EXPECT_EQ(logger->SaveCount(), 0);
  EXPECT_FALSE(logger->InServiceMode());
  EXPECT_EQ(host.messages, std::vector<std::string>{});
}

TEST_F(SendChangesEndToEndTest, AnotherSerialNumberWritesNothing) {
  StartLogger();
  ReadIntoTheDocument();
  configuration.Lock()->settings.measInterval = 30;
  const JobResult result = RunSession({.changesOnly = true, .expectSerial = "SX019999"});
  EXPECT_EQ(result.status, JobOtherSerial);
  EXPECT_EQ(result.loggerSerial, "SX010742");
  EXPECT_EQ(compare_cases::WrittenAfterRead(logger->ReceivedLines()), std::vector<std::string>{});
  EXPECT_EQ(logger->ConfigValue("MeasInterval"), "60");
  EXPECT_FALSE(logger->InServiceMode());
  EXPECT_EQ(host.messages, std::vector<std::string>{std::string(FinalMessageText(JobOtherSerial))});
}

TEST_F(SendChangesEndToEndTest, BackupFailureWritesNothing) {
  StartLogger();
  ReadIntoTheDocument();
  configuration.Lock()->settings.measInterval = 30;
  LoggerConfiguration kept;
  const JobResult result = RunSession({.changesOnly = true, .keepBackup = [&kept](const LoggerConfiguration& logger) {
                                         kept = logger;
                                         return BackupOutcome{{}, "disk full"};
                                       }});
  EXPECT_EQ(result.status, JobBackupFailed);
  EXPECT_EQ(kept.settings.measInterval, 60);
  EXPECT_EQ(compare_cases::WrittenAfterRead(logger->ReceivedLines()), std::vector<std::string>{});
  EXPECT_EQ(logger->ConfigValue("MeasInterval"), "60");
}

// The preview of the desktop application: the user sees the differences and both serial numbers
// while the logger waits; "Cancel" writes nothing.
TEST_F(SendChangesEndToEndTest, PreviewShowsTheDifferencesAndADeclineWritesNothing) {
  StartLogger();
  ReadIntoTheDocument();
  configuration.Lock()->settings.measInterval = 30;
  host.confirmSend = false;
  const JobResult result = RunSession({.changesOnly = true, .preview = true, .previousSerial = "SX010001"});
  EXPECT_EQ(result.status, JobOk);
  EXPECT_TRUE(result.declined);
  ASSERT_EQ(host.previews.size(), 1u);
  const SendPreview& preview = host.previews[0];
  EXPECT_EQ(preview.loggerSerial, "SX010742");
  EXPECT_EQ(preview.previousSerial, "SX010001");
  ASSERT_EQ(preview.differences.size(), 1u);
  EXPECT_EQ(DifferenceLine(preview.differences[0]), "System / MeasInterval: 30 -> 60");
  EXPECT_EQ(compare_cases::WrittenAfterRead(logger->ReceivedLines()), std::vector<std::string>{});
}

// A protected logger whose password the document does not hold: asked once, and the send keeps
// the logger's password instead of sending an empty one.
TEST_F(SendChangesEndToEndTest, PasswordTypedAtThePromptIsTheOneSent) {
  LoggerSimSettings settings = Quiet();
  settings.password = "tern7";
  StartLogger(settings);
  configuration.Lock()->settings.securePassword = "tern7";
  ReadIntoTheDocument();
  {
    auto config = configuration.Lock();
    config->settings.securePassword.clear();
    config->settings.measInterval = 30;
  }
  host.passwordAnswers.push_back("tern7");
  const JobResult result = RunSession({.changesOnly = true});
  EXPECT_EQ(result.status, JobOk);
  EXPECT_EQ(host.passwordPrompts, 1);
  EXPECT_EQ(compare_cases::WrittenAfterRead(logger->ReceivedLines()),
            (std::vector<std::string>{"MeasInterval 30", "SecurePassword tern7", "SaveConfig"}));
  EXPECT_EQ(logger->ConfigValue("SecurePassword"), "tern7");
}

// The verification reads the logger back in the same job, so one transcript holds the send and
// the read-back.
TEST_F(SendChangesEndToEndTest, VerifyReadsBackInTheSameJob) {
  StartLogger();
  ReadIntoTheDocument();
  configuration.Lock()->settings.measInterval = 30;
  const JobResult result = RunSession({.changesOnly = true, .verify = true});
  EXPECT_EQ(result.status, JobOk);
  EXPECT_TRUE(result.verified);
  EXPECT_EQ(result.changes, 1u);
  EXPECT_EQ(result.notTaken, std::vector<Difference>{});
  const std::string transcript = link.GetTranscript().Text();
  EXPECT_NE(transcript.find("MeasInterval 30"), std::string::npos);
  const std::size_t save = transcript.find("SaveConfig");
  ASSERT_NE(save, std::string::npos);
  EXPECT_NE(transcript.find("Config1?", save), std::string::npos);  // the read-back after the store
  // The read, the writing and the read-back share one bar, which ends full and then empties.
  ASSERT_GE(host.progress.size(), 2u);
  EXPECT_EQ(host.progress.back(), 0);
  EXPECT_EQ(host.progress[host.progress.size() - 2], 100);
  // No part empties the bar on its own before the end.
  const auto started = std::find_if(host.progress.begin(), host.progress.end(), [](int p) { return p > 0; });
  EXPECT_EQ(std::count(started, host.progress.end() - 1, 0), 0) << ::testing::PrintToString(host.progress);
}

}  // namespace
}  // namespace strandix
