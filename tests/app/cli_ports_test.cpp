// strandix-cli ports: one line per COM port that opens.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/cli/Cli.h"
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

}  // namespace
}  // namespace strandix
