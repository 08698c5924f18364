// What the operations decide for the window and strandix-cli alike: the status, the message and
// the settings involved.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/Operations.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;

// The last member is what tells the two kinds apart: filled here, empty in ReadOnly. The values
// "1" and "2" come back in the expected text "System / MeasInterval: 1 -> 2".
Difference Sendable(const std::string& keyword) {
  return {"System", "", keyword, keyword, "1", "2", keyword};
}
Difference ReadOnly(const std::string& keyword) { return {"System", "", keyword, keyword, "1", "2", ""}; }

// One job result and what SendOutcome must make of it; settings is the number of differences
// handed on, not their content.
struct OutcomeCase {
  const char* name;
  JobResult result;
  int status;
  std::string message;
  std::size_t settings;
};
void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

// Sets the status and nothing else, so tests can add further members, as the stopped job below
// does.
JobResult Failed(int status) {
  JobResult result;
  result.status = status;
  return result;
}
// The one difference is read-only, so there is something to list although nothing can be sent.
JobResult NothingToSend() {
  JobResult result;
  result.nothingToSend = true;
  result.differences = {ReadOnly("Vref")};
  return result;
}
// Stands for a send whose settings were compared afterwards: changes is the number sent, notTaken
// the ones the logger still holds differently. With failedLines, one command line is also left
// unconfirmed, so both conditions can meet in one result.
JobResult Verified(std::size_t changes, std::vector<Difference> notTaken, bool failedLines = false) {
  JobResult result;
  result.verified = true;
  result.changes = changes;
  result.notTaken = std::move(notTaken);
  if (failedLines) result.failedCommands = {"MeasInterval 5\r"};
  return result;
}
// Unlike Verified with failedLines, this leaves the verified flag at its default, so the outcome
// has no count of changes to report and its message is empty.
JobResult UnconfirmedLines() {
  JobResult result;
  result.failedCommands = {"MeasInterval 5\r"};
  return result;
}

class SendOutcomeTest : public testing::TestWithParam<OutcomeCase> {};

TEST_P(SendOutcomeTest, DecidesStatusMessageAndSettings) {
  const OutcomeCase& c = GetParam();
  const OperationResult outcome = SendOutcome(c.result);
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.message, c.message);
  EXPECT_EQ(outcome.settings.size(), c.settings);
}

