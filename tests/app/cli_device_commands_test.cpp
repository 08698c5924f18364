// strandix-cli retrieve, send, set-default and delete-memory against the emulated logger.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/cli/Cli.h"
#include "app/cli_test_support.h"
#include "device/SerialPort.h"
#include "logger-sim/LoggerSim.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using cli_testing::CliRun;

// Runs the command line inside the test process, against a simulated logger when a test has called
// StartLogger and without one otherwise. Files go to a folder of the test's own.
class CliDeviceCommands : public ::testing::Test {
 protected:
  // Overwrites the live and memory-delete intervals whatever the caller passes. A second call
  // replaces the logger, so a test can go through several settings in turn.
  void StartLogger(LoggerSimSettings settings = {}) {
    settings.liveInterval = 0ms;
    settings.memoryDeleteInterval = 50ms;
    logger_ = std::make_unique<LoggerSimulator>(std::move(settings));
    logger_->Start();
  }

  CliRun Run(std::vector<std::string> args, const std::string& input = "") {
    // With a logger running, the port and its device path are appended to every command; without
    // one the arguments go through as given, so tests of bad or missing devices must not start it.
    if (logger_) {
      args.insert(args.end(), {"--port", "COM9", "--device", logger_->SlavePath()});
    }
    return cli_testing::RunCliInProcess(std::move(args), input);
  }

  fs::path Path(const std::string& name) const { return dir_ / name; }
  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::unique_ptr<LoggerSimulator> logger_;
  cli_testing::TestFolder folder_{"strandix-cli-device-"};
  // Refers to folder_'s path, so it has to stay declared after folder_.
  const fs::path& dir_ = folder_.Path();
};

