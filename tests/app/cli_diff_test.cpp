// strandix-cli diff, and send --changes-only / --verify, between setup files and the emulated
// logger.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/cli_test_support.h"
#include "logger-sim/LoggerSim.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using cli_testing::CliRun;
using cli_testing::RunCliInProcess;
using cli_testing::TestFolder;

class CliDiffTest : public ::testing::Test {
 protected:
  void StartLogger(LoggerSimSettings settings = {}) {
    settings.liveInterval = 0ms;
    logger_ = std::make_unique<LoggerSimulator>(std::move(settings));
    logger_->Start();
  }

  // Runs strandix-cli in-process; with a logger running and link set, its device is COM9.
  CliRun Run(std::vector<std::string> args, bool link = true) {
    if (logger_ && link) args.insert(args.end(), {"--port", "COM9", "--device", logger_->SlavePath()});
    return RunCliInProcess(std::move(args));
  }

  std::string Path(const std::string& name) const { return (folder_.Path() / name).string(); }

  // Writes a new configuration's setup file with one line replaced.
  std::string FileWith(const std::string& name, const std::string& line, const std::string& replacement) {
    EXPECT_EQ(Run({"new", "-o", Path(name)}, false).status, 0);
    return Replaced(name, line, replacement);
  }

  std::string Replaced(const std::string& name, const std::string& line, const std::string& replacement) {
    std::ifstream in(Path(name), std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    const auto at = text.find(line + "\r\n");
    EXPECT_NE(at, std::string::npos) << line;
    if (at != std::string::npos) text.replace(at, line.size(), replacement);
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << text;
    return Path(name);
  }

  std::unique_ptr<LoggerSimulator> logger_;
  TestFolder folder_{"strandix-cli-diff-"};
};

TEST_F(CliDiffTest, FilesThatDifferListEachDifference) {
  const std::string a = FileWith("a.txt", "MeasInterval 0", "MeasInterval 0");
  const std::string b = FileWith("b.txt", "MeasInterval 0", "MeasInterval 30");
  Replaced("b.txt", "a 3, M=0, V=0, P=1, O=0", "a 3, M=1, V=0, P=1, O=0");

  const CliRun run = Run({"diff", a, b});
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
  ASSERT_EQ(json.size(), 1u);
  EXPECT_EQ(json[0], (nlohmann::json{{"page", "System"}, {"row", ""}, {"field", "MeasInterval"},
                                     {"keyword", "MeasInterval"}, {"a", "0"}, {"b", "30"}}));
  EXPECT_EQ(nlohmann::json::parse(Run({"diff", a, a, "--json"}).out), nlohmann::json::array());
}

TEST_F(CliDiffTest, MissingFileIsAUsageError) {
  const std::string a = FileWith("a.txt", "MeasInterval 0", "MeasInterval 0");
  const CliRun run = Run({"diff", a, Path("missing.txt")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("missing.txt"), std::string::npos);
}

TEST_F(CliDiffTest, FileAgainstLogger) {
  StartLogger();
  ASSERT_EQ(Run({"retrieve", "-o", Path("logger.txt")}).status, 0);
  EXPECT_EQ(Run({"diff", Path("logger.txt"), "logger"}).status, 0);

  Replaced("logger.txt", "MeasInterval 60", "MeasInterval 30");
  const CliRun run = Run({"diff", Path("logger.txt"), "logger"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "System / MeasInterval: 30 -> 60\n");
}

TEST_F(CliDiffTest, UnansweredRetrieveGivesTheJobStatus) {
  LoggerSimSettings settings;
  settings.silent = true;
  StartLogger(settings);
  const std::string a = FileWith("a.txt", "MeasInterval 0", "MeasInterval 0");
  const CliRun run = Run({"diff", a, "logger"});
  EXPECT_EQ(run.status, 1);  // no response
  EXPECT_EQ(run.out, "");
}

TEST_F(CliDiffTest, ChangesOnlySendWithVerify) {
  StartLogger();
  ASSERT_EQ(Run({"retrieve", "-o", Path("logger.txt")}).status, 0);
  Replaced("logger.txt", "MeasInterval 60", "MeasInterval 30");

  logger_->ClearReceivedLines();
  const CliRun run = Run({"send", Path("logger.txt"), "--changes-only", "--verify"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "All 1 changes verified\n");
  EXPECT_EQ(logger_->ConfigValue("MeasInterval"), "30");
  const auto lines = logger_->ReceivedLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "MeasInterval 30"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Name "), 0);
}

TEST_F(CliDiffTest, ChangesOnlySendWithNothingToChangeSendsNothing) {
  StartLogger();
  ASSERT_EQ(Run({"retrieve", "-o", Path("logger.txt")}).status, 0);

  logger_->ClearReceivedLines();
  const CliRun run = Run({"send", Path("logger.txt"), "--changes-only", "--verify"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("nothing was sent"), std::string::npos) << run.err;
  const auto lines = logger_->ReceivedLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "SaveConfig"), 0);

  // Setting the clock is a change of its own: the send goes ahead.
  const CliRun clock = Run({"send", Path("logger.txt"), "--changes-only", "--set-time"});
  EXPECT_EQ(clock.status, 0) << clock.err;
  const auto after = logger_->ReceivedLines();
  EXPECT_GT(std::count(after.begin(), after.end(), "SaveConfig"), 0);
}

TEST_F(CliDiffTest, VerifyListsWhatTheLoggerRefused) {
  LoggerSimSettings settings;
  settings.refused = {"MeasInterval"};
  StartLogger(settings);
  ASSERT_EQ(Run({"retrieve", "-o", Path("logger.txt")}).status, 0);
  Replaced("logger.txt", "MeasInterval 60", "MeasInterval 30");

  const CliRun run = Run({"send", Path("logger.txt"), "--changes-only", "--verify"});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.out, "The logger did not take 1 setting (sent -> logger):\nSystem / MeasInterval: 30 -> 60\n");
  EXPECT_NE(run.err.find("MeasInterval 30"), std::string::npos);  // reported as a full send does
}

}  // namespace
}  // namespace strandix
