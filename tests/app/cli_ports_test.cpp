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
#include "app/cli_test_support.h"
#include "device/serial_pty.h"
#include "logger-sim/LoggerSim.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sets up one entry of each kind in a ports directory: a free device, a locked one, a dangling
// link and a file naming a network server. The listing must hold the first and the last and leave
// out the two that cannot be opened.
TEST(CliPortsTest, ListsEveryPortThatOpensWithItsDevice) {
  const cli_testing::TestFolder folder("strandix-cli-ports-");
  const fs::path& directory = folder.Path();
  LoggerSimulator free;
  LoggerSimulator held;
  free.Start();
  held.Start();
  fs::create_symlink(free.SlavePath(), directory / "COM140");
  fs::create_symlink(held.SlavePath(), directory / "COM141");
  fs::create_symlink("/dev/strandix-no-such-port", directory / "COM142");
  std::ofstream(directory / "COM143") << "rfc2217://127.0.0.1:1\n";  // listed, never connected
  // A second descriptor with an exclusive flock plays another program using the port. The lock
  // lasts as long as this descriptor is open, so it is closed only after the listing was made.
  // LOCK_NB makes a lock that cannot be had fail at once instead of hanging the test.
  const int holder = ::open(held.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  ::setenv("STRANDIX_PORTS_DIR", directory.c_str(), 1);

  const cli_testing::CliRun run = cli_testing::RunCliInProcess({"ports"});
  EXPECT_EQ(run.status, kExitSuccess);
  ::unsetenv("STRANDIX_PORTS_DIR");
  ::close(holder);

  // Other lines may name this machine's own serial devices; the emulator's port is listed, the
  // held and the missing ones are not.
  const std::string& listing = run.out;
  EXPECT_NE(listing.find("COM140\t" + free.SlavePath() + "\n"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("COM141"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("COM142"), std::string::npos) << listing;
  EXPECT_NE(listing.find("COM143\trfc2217://127.0.0.1:1\n"), std::string::npos) << listing;
  // Whatever else the machine contributes, every line must begin with a COM name and have a tab
  // after it, so that scripts can split it.
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.rfind("COM", 0), 0u) << line;
    EXPECT_NE(line.find('\t'), std::string::npos) << line;
  }
  EXPECT_EQ(run.err, "");
}

// The parameter is the command to run, and the same untouched settings are expected after each
// one.
class CliProbeLeavesPortsAlone : public ::testing::TestWithParam<const char*> {};

TEST_P(CliProbeLeavesPortsAlone, AnotherProgramsTerminalKeepsItsSettings) {
  // A terminal program holds the port at 57600 in canonical mode.
  testing::PseudoTerminal pty;
  // This descriptor stays open until the final reading, because a terminal's settings may be reset
  // once its last user closes it.
  const int terminal = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  termios settings{};
  ASSERT_EQ(::tcgetattr(terminal, &settings), 0);
  settings.c_lflag |= ICANON | ECHO;
  ASSERT_EQ(::cfsetispeed(&settings, B57600), 0);
  ASSERT_EQ(::cfsetospeed(&settings, B57600), 0);
  ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &settings), 0);
  // The settings are read back instead of reusing the requested ones, since tcsetattr reports
  // success even when only part of a request was applied.
  termios before{};
  ASSERT_EQ(::tcgetattr(terminal, &before), 0);

  {
    const cli_testing::TestFolder directory("strandix-cli-probe-");
    fs::create_symlink(pty.SlavePath(), directory.Path() / "COM150");
    // The command runs as a separate process, so its opening and closing of the port are those of
    // a real foreign program. A run that hangs shows up in finished, one that fails in status.
    const cli_testing::ProcessRun run = cli_testing::RunCliProcess({GetParam()}, {}, directory.Path(), 60s);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.err;
  }

  termios after{};
  ASSERT_EQ(::tcgetattr(terminal, &after), 0);
  ::close(terminal);
  EXPECT_EQ(::cfgetispeed(&after), static_cast<speed_t>(B57600));
  EXPECT_EQ(::cfgetospeed(&after), static_cast<speed_t>(B57600));
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  // Equality with the earlier flags would also hold if canonical mode had never been set. This
  // shows that it was set and survived.
  EXPECT_TRUE(after.c_lflag & ICANON);
}

INSTANTIATE_TEST_SUITE_P(Commands, CliProbeLeavesPortsAlone, ::testing::Values("new", "ports"));

}  // namespace
}  // namespace strandix
