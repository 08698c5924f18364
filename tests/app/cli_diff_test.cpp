// strandix-cli diff, and send --changes-only / --verify / --backup / --expect-serial, between
// setup files and the emulated logger.

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "app/cli_test_support.h"
#include "logger-sim/LoggerSim.h"
#include "shared/compare_cases.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using cli_testing::CliRun;
using cli_testing::RunCliInProcess;
using cli_testing::TestFolder;

// Tests that work on files alone never call StartLogger, so logger_ stays null and Run adds no
// link options. Tests that need a device start the simulator first, retrieve its configuration
// into a file in folder_, edit that file, and then compare or send it.
class CliDiffTest : public ::testing::Test {
 protected:
  // liveInterval is overwritten whatever the caller passed; every other setting reaches the
  // simulator as given. The parameter is a copy, so the caller's object does not change.
  void StartLogger(LoggerSimSettings settings = {}) {
    settings.liveInterval = 0ms;
    logger_ = std::make_unique<LoggerSimulator>(std::move(settings));
    logger_->Start();
  }

  // Runs strandix-cli in-process; with a logger running and link set, its device is COM9.
  CliRun Run(std::vector<std::string> args, bool link = true, const std::string& input = {}) {
    // The link options go after the test's own arguments, so a test names just its command and
    // options. Passing link as false keeps them off a command that works on files alone, even
    // while a logger is running.
    if (logger_ && link) args.insert(args.end(), {"--port", "COM9", "--device", logger_->SlavePath()});
    return RunCliInProcess(std::move(args), input);
  }

  std::string Path(const std::string& name) const { return (folder_.Path() / name).string(); }

  // Writes a new configuration's setup file with one line replaced.
  std::string FileWith(const std::string& name, const std::string& line, const std::string& replacement) {
    // "new" needs no device, hence link is false. The check is EXPECT because gtest's ASSERT
    // macros return without a value and cannot be used in a function that returns a string.
    EXPECT_EQ(Run({"new", "-o", Path(name)}, false).status, 0);
    return Replaced(name, line, replacement);
  }

