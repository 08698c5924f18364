// strandix-cli ports: one line per COM port that opens.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/cli/Cli.h"
#include "device/serial_pty.h"
#include "logger-sim/LoggerSim.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;

TEST(CliPortsTest, ListsEveryPortThatOpensWithItsDevice) {
  const fs::path directory =
      fs::temp_directory_path() / ("strandix-cli-ports-" + std::to_string(::getpid()));
  fs::remove_all(directory);
  fs::create_directories(directory);
  LoggerSimulator free;
  LoggerSimulator held;
  free.Start();
  held.Start();
  fs::create_symlink(free.SlavePath(), directory / "COM140");
  fs::create_symlink(held.SlavePath(), directory / "COM141");
  fs::create_symlink("/dev/strandix-no-such-port", directory / "COM142");
  std::ofstream(directory / "COM143") << "rfc2217://127.0.0.1:1\n";  // listed, never connected
  const int holder = ::open(held.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  ::setenv("STRANDIX_PORTS_DIR", directory.c_str(), 1);

  const char* argv[] = {"strandix-cli", "ports"};
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunCli(2, argv, in, out, err), kExitSuccess);
  ::unsetenv("STRANDIX_PORTS_DIR");
  ::close(holder);
  fs::remove_all(directory);

  // Other lines may name this machine's own serial devices; the emulator's port is listed, the
  // held and the missing ones are not.
  const std::string listing = out.str();
  EXPECT_NE(listing.find("COM140\t" + free.SlavePath() + "\n"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("COM141"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("COM142"), std::string::npos) << listing;
  EXPECT_NE(listing.find("COM143\trfc2217://127.0.0.1:1\n"), std::string::npos) << listing;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.rfind("COM", 0), 0u) << line;
    EXPECT_NE(line.find('\t'), std::string::npos) << line;
  }
  EXPECT_EQ(err.str(), "");
}

// Runs strandix-cli as a program of its own with the given ports directory; its exit status.
int RunCliProgram(const std::vector<std::string>& args, const fs::path& portsDirectory) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argvText{STRANDIX_CLI_PATH};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string portsVariable = "STRANDIX_PORTS_DIR=" + portsDirectory.string();
  std::vector<char*> env{portsVariable.data()};
  for (char** e = environ; *e; ++e) {
    if (std::string_view(*e).rfind("STRANDIX_PORTS_DIR=", 0) != 0) env.push_back(*e);
  }
  env.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, STRANDIX_CLI_PATH, &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CliProbeLeavesPortsAlone : public ::testing::TestWithParam<const char*> {};

TEST_P(CliProbeLeavesPortsAlone, AnotherProgramsTerminalKeepsItsSettings) {
  // A terminal program holds the port at 57600 in canonical mode.
  testing::PseudoTerminal pty;
  const int terminal = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  termios settings{};
  ASSERT_EQ(::tcgetattr(terminal, &settings), 0);
  settings.c_lflag |= ICANON | ECHO;
  ASSERT_EQ(::cfsetispeed(&settings, B57600), 0);
  ASSERT_EQ(::cfsetospeed(&settings, B57600), 0);
  ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &settings), 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(terminal, &before), 0);

  const fs::path directory = fs::temp_directory_path() /
                             ("strandix-cli-probe-" + std::to_string(::getpid()) + GetParam());
  fs::remove_all(directory);
  fs::create_directories(directory);
  fs::create_symlink(pty.SlavePath(), directory / "COM150");
  EXPECT_EQ(RunCliProgram({GetParam()}, directory), 0);
  fs::remove_all(directory);

  termios after{};
  ASSERT_EQ(::tcgetattr(terminal, &after), 0);
  ::close(terminal);
  EXPECT_EQ(::cfgetispeed(&after), static_cast<speed_t>(B57600));
  EXPECT_EQ(::cfgetospeed(&after), static_cast<speed_t>(B57600));
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_TRUE(after.c_lflag & ICANON);
}

INSTANTIATE_TEST_SUITE_P(Commands, CliProbeLeavesPortsAlone, ::testing::Values("new", "ports"));

}  // namespace
}  // namespace strandix
