// strandix-cli --transcript FILE on the device commands and live, against the emulated logger.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/cli/Cli.h"
#include "app/cli_test_support.h"
#include "logger-sim/LoggerSim.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs device commands in this process against a simulated logger and judges them by the exit
// status and the transcript file. SetUp starts a new simulator for each test, and Run adds the
// same port, device and transcript options to the arguments, so a test names only its command and
// the device path. The command's own output is dropped; ReadTranscript and TranscriptMode look at
// the file afterwards.
class CliTranscript : public ::testing::Test {
 protected:
  void SetUp() override {
    LoggerSimSettings settings;
    // Short enough that the live test's 0.4 seconds leave room for about eight readings.
    settings.liveInterval = 50ms;
    settings.password = "Zq9secret";
    logger_ = std::make_unique<LoggerSimulator>(settings);
    logger_->Start();
  }

  int Run(std::vector<std::string> args, const std::string& device, const std::string& input = "") {
    args.insert(args.begin(), "strandix-cli");
    args.insert(args.end(), {"--port", "COM9", "--device", device, "--transcript", Transcript().string()});
    // Holds pointers into the strings of args, so args must be complete before this and stay
    // unchanged until RunCli returns.
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    return RunCli(static_cast<int>(argv.size()), argv.data(), in, out, err);
  }

  fs::path Transcript() const { return dir_ / "transcript.txt"; }
  std::string ReadTranscript() const {
    std::ifstream in(Transcript(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  unsigned TranscriptMode() const {
    struct stat info {};
    EXPECT_EQ(::stat(Transcript().c_str(), &info), 0);
    return info.st_mode & 0777;
  }

  std::unique_ptr<LoggerSimulator> logger_;
  cli_testing::TestFolder folder_{"strandix-cli-transcript-"};
  const fs::path& dir_ = folder_.Path();
};

TEST_F(CliTranscript, RetrieveWritesItOwnerOnlyWithThePasswordMasked) {
  // The last argument is the standard input, from which the password is read.
  const int status = Run({"retrieve", "-o", (dir_ / "out.txt").string()}, logger_->SlavePath(), "Zq9secret\n");
  EXPECT_EQ(status, 0);
  const std::string text = ReadTranscript();
  // Searching backwards from position 0 can only match at the very start, so this means "begins
  // with".
  EXPECT_EQ(text.rfind("Retrieve, started ", 0), 0u) << text;
  // The doubled backslash looks for a backslash and an r: the transcript spells control characters
  // out.
  EXPECT_NE(text.find("TX  SecPassConfirm ***\\r"), std::string::npos) << text;
  EXPECT_EQ(text.find("Zq9secret"), std::string::npos) << text;
  EXPECT_NE(text.find("End, status 0: done"), std::string::npos) << text;
  EXPECT_EQ(TranscriptMode(), 0600u);
}

TEST_F(CliTranscript, DiffWritesTheRetrieveOfTheLogger) {
  // Made without the transcript option, so the file read below comes from the diff alone.
  ASSERT_EQ(cli_testing::RunCliInProcess({"new", "-o", (dir_ / "new.txt").string()}).status, 0);
  const int status = Run({"diff", (dir_ / "new.txt").string(), "logger"}, logger_->SlavePath(), "Zq9secret\n");
  EXPECT_EQ(status, 1);
  const std::string text = ReadTranscript();
  EXPECT_EQ(text.rfind("Retrieve, started ", 0), 0u) << text;
  EXPECT_NE(text.find("RX  SN SX010742\\r\\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Zq9secret"), std::string::npos) << text;
  EXPECT_EQ(TranscriptMode(), 0600u);
}

TEST_F(CliTranscript, AFailedJobStillWritesIt) {
  // Nothing creates this path, so the job fails at the device and the simulator is not involved.
  const int status = Run({"delete-memory", "--yes"}, (dir_ / "no-such-tty").string());
  EXPECT_EQ(status, 6);
  const std::string text = ReadTranscript();
  EXPECT_NE(text.find("--  Failed: "), std::string::npos) << text;
  EXPECT_NE(text.find("End, status 6: Communication Error."), std::string::npos) << text;
}

TEST_F(CliTranscript, LiveWritesWhatItRead) {
  const int status = Run({"live", "--seconds", "0.4"}, logger_->SlavePath());
  EXPECT_EQ(status, 0);
  const std::string text = ReadTranscript();
  EXPECT_EQ(text.rfind("Live measurement, started ", 0), 0u) << text;
  EXPECT_NE(text.find("  RX  "), std::string::npos) << text;
  EXPECT_NE(text.find("End, status 0: done"), std::string::npos) << text;
}

}  // namespace
}  // namespace strandix
