// strandix-cli doctor on pseudo-terminals: nothing written without --talk, the handshake with it.

#include <gtest/gtest.h>

#include <sstream>

#include "app/cli_test_support.h"
#include "device/serial_pty.h"
#include "logger-sim/LoggerSim.h"

namespace strandix {
namespace {

using namespace std::chrono_literals;
using cli_testing::CliRun;

// The fixed arguments go in front, so each test supplies the device behind COM9 with its own
// --device.
CliRun RunDoctor(std::vector<std::string> args) {
  args.insert(args.begin(), {"doctor", "--port", "COM9"});
  return cli_testing::RunCliInProcess(std::move(args));
}

TEST(CliDoctorTest, WithoutTalkWritesNothingToThePort) {
  testing::PseudoTerminal pty;
  const CliRun run = RunDoctor({"--device", pty.SlavePath()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("OK   COM9 is " + pty.SlavePath() + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("OK   " + pty.SlavePath() + " is a terminal device\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
  // The command has finished by now, so any byte it wrote to the port would be waiting at this end
  // of the pseudo-terminal.
  EXPECT_EQ(pty.Receive(100), "");
}

TEST(CliDoctorTest, TalkFindsTheLoggerAndItsRate) {
  LoggerSimSettings settings;
  settings.liveInterval = 0ms;
  // The password is never given to doctor: it must recognise the logger and report the protection
  // without logging in.
  settings.password = "secret";
  LoggerSimulator logger(settings);
  logger.Start();
  const CliRun run = RunDoctor({"--device", logger.SlavePath(), "--talk"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("OK   a logger answers at 115200 baud (protected by a security password)\n"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(logger.InServiceMode());  // left again with "Exit"
}

TEST(CliDoctorTest, AMissingDeviceFailsWithStatusOneAndNoHandshake) {
  const CliRun run = RunDoctor({"--device", "/dev/strandix-no-such-tty", "--talk"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("FAIL /dev/strandix-no-such-tty does not exist"), std::string::npos) << run.out;
  // With a failed check the handshake is skipped even though --talk asks for it. The skip is a
  // warning, so the missing device remains the reported failure.
  EXPECT_NE(run.out.find("WARN no handshake while a check above fails\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace strandix
