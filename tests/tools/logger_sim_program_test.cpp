// The strandix-logger-sim program: first line of output, --link, knobs from the command line,
// clean end on SIGTERM.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "device/SerialPort.h"
#include "sim_test_support.h"

namespace strandix {
namespace {

using namespace std::chrono_literals;

// Runs the simulator as a child process with its standard output on a pipe. The test reads the
// device path from the first line, then ends the child through Terminate or lets it end by itself
// and calls WaitForExit. A pid_ of -1 means there is no child left to signal or wait for.
class SimulatorProcess {
 public:
  // The arguments are taken by value because execv wants writable char pointers, which must stay
  // valid until the program is replaced.
  explicit SimulatorProcess(std::vector<std::string> arguments) {
    int output[2];
    if (::pipe(output) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    // In the child the pipe's write end becomes standard output. If execv fails, _exit ends the
    // copy with 127 without running the test program's exit handlers.
    if (pid_ == 0) {
      ::dup2(output[1], STDOUT_FILENO);
      ::close(output[0]);
      ::close(output[1]);
      std::vector<char*> argv{const_cast<char*>(STRANDIX_SIM_PATH)};
      for (auto& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      ::execv(STRANDIX_SIM_PATH, argv.data());
      ::_exit(127);
    }
    ::close(output[1]);
    // With the parent's write end closed, a child that ends early gives FirstLine an end of file
    // instead of an endless wait.
    output_ = output[0];
  }
  ~SimulatorProcess() {
    // Covers a test that stopped at a failed assertion. The check matters: kill with -1 would
    // signal every process the user may signal.
    if (pid_ > 0) Terminate();
    ::close(output_);
  }

  // Reads byte by byte so that nothing after the line end is consumed. End of file or an error
  // also ends the line, possibly empty; there is no time limit.
  std::string FirstLine() const {
    std::string line;
    char c;
    while (::read(output_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  // Returns the raw wait status, to be read with WIFEXITED and WEXITSTATUS, not the exit code
  // itself.
  int Terminate() {
    ::kill(pid_, SIGTERM);
    return WaitForExit();
  }

  int WaitForExit() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Once waited for, the process id may be reused, so the destructor must not signal it.
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

// Inside strandix, testing:: means strandix::testing; GoogleTest's own namespace needs the leading
// ::.
std::string Exchange(CSerialPort& port, const std::string& command, const std::string& expected) {
  return testing::Exchange(port, command, expected, 10s);
}

TEST(LoggerSimProgramTest, PrintsItsDeviceLinksItAndAnswers) {
  // The process id keeps test programs running at the same time from sharing a link.
  const std::string link =
      (std::filesystem::temp_directory_path() / ("strandix-sim-" + std::to_string(::getpid())))
          .string();
  SimulatorProcess simulator({"--link", link, "--password", "pw", "--model", "01", "--interval",
                              "0"});
  // Also the starting signal: once the line is out, the device can be opened and the link is in
  // place.
  const std::string device = simulator.FirstLine();
  ASSERT_EQ(device.rfind("/dev/pts/", 0), 0u) << device;
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), device);

  CSerialPort port;
  OpenEightNoneOne(port, link, 9600);
  port.SetTimeouts(kJobTimeouts);
  EXPECT_NE(Exchange(port, "Service\r", "Password Required").find("Password Required"),
            std::string::npos);
  EXPECT_EQ(Exchange(port, "SecPassConfirm pw\r", "OK\r\n"), "OK\r\n");
  EXPECT_NE(Exchange(port, "?\r", "\r\nOK\r\n").find("SN SX0101"), std::string::npos);
  port.Close();

  const int status = simulator.Terminate();
  // A process killed by SIGTERM's default action would not count as exited, so this shows that the
  // program handled the signal and returned 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // symlink_status looks at the link itself. Following it would report a dangling link as missing
  // and hide one left behind.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// "Service mode started\r\n" is 22 bytes: with --drop-after 30 the logger goes quiet 8 bytes into
// its next reply and stays quiet.
TEST(LoggerSimProgramTest, DropAfterCutsTheLineMidReply) {
  SimulatorProcess simulator({"--drop-after", "30", "--interval", "0"});
  const std::string device = simulator.FirstLine();
  CSerialPort port;
  OpenEightNoneOne(port, device, 9600);
  port.SetTimeouts(kJobTimeouts);
  EXPECT_EQ(Exchange(port, "Service\r", "started\r\n"), "Service mode started\r\n");
  // An empty expected text collects for the full 300 ms, so a ninth byte would be counted too.
  EXPECT_EQ(testing::Exchange(port, "?\r", "", 300ms).size(), 8u);
  EXPECT_EQ(testing::Exchange(port, "Exit\rService\r", "", 300ms), "");
  port.Close();
}

TEST(LoggerSimProgramTest, SplitSeedStillAnswersInFull) {
  SimulatorProcess simulator({"--split-seed", "5", "--interval", "0"});
  CSerialPort port;
  OpenEightNoneOne(port, simulator.FirstLine(), 9600);
  port.SetTimeouts(kJobTimeouts);
  EXPECT_EQ(Exchange(port, "Service\r", "started\r\n"), "Service mode started\r\n");
  EXPECT_NE(Exchange(port, "?\r", "\r\nOK\r\n").find("\r\nOK\r\n"), std::string::npos);
  port.Close();
}

TEST(LoggerSimProgramTest, PrintsItsVersion) {
  // With --version the program ends by itself, so the test waits for it without sending a signal.
  SimulatorProcess simulator({"--version"});
  EXPECT_EQ(simulator.FirstLine(), "strandix-logger-sim " STRANDIX_VERSION);
  const int status = simulator.WaitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace strandix