TEST_F(CliDeviceCommands, RetrieveWritesTheLoggersConfiguration) {
  StartLogger();
  const CliRun run = Run({"retrieve"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // rfind from position 0 can match only at the start, so this checks that the output begins with
  // the Name line, CR LF included.
  EXPECT_EQ(run.out.rfind("Name " + logger_->ConfigValue("Name") + "\r\n", 0), 0u);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 192);
  EXPECT_EQ(logger_->ReceivedLines().size(), 17u);
}

TEST_F(CliDeviceCommands, RetrieveAsJsonToAFileReadableByItsOwnerOnly) {
  StartLogger();
  const CliRun run = Run({"retrieve", "--json", "-o", Path("out.json").string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  const nlohmann::json json = nlohmann::json::parse(ReadFile(Path("out.json")));
  EXPECT_FALSE(json.empty());
  struct stat info {};
  ASSERT_EQ(::stat(Path("out.json").c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries and leaves the permissions: read
  // and write for the owner, nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(CliDeviceCommands, JobFailuresBecomeTheExitStatus) {
  struct Case {
    const char* name;
    bool silent;
    std::size_t dropAfter;  // the logger falls silent after this many bytes (0: never)
    std::string password;
    std::string stdinText;
    int status;
    std::string err;
  };
  // The password prompt ends without a line break, so a failure message follows it on the same
  // line and a success leaves the prompt alone in the error output. Input that ends at once and an
  // empty line both give status 7.
  const Case cases[] = {
      {"silent", true, 0, "", "", 1, "No Response from Datalogger\n"},
      {"silent mid-reply", false, 100, "", "", 1, "No Response from Datalogger\n"},
      {"cancelled password", false, 0, "alpine", "", 7,
       "Security Password: Security Password Required or Incorrect\n"},
      {"typed password", false, 0, "alpine", "alpine\n", 0, "Security Password: "},
      {"empty password", false, 0, "alpine", "\n", 7,
       "Security Password: Security Password Required or Incorrect\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoggerSimSettings settings;
    settings.silent = c.silent;
    settings.dropLineAfterBytes = c.dropAfter;
    settings.password = c.password;
    // A fresh simulator for each case, so that no silence or password carries over to the next.
    StartLogger(settings);
    const CliRun run = Run({"retrieve"}, c.stdinText);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    // The configuration is written whatever the job's status.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 192);
  }
}

TEST_F(CliDeviceCommands, PortHeldByAnotherProgram) {
  StartLogger();
  CSerialPort other;
  // `other` stays open until the test ends, so the command finds the device already in use.
  OpenEightNoneOne(other, logger_->SlavePath(), 9600);
  const CliRun run = Run({"delete-memory", "--yes"});
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.err, "COM port used by another application\nstrandix-cli: " + logger_->SlavePath() +
                         ": Port used by another application\n");
}

TEST_F(CliDeviceCommands, EveryCommandNamesTheDeviceAndTheSystemsReason) {
  // The setup file has to exist, or send would end with status 2 over the file and never reach the
  // device.
  std::ofstream(Path("setup.txt"), std::ios::binary) << "Name X\r\n";
  std::ofstream(Path("plain-file"), std::ios::binary) << "";
  struct Case {
    std::vector<std::string> command;
    std::string device;
    std::string reason;
  };
  const std::string missing = Path("ttyMissing").string();
  // An existing file that is no terminal, so the system's reason differs from that of a missing
  // path, while the status stays 6.
  const std::string notATerminal = Path("plain-file").string();
  const Case cases[] = {
      {{"retrieve"}, missing, "No such file or directory"},
      {{"send", Path("setup.txt").string()}, missing, "No such file or directory"},
      {{"set-default", "--yes"}, missing, "No such file or directory"},
      {{"delete-memory", "--yes"}, missing, "No such file or directory"},
      {{"delete-memory", "--yes"}, notATerminal, "Inappropriate ioctl for device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0] + " " + c.device);
    std::vector<std::string> args = c.command;
    // No logger runs in this test, so Run adds no second --device after this one.
    args.insert(args.end(), {"--port", "COM9", "--device", c.device});
    const CliRun run = Run(args);
    EXPECT_EQ(run.status, 6);
    EXPECT_EQ(run.err, "Communication Error. Check PC baud rate setting, please.\nstrandix-cli: " +
                           c.device + ": " + c.reason + "\n");
  }
}

TEST_F(CliDeviceCommands, SendReportsTheUnconfirmedLines) {
  LoggerSimSettings settings;
  settings.unanswered = {"MeasInterval", "PasswordConfig"};
  StartLogger(settings);
  // Saving the logger's own configuration first makes the file hold the values ConfigValue
  // returns, from which the expected MeasInterval line is built below.
  const CliRun saved = Run({"retrieve", "-o", Path("setup.txt").string()});
  ASSERT_EQ(saved.status, 0);
  const CliRun run = Run({"send", Path("setup.txt").string()});
  EXPECT_EQ(run.status, 3);
  const std::string interval = "MeasInterval " + logger_->ConfigValue("MeasInterval");
  // MeasInterval is reported with its value, PasswordConfig by its keyword alone.
  EXPECT_EQ(run.err, "Commands with no response\n" + interval + "\nPasswordConfig\n");
  EXPECT_EQ(logger_->SaveCount(), 2);
}

TEST_F(CliDeviceCommands, SetDefaultAndDeleteMemory) {
  StartLogger();
  std::ofstream(Path("in.txt"), std::ios::binary) << "Name Local\r\n";
  const CliRun reset = Run({"set-default", "--yes", "-i", Path("in.txt").string()});
  EXPECT_EQ(reset.status, 0);
  // The input file says "Name Local", yet the output has to begin with the logger's name: the
  // configuration written is the one from the logger, not the one read in.
  EXPECT_EQ(reset.out.rfind("Name " + logger_->ConfigValue("Name") + "\r\n", 0), 0u);

  const CliRun erase = Run({"delete-memory", "-y"});
  EXPECT_EQ(erase.status, 0);
  EXPECT_EQ(erase.err, "");
  const std::vector<std::string> lines = logger_->ReceivedLines();
  // Searched for rather than compared at a fixed place, since the simulator has also received the
  // lines of the set-default run.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "DeleteIntMemory"), lines.end());
}

TEST_F(CliDeviceCommands, BadLinkValuesAreUsageErrorsBeforeAnythingIsOpened) {
  // COM1, the fallback of an empty device, names a device that does not exist: were anything
  // opened, the command would end as a communication error instead.
  std::ofstream(Path("COM1")) << Path("no-such-tty").string() << "\n";
  ::setenv("STRANDIX_PORTS_DIR", dir_.c_str(), 1);
  // The option under test stands second in each row, because the loop looks for args[1] in the
  // message. 4294976896 is 2^32 + 9600 and would pass as 9600 if cut to 32 bits; the twenty nines
  // do not fit 64 bits either. 300 is a plain number but not a rate of the list below.
  const std::vector<std::vector<std::string>> cases = {
      {"retrieve", "--device", ""},
      {"retrieve", "--port", "COM0"},
      {"retrieve", "--port", "COM999"},
      {"retrieve", "--port", "COM256"},
      {"retrieve", "--baud", "12345"},
      {"retrieve", "--baud", "99999999999999999999"},
      {"retrieve", "--baud", "4294976896"},
      {"retrieve", "--baud", "9600bps"},
      {"delete-memory", "--baud", "300", "--yes"},
      {"live", "--port", "COM0", "--seconds", "0"},
      {"live", "--device", "", "--seconds", "0"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1] + " '" + args[2] + "'");
    const CliRun run = Run(args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(args[1]), std::string::npos) << run.err;
    // Together with status 2 this shows that the value was refused before the device was tried.
    EXPECT_EQ(run.err.find("Communication Error"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  ::unsetenv("STRANDIX_PORTS_DIR");
  // Every rate of the list is taken.
  for (const std::string rate : {"1200", "2400", "9600", "19200", "38400", "57600", "115200"}) {
    const CliRun run =
        Run({"delete-memory", "--yes", "--baud", rate, "--device", Path("no-such-tty").string()});
    // Status 6 is the good result here: the rate got past the check that ends with 2, and the
    // command went on to fail on the missing device.
    EXPECT_EQ(run.status, 6) << rate;
  }
}

// Without a terminal to ask on and without --yes, the destructive jobs refuse and send nothing.
class CliDestructiveJobs : public CliDeviceCommands,
                           public ::testing::WithParamInterface<std::string> {};

// The "y" waiting on the input must not count as consent. The refusal is a single line that names
// both the missing option and the port concerned.
TEST_P(CliDestructiveJobs, RefuseWithoutYesAndSendNothing) {
  StartLogger();
  const CliRun run = Run({GetParam()}, "y\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("--yes"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("COM9"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  // The logger is running and reachable, so an empty list shows that the command held back, not
  // that it failed to connect.
  EXPECT_TRUE(logger_->ReceivedLines().empty());
}

INSTANTIATE_TEST_SUITE_P(Jobs, CliDestructiveJobs, ::testing::Values("set-default", "delete-memory"),
                         [](const auto& info) {
                           // GoogleTest takes only letters, digits and underscores in a
                           // parameter's name, so "set-default" becomes "setdefault".
                           std::string name = info.param;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

// No logger is started, so Run adds no valid --port that could follow the bad one. Unreadable
// files end with the same status as bad options.
TEST_F(CliDeviceCommands, BadUsageAndUnreadableFiles) {
  EXPECT_EQ(Run({"retrieve", "--port", "USB0"}).status, 2);
  EXPECT_EQ(Run({"retrieve", "--baud", "fast"}).status, 2);
  EXPECT_EQ(Run({"delete-memory", "-i", Path("missing.txt").string()}).status, 2);
  EXPECT_EQ(Run({"send", Path("missing.txt").string()}).status, 2);
  EXPECT_EQ(Run({"send"}).status, 2);
}

}  // namespace
}  // namespace strandix