// The status and the message are decided separately: with two changes verified but a line
// unconfirmed, the message still says "All 2 changes verified" while the status is
// OperationUnconfirmedLines. When a setting was not taken, the message counts the refused ones, 1
// of the 2 sent, and lists each under the heading. One change drops the "All" and the plural.
INSTANTIATE_TEST_SUITE_P(
    Sends, SendOutcomeTest,
    testing::Values(
        OutcomeCase{"Sent", JobResult{}, OperationDone, "", 0},
        OutcomeCase{"NoResponse", Failed(JobNoResponse), JobNoResponse, "No Response from Datalogger", 0},
        OutcomeCase{"PasswordRefused", Failed(JobPasswordRefused), JobPasswordRefused,
                    std::string(FinalMessageText(JobPasswordRefused)), 0},
        OutcomeCase{"NothingToSendListsTheReadOnlyDifferences", NothingToSend(), OperationDone,
                    kNothingToSendMessage, 1},
        OutcomeCase{"AllVerified", Verified(3, {}), OperationDone, "All 3 changes verified", 0},
        OutcomeCase{"OneVerified", Verified(1, {}), OperationDone, "1 change verified", 0},
        OutcomeCase{"NotTaken", Verified(2, {Sendable("MeasInterval")}), OperationNotVerified,
                    "The logger did not take 1 setting (sent -> logger):\nSystem / MeasInterval: 1 -> 2", 1},
        OutcomeCase{"VerifiedButLinesUnconfirmed", Verified(2, {}, true), OperationUnconfirmedLines,
                    "All 2 changes verified", 0},
        OutcomeCase{"LinesUnconfirmed", UnconfirmedLines(), OperationUnconfirmedLines, "", 0}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST(JobOutcomeTest, AFailedJobKeepsItsStatusAndAStoppedOneItsNotice) {
  EXPECT_TRUE(JobOutcome(JobResult{}).Succeeded());
  EXPECT_EQ(JobOutcome(UnconfirmedLines()).status, OperationUnconfirmedLines);
  // A stopped job carries a notice besides its status. The message is then the bare "Stopped", and
  // the notice moves to reason, so a caller can show the two apart.
  JobResult stopped = Failed(JobStopRequested);
  stopped.stopped = true;
  stopped.notice = kStoppedSendNotice;
  const OperationResult outcome = JobOutcome(stopped);
  EXPECT_EQ(outcome.status, JobStopRequested);
  EXPECT_EQ(outcome.message, "Stopped");
  EXPECT_EQ(outcome.reason, kStoppedSendNotice);
}

// Read-only differences never add to the first number: two sendable and one read-only give "2
// changes to send" with the 1 in brackets. The brackets are absent when there are none, and noun
// and verb follow each number on its own.
TEST(ChangesToSendSummaryTest, CountsSendableAndReadOnlyApart) {
  EXPECT_EQ(ChangesToSendSummary({}), "0 changes to send");
  EXPECT_EQ(ChangesToSendSummary({Sendable("Name")}), "1 change to send");
  EXPECT_EQ(ChangesToSendSummary({Sendable("Name"), Sendable("MeasInterval"), ReadOnly("Vref")}),
            "2 changes to send (1 read-only setting differs)");
  EXPECT_EQ(ChangesToSendSummary({ReadOnly("Vref"), ReadOnly("SerialNumber")}),
            "0 changes to send (2 read-only settings differ)");
}

// Gives each test a folder of its own to write setup files in, removed again after the test.
class CompareWithFileTest : public testing::Test {
 protected:
  // Binary mode keeps the line ends exactly as given, which matters because the cases differ in CR
  // LF and LF. The temporary stream closes at the end of its statement, so the file is complete
  // before the path is returned.
  fs::path Put(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  fs::path folder_ = [] {
    fs::path path = fs::temp_directory_path() / ("strandix-operations-" + std::to_string(::getpid()));
    fs::create_directories(path);
    return path;
  }();
};

TEST_F(CompareWithFileTest, TheFileIsReadOverTheDefaultsAsFileOpenReadsIt) {
  LoggerConfiguration mine;
  ResetToDefaults(mine);
  mine.settings.name = "Station";
  // The file holds the name alone, so a match is possible only if all other settings are filled
  // from the same defaults as mine.
  const fs::path same = Put("same.txt", "Name Station\r\n");
  EXPECT_EQ(CompareWithSetupFile(mine, same).status, OperationDone);

  const OperationResult different = CompareWithSetupFile(mine, Put("other.txt", "Name Other\r\n"));
  EXPECT_EQ(different.status, OperationDifferent);
  ASSERT_EQ(different.settings.size(), 1u);
  EXPECT_EQ(different.settings[0].keyword, "Name");
  // Member b holds the file's side of the difference.
  EXPECT_EQ(different.settings[0].b, "Other");
}

// A file File Open refuses is refused here too, never compared as if it held the defaults.
TEST_F(CompareWithFileTest, AFileOpenRefusesIsNotCompared) {
  LoggerConfiguration mine;
  ResetToDefaults(mine);
  struct Case {
    const char* name;
    const char* text;
    const char* reason;
  };
  // Each text breaks one condition: the first has a valid keyword but the wrong line end, the
  // second has no content, and the third has the right line end but no known line.
  for (const Case& c : {Case{"lf.txt", "Name Other\n", "its lines end in LF alone; the lines of a setup file end in CR LF"},
                        Case{"empty.txt", "", "the file is empty"},
                        Case{"prose.txt", "Dear technician,\r\n", "none of its lines is a line of a setup file"}}) {
    SCOPED_TRACE(c.name);
    const fs::path path = Put(c.name, c.text);
    const OperationResult result = CompareWithSetupFile(mine, path);
    EXPECT_EQ(result.status, OperationFileFailed);
    // Sentence() joins the message and the reason, so this one check covers both.
    EXPECT_EQ(result.Sentence(), "'" + path.string() + "' is not a setup file: " + c.reason);
    EXPECT_TRUE(result.settings.empty());
  }
  // A file that cannot be read shares the status of a refused one, but differs in its message and
  // carries the system's error number.
  const OperationResult missing = CompareWithSetupFile(mine, folder_ / "missing.txt");
  EXPECT_EQ(missing.status, OperationFileFailed);
  EXPECT_EQ(missing.message, "cannot read '" + (folder_ / "missing.txt").string() + "'");
  EXPECT_EQ(missing.systemError, ENOENT);
}

}  // namespace
}  // namespace strandix
