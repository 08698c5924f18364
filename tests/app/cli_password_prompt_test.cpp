// The unechoed "Security Password: " prompt of strandix-cli on a real terminal: whatever ends the
// program while it waits, the terminal gets its settings back.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "logger-sim/LoggerSim.h"

namespace strandix {
namespace {

using namespace std::chrono_literals;

// Reads from fd until text has arrived or the time is up; returns what arrived.
std::string ReadUntil(int fd, const std::string& text, std::chrono::milliseconds limit) {
  // Everything read so far is kept and searched anew on each turn, so a prompt that arrives split
  // over two reads is still found.
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd request{fd, POLLIN, 0};
    // Waiting in slices of 50 ms lets the loop look at the deadline again. A timeout or an
    // interrupted poll is no failure here, only another turn.
    if (::poll(&request, 1, 50) <= 0) continue;
    char chunk[256];
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    // Zero bytes mean that no write end is open any more, so nothing else can come and waiting out
    // the limit would be pointless.
    if (got <= 0) break;
    seen.append(chunk, static_cast<std::size_t>(got));
  }
  return seen;
}

struct SignalCase {
  const char* name;
  int signal;
};

// GoogleTest finds this by argument-dependent lookup and shows the case by its name instead of
// dumping the bytes of the struct.
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class CliPasswordPrompt : public testing::TestWithParam<SignalCase> {};

TEST_P(CliPasswordPrompt, TerminalGetsItsEchoBackWhenASignalEndsThePrompt) {
  LoggerSimSettings settings;
  settings.password = "alpine";
  settings.liveInterval = 0ms;
  LoggerSimulator logger(settings);
  logger.Start();

  // The user's terminal: a pseudo-terminal whose slave is the program's standard input.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminalPath = ::ptsname(master);
  // The test keeps its own descriptor on the slave, so the settings can be read while the program
  // runs and after it has died. O_NOCTTY stops the slave from becoming the controlling terminal of
  // the test itself.
  const int terminal = ::open(terminalPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(terminal, &before), 0);
  // The later checks prove something only if echo was on to begin with.
  ASSERT_TRUE(before.c_lflag & ECHO);

  int errPipe[2];
  // O_CLOEXEC keeps both pipe ends out of the child. The copies made by dup2 do not inherit the
  // flag, so the child still has its standard input and standard error.
  ASSERT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, terminal, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  const std::string device = logger.SlavePath();
  const char* argv[] = {STRANDIX_CLI_PATH, "delete-memory", "--yes", "--port", "COM9", "--device",
                        device.c_str(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, STRANDIX_CLI_PATH, &actions, nullptr, const_cast<char**>(argv),
                          environ),
            0);
  // Once the parent's write end is closed too, a child that exits early gives ReadUntil an end of
  // file instead of a 20 s wait.
  posix_spawn_file_actions_destroy(&actions);
  ::close(errPipe[1]);

  const std::string prompt = ReadUntil(errPipe[0], "Security Password: ", 20s);
  EXPECT_NE(prompt.find("Security Password: "), std::string::npos) << prompt;
  // The prompt is out before the echo goes off; wait until it has.
  termios during{};
  // At most 200 turns of 10 ms, about 2 s. The signal must come after echo is off, or there would
  // be nothing to restore.
  for (int i = 0; i < 200 && ::tcgetattr(terminal, &during) == 0 && (during.c_lflag & ECHO); ++i) {
    ::usleep(10'000);
  }
  EXPECT_FALSE(during.c_lflag & ECHO);

  ASSERT_EQ(::kill(child, GetParam().signal), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The program has to die of the signal itself, not exit with a status, so that a shell waiting
  // for it sees the true cause. A handler that restores the terminal must therefore let the signal
  // take effect afterwards.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().signal) << status;

  termios after{};
  ASSERT_EQ(::tcgetattr(terminal, &after), 0);
  EXPECT_TRUE(after.c_lflag & ECHO);
  // Comparing the whole word also catches other local flags, such as ICANON, that were changed for
  // the prompt and not put back.
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  ::close(errPipe[0]);
  ::close(terminal);
  ::close(master);
}

// The generator's names become the endings of the test names, so they have to be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Signals, CliPasswordPrompt,
                         testing::Values(SignalCase{"SIGINT", SIGINT}, SignalCase{"SIGTERM", SIGTERM},
                                         SignalCase{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace strandix