  // Edits the file in place and returns its path, so further edits can be stacked on the same
  // file. Pass the whole line: the CR LF added to the search stops "MeasInterval 6" from matching
  // "MeasInterval 60", but nothing ties the match to the start of a line.
  std::string Replaced(const std::string& name, const std::string& line, const std::string& replacement) {
    std::ifstream in(Path(name), std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    const auto at = text.find(line + "\r\n");
    EXPECT_NE(at, std::string::npos) << line;
    // Only the line's own characters are replaced, so its CR LF stays. With no match the test has
    // already failed and the text is written back unchanged.
    if (at != std::string::npos) text.replace(at, line.size(), replacement);
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before a command opens it.
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << text;
    return Path(name);
  }

  // Puts line in place of the file's line with the same keyword (its first word).
  void ReplaceKeywordLine(const std::string& name, const std::string& line) {
    std::ifstream in(Path(name), std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    // The keyword keeps its trailing space, so "MeasInterval 30" gives "MeasInterval " and cannot
    // match a longer keyword that begins the same way. The line must therefore contain a space.
    const std::string keyword = line.substr(0, line.find(' ') + 1);
    // The leading line feed ties the match to the start of a line. It also means that the first
    // line of the file, which has none before it, cannot be replaced this way.
    const auto at = text.find("\n" + keyword);
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but runs
    // on.
    ASSERT_NE(at, std::string::npos) << keyword;
    // at is the line feed before the line, so the line starts at at + 1 and ends before the next
    // CR LF. With at = 10 and the CR LF at 26, 26 - 10 - 1 = 15 characters are replaced, the
    // length of "MeasInterval 60".
    text.replace(at + 1, text.find("\r\n", at) - at - 1, line);
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << text;
  }

  // The lines the logger received after its configuration was read ("??") by a send.
  std::vector<std::string> WrittenAfterRead() { return compare_cases::WrittenAfterRead(logger_->ReceivedLines()); }

  std::unique_ptr<LoggerSimulator> logger_;
  TestFolder folder_{"strandix-cli-diff-"};
};

// Splits at line feeds and drops them. Text that ends in a line feed gives no empty last element,
// and empty text gives an empty list, which lets output be compared directly with a list of
// expected differences.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(CliDiffTest, FilesThatDifferListEachDifference) {
  // Replacing the line with itself leaves the new file as it was, but still checks that the line
  // is there, so the "0" side of the expected output is certain.
  const std::string a = FileWith("a.txt", "MeasInterval 0", "MeasInterval 0");
  const std::string b = FileWith("b.txt", "MeasInterval 0", "MeasInterval 30");
  Replaced("b.txt", "a 3, M=0, V=0, P=1, O=0", "a 3, M=1, V=0, P=1, O=0");

  const CliRun run = Run({"diff", a, b});
  // The status follows the convention of diff: 0 for no difference, 1 for differences, and 2 when
  // the comparison could not be made.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "System / MeasInterval: 0 -> 30\nAnalog / AIN3 / MEASURE: 0 -> 1\n");

  const CliRun same = Run({"diff", a, a});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
}

TEST_F(CliDiffTest, JsonListsEveryMember) {
  const std::string a = FileWith("a.txt", "MeasInterval 0", "MeasInterval 0");
  const std::string b = FileWith("b.txt", "MeasInterval 0", "MeasInterval 30");
  const CliRun run = Run({"diff", a, b, "--json"});
  EXPECT_EQ(run.status, 1);
  const auto json = nlohmann::json::parse(run.out);
  // The size is asserted first because the next check indexes the array.
  ASSERT_EQ(json.size(), 1u);
  // Both values are strings even for a numeric setting. The row is empty for a setting outside the
  // tables, matching the text form, which prints "System / MeasInterval" with no row between.
  EXPECT_EQ(json[0], (nlohmann::json{{"page", "System"}, {"row", ""}, {"field", "MeasInterval"},
                                     {"keyword", "MeasInterval"}, {"a", "0"}, {"b", "30"}, {"sendable", true}}));
  // Equal files still give valid JSON, an empty array, where the text form prints nothing.
  EXPECT_EQ(nlohmann::json::parse(Run({"diff", a, a, "--json"}).out), nlohmann::json::array());
}

TEST_F(CliDiffTest, MissingFileIsAUsageError) {
  const std::string a = FileWith("a.txt", "MeasInterval 0", "MeasInterval 0");
  const CliRun run = Run({"diff", a, Path("missing.txt")});
  // Status 2 keeps an unreadable file apart from status 1, which a script would take for a
  // difference.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("missing.txt"), std::string::npos);
}

TEST_F(CliDiffTest, FileAgainstLogger) {
  StartLogger();
  ASSERT_EQ(Run({"retrieve", "-o", Path("logger.txt")}).status, 0);
  // The word "logger" in place of a file name means the connected device. A file just retrieved
  // must compare as equal, which shows that reading and saving lose nothing diff would report.
  EXPECT_EQ(Run({"diff", Path("logger.txt"), "logger"}).status, 0);

  Replaced("logger.txt", "MeasInterval 60", "MeasInterval 30");
  const CliRun run = Run({"diff", Path("logger.txt"), "logger"});
  EXPECT_EQ(run.status, 1);
  // The order follows the arguments: the file's 30 on the left, the logger's 60 on the right.
  EXPECT_EQ(run.out, "System / MeasInterval: 30 -> 60\n");
}

TEST_F(CliDiffTest, UnansweredRetrieveGivesTheJobStatus) {
  LoggerSimSettings settings;
  settings.silent = true;
  StartLogger(settings);
  const std::string a = FileWith("a.txt", "MeasInterval 0", "MeasInterval 0");
  const CliRun run = Run({"diff", a, "logger"});
  EXPECT_EQ(run.status, 1);  // no response
  // Status 1 is also what differences give, so the empty output is what tells a failed retrieve
  // from a real comparison.
  EXPECT_EQ(run.out, "");
}

TEST_F(CliDiffTest, ChangesOnlySendWithVerify) {
  StartLogger();
  ASSERT_EQ(Run({"retrieve", "-o", Path("logger.txt")}).status, 0);
  Replaced("logger.txt", "MeasInterval 60", "MeasInterval 30");

  // The retrieve above has already left lines in the simulator's record; clearing it makes the
  // counts below cover the send alone.
  logger_->ClearReceivedLines();
  const CliRun run = Run({"send", Path("logger.txt"), "--changes-only", "--verify"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1 change verified\n");
  EXPECT_EQ(logger_->ConfigValue("MeasInterval"), "30");
  const auto lines = logger_->ReceivedLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "MeasInterval 30"), 1);
  // A full send writes the "Name " line even when the name is empty, so its absence shows that
  // only the changed setting went out.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Name "), 0);
}

TEST_F(CliDiffTest, ChangesOnlySendWithNothingToChangeSendsNothing) {
  StartLogger();
  ASSERT_EQ(Run({"retrieve", "-o", Path("logger.txt")}).status, 0);

  logger_->ClearReceivedLines();
  const CliRun run = Run({"send", Path("logger.txt"), "--changes-only", "--verify"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Nothing to send\n");
  EXPECT_NE(run.err.find("nothing was sent"), std::string::npos) << run.err;
  const auto lines = logger_->ReceivedLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "SaveConfig"), 0);
  // The configuration is still read to find the changes, so the record is not empty; what matters
  // is that nothing follows the read.
  EXPECT_EQ(WrittenAfterRead(), std::vector<std::string>{});

  // A file holds no date and time to set the clock from: --set-time alone has nothing to send.
  const CliRun typedClock = Run({"send", Path("logger.txt"), "--changes-only", "--set-time"});
  EXPECT_EQ(typedClock.status, 0) << typedClock.err;
  EXPECT_NE(typedClock.err.find("nothing was sent"), std::string::npos) << typedClock.err;

  // Setting the clock from the PC is a change of its own: the send goes ahead.
  logger_->ClearReceivedLines();
  const CliRun clock = Run({"send", Path("logger.txt"), "--changes-only", "--set-system-time"});
  EXPECT_EQ(clock.status, 0) << clock.err;
  const auto after = logger_->ReceivedLines();
  EXPECT_GT(std::count(after.begin(), after.end(), "SaveConfig"), 0);
}

// The cases the desktop application's Logger menu runs too (tests/ui/test_logger_menu.cpp):
// diff, send --changes-only and --verify agree on each.
class CliCompareCaseTest : public CliDiffTest, public ::testing::WithParamInterface<compare_cases::CompareCase> {};

TEST_P(CliCompareCaseTest, DiffChangesOnlySendAndVerifyAgree) {
  const compare_cases::CompareCase& c = GetParam();
  LoggerSimSettings settings;
  settings.password = c.loggerPassword;
  StartLogger(settings);
  for (const std::string& line : c.loggerHolds) ASSERT_TRUE(logger_->Hold(line)) << line;
  // The password is typed once here, on standard input. The later commands get no input, so they
  // must manage without asking for it again.
  ASSERT_EQ(Run({"retrieve", "-o", Path("logger.txt")}, true, c.loggerPassword + "\n").status, 0);
  for (const std::string& line : c.fileLines) ReplaceKeywordLine("logger.txt", line);
  const std::string file = Path("logger.txt");

  // No input: a prompt for the password would fail the command.
  const CliRun diff = Run({"diff", file, "logger"});
  EXPECT_EQ(diff.status, c.differences.empty() ? 0 : 1) << diff.err;
  EXPECT_EQ(Lines(diff.out), c.differences);
  const CliRun json = Run({"diff", file, "logger", "--json"});
  const auto list = nlohmann::json::parse(json.out);
  ASSERT_EQ(list.size(), c.differences.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The text and JSON forms list the differences in the same order, so entry i of one can be
    // checked against line i of the other: exactly the lines marked "(read-only)" are not
    // sendable.
    EXPECT_EQ(list[i]["sendable"], c.differences[i].find("(read-only)") == std::string::npos);
  }

  logger_->ClearReceivedLines();
  std::vector<std::string> send{"send", file, "--changes-only", "--verify"};
  if (c.setSystemTime) send.push_back("--set-system-time");
  const CliRun sent = Run(send);
  EXPECT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(sent.out, c.verification + "\n");
  // The exact list is compared, so an extra line, a missing one or a changed order fails, even if
  // the logger ends up holding the right values.
  EXPECT_EQ(WrittenAfterRead(), c.written);

  // Afterwards only read-only settings may differ.
  for (const std::string& line : Lines(Run({"diff", file, "logger"}).out)) {
    EXPECT_NE(line.find("(read-only)"), std::string::npos) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CliCompareCaseTest, ::testing::ValuesIn(compare_cases::Cases()),
                         [](const auto& info) { return compare_cases::CaseName(info.param); });

// The report: a file saying "UDP", sent twice; the second send finds nothing to send.
TEST_F(CliDiffTest, CodedValueSentOnceIsNotSentAgain) {
  StartLogger();
  ASSERT_EQ(Run({"retrieve", "-o", Path("udp.txt")}).status, 0);
  ReplaceKeywordLine("udp.txt", "ReportServerType UDP");

  const CliRun first = Run({"send", Path("udp.txt"), "--changes-only", "--verify"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "1 change verified\n");
  // The logger holds the code "0" for the file's "UDP". The comparison must treat the two as
  // equal; comparing the text would find a change on every send.
  EXPECT_EQ(logger_->ConfigValue("ReportServerType"), "0");

  const CliRun second = Run({"send", Path("udp.txt"), "--changes-only", "--verify"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "Nothing to send\n");
  EXPECT_EQ(Run({"diff", Path("udp.txt"), "logger"}).status, 0);
}

TEST_F(CliDiffTest, BackupKeepsWhatTheLoggerHeldBeforeAnythingIsWritten) {
  StartLogger();
  ASSERT_EQ(Run({"retrieve", "-o", Path("logger.txt")}).status, 0);
  ReplaceKeywordLine("logger.txt", "MeasInterval 30");
  fs::create_directory(Path("backups"));

  const CliRun run = Run({"send", Path("logger.txt"), "--changes-only", "--backup", Path("backups")});
  EXPECT_EQ(run.status, 0) << run.err;
  std::smatch match;
  // The path is the second group, since the first only ties "Backup:" to the start of a line. A
  // dot does not match a line feed, so the path ends with its line.
  ASSERT_TRUE(std::regex_search(run.out, match, std::regex("(^|\n)Backup: (.*)\n"))) << run.out;
  const fs::path backup = match[2].str();
  EXPECT_EQ(backup.parent_path(), fs::path(Path("backups")));
  // The name is the logger's serial number followed by a UTC time stamp, which keeps backups of
  // different loggers apart in one folder.
  EXPECT_TRUE(std::regex_match(backup.filename().string(), std::regex("SX010742-[0-9]{8}T[0-9]{6}Z\\.txt")))
      << backup;
  struct stat info {};
  ASSERT_EQ(::stat(backup.c_str(), &info), 0);
  // The mask drops the file type bits. What remains must be read and write for the owner and
  // nothing for anyone else.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // What the logger held, not what was sent.
  std::ifstream in(backup, std::ios::binary);
  const std::string kept(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(kept.find("\r\nMeasInterval 60\r\n"), std::string::npos);
  EXPECT_EQ(logger_->ConfigValue("MeasInterval"), "30");

  // A second backup in the same second gets a name of its own.
  const CliRun again = Run({"send", Path("logger.txt"), "--changes-only", "--backup", Path("backups")});
  EXPECT_EQ(again.status, 0) << again.err;
  // The logger already holds 30 by now, so the second send has no change to make, yet it still
  // keeps a backup. Had it reused the first name, only one entry would be found.
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("backups")), fs::directory_iterator()), 2);
}

TEST_F(CliDiffTest, MissingBackupFolderSendsNothing) {
  StartLogger();
  ASSERT_EQ(Run({"retrieve", "-o", Path("logger.txt")}).status, 0);
  logger_->ClearReceivedLines();
  const CliRun run = Run({"send", Path("logger.txt"), "--backup", Path("missing")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("missing"), std::string::npos) << run.err;
  // The whole record is compared, not just what follows a read: the folder is checked before a
  // single line goes to the logger.
  EXPECT_EQ(logger_->ReceivedLines(), std::vector<std::string>{});
}

// Another logger than the one expected: refused after the read, before anything is written and
// before a backup is kept.
TEST_F(CliDiffTest, ExpectSerialRefusesAnotherLogger) {
  StartLogger();
  ASSERT_EQ(Run({"retrieve", "-o", Path("logger.txt")}).status, 0);
  ReplaceKeywordLine("logger.txt", "MeasInterval 30");
  fs::create_directory(Path("backups"));
  logger_->ClearReceivedLines();

  const CliRun send = Run({"send", Path("logger.txt"), "--expect-serial", "SX010999", "--backup", Path("backups")});
  EXPECT_EQ(send.status, 9);
  EXPECT_NE(send.err.find("SX010742"), std::string::npos) << send.err;
  EXPECT_NE(send.err.find("SX010999"), std::string::npos) << send.err;
  // Empty output also means that no "Backup:" line was printed for a backup that was not kept.
  EXPECT_EQ(send.out, "");
  EXPECT_EQ(WrittenAfterRead(), std::vector<std::string>{});
  EXPECT_EQ(logger_->ConfigValue("MeasInterval"), "60");
  EXPECT_TRUE(fs::is_empty(Path("backups")));

  const CliRun diff = Run({"diff", Path("logger.txt"), "logger", "--expect-serial", "SX010999"});
  EXPECT_EQ(diff.status, 9);
  EXPECT_EQ(diff.out, "");
  EXPECT_NE(diff.err.find("SX010742"), std::string::npos) << diff.err;

  const CliRun same = Run({"diff", Path("logger.txt"), "logger", "--expect-serial", "SX010742"});
  // With the right serial number the option changes nothing, and the comparison reports its
  // difference as usual.
  EXPECT_EQ(same.status, 1);
  EXPECT_EQ(same.out, "System / MeasInterval: 30 -> 60\n");

  // An empty serial number is a usage error. Taking it as "no check wanted" would let a script
  // with an unset variable send to whichever logger is connected.
  EXPECT_EQ(Run({"send", Path("logger.txt"), "--expect-serial", ""}).status, 2);
}

// Without --changes-only, --expect-serial reads first and then sends everything, in one session.
TEST_F(CliDiffTest, ExpectSerialWithAFullSend) {
  StartLogger();
  ASSERT_EQ(Run({"retrieve", "-o", Path("logger.txt")}).status, 0);
  ReplaceKeywordLine("logger.txt", "MeasInterval 30");
  logger_->ClearReceivedLines();
  const CliRun run = Run({"send", Path("logger.txt"), "--expect-serial", "SX010742"});
  EXPECT_EQ(run.status, 0) << run.err;
  const auto lines = logger_->ReceivedLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Service"), 1);  // the read and the send in one session
  const auto read = std::find(lines.begin(), lines.end(), "??");
  ASSERT_NE(read, lines.end());
  // The search starts at the read, so a "Name " line written before the serial number was known
  // would not count.
  EXPECT_NE(std::find(read, lines.end(), "Name "), lines.end());
  EXPECT_EQ(logger_->ConfigValue("MeasInterval"), "30");
}

TEST_F(CliDiffTest, VerifyListsWhatTheLoggerRefused) {
  LoggerSimSettings settings;
  settings.refused = {"MeasInterval"};
  StartLogger(settings);
  ASSERT_EQ(Run({"retrieve", "-o", Path("logger.txt")}).status, 0);
  Replaced("logger.txt", "MeasInterval 60", "MeasInterval 30");

  const CliRun run = Run({"send", Path("logger.txt"), "--changes-only", "--verify"});
  // A refused setting has a status of its own, 4, so a script can tell it from a link failure or a
  // usage error.
  EXPECT_EQ(run.status, 4);
  // Verification reads the logger back, so the left value is the 30 that was sent and the right
  // one the 60 it still holds.
  EXPECT_EQ(run.out, "The logger did not take 1 setting (sent -> logger):\nSystem / MeasInterval: 30 -> 60\n");
  EXPECT_NE(run.err.find("MeasInterval 30"), std::string::npos);  // reported as a full send does
}

}  // namespace
}  // namespace strandix
