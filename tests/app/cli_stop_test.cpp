// strandix-cli and its stop signals, as a program of its own on a pseudo-terminal: SIGINT, SIGTERM
// or SIGHUP during a send stops the job through the same stop as the desktop's Stop ("Exit" to
// the logger, the terminal's exclusive mode cleared, the port unlocked, "Stopped", the transcript
// with the status "stopped") and the program ends with the signal. A terminal that a killed
// program left in exclusive mode is named as such, by the jobs and by the doctor.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/cli_test_support.h"
#include "device/Jobs.h"
#include "device/serial_pty.h"

namespace strandix {
namespace {

using namespace std::chrono_literals;
using cli_testing::TestFolder;
namespace fs = std::filesystem;

// A logger played on the master side of a pseudo-terminal: "Service mode started" to "Service",
// "OK" after a short pause to every other line but "" and "Exit". Being no emulator, it never
// lifts an exclusive mode that a client left behind.
class PlayedLogger {
 public:
  explicit PlayedLogger(const testing::PseudoTerminal& pty) : pty_(pty), thread_([this] { Run(); }) {}
  ~PlayedLogger() {
    stop_ = true;
    thread_.join();
  }
  PlayedLogger(const PlayedLogger&) = delete;
  PlayedLogger& operator=(const PlayedLogger&) = delete;

  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool WaitForLines(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return lines_.size() >= count; });
  }

 private:
  void Run() {
    std::string partial;
    while (!stop_) {
      pollfd request{pty_.Master(), POLLIN, 0};
      if (::poll(&request, 1, 20) <= 0) continue;
      char bytes[256];
      const ssize_t got = (request.revents & POLLIN) ? ::read(pty_.Master(), bytes, sizeof bytes) : -1;
      if (got <= 0) {
        std::this_thread::sleep_for(10ms);  // no client has the terminal open
        continue;
      }
      for (ssize_t i = 0; i < got; ++i) {
        if (bytes[i] == '\r') {
          Answer(partial);
          partial.clear();
        } else if (bytes[i] != '\n') {
          partial += bytes[i];
        }
      }
    }
  }

  void Answer(const std::string& line) {
    {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    }
    changed_.notify_all();
    if (line.empty() || line == "Exit") return;
    std::this_thread::sleep_for(10ms);
    const std::string reply = line == "Service" ? "Service mode started\r\n" : "OK\r\n";
    [[maybe_unused]] const ssize_t written = ::write(pty_.Master(), reply.data(), reply.size());
  }

  const testing::PseudoTerminal& pty_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Whether the terminal is in exclusive mode (looked at as root, whom the mode does not turn away).
bool Exclusive(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  int exclusive = 0;
  ::ioctl(fd, TIOCGEXCL, &exclusive);
  ::close(fd);
  return exclusive != 0;
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Child {
  pid_t pid = -1;
  int err = -1;  // the child's standard error
};

// Starts strandix-cli with args; as the user nobody when asNobody is set (the exclusive mode of a
// terminal turns away ordinary users only). Nothing (pid -1) when it could not be started.
Child StartCli(const std::vector<std::string>& args, bool asNobody = false) {
  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) return {};
  std::vector<std::string> argvText{STRANDIX_CLI_PATH};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // LeakSanitizer cannot look at a process that changed its user; the child's own leaks are
  // checked by the other tests.
  std::string noLeakCheck = "ASAN_OPTIONS=detect_leaks=0";
  std::vector<char*> env{noLeakCheck.data()};
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls until exec.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(120);
    ::execve(STRANDIX_CLI_PATH, argv.data(), env.data());
    ::_exit(121);
  }
  ::close(errPipe[1]);
  if (pid < 0) {
    ::close(errPipe[0]);
    return {};
  }
  return {pid, errPipe[0]};
}

struct Ended {
  int status = 0;  // as waitpid gives it
  std::string err;
};

Ended WaitFor(const Child& child) {
  Ended ended;
  for (char chunk[512];;) {
    const ssize_t got = ::read(child.err, chunk, sizeof chunk);
    if (got <= 0) break;
    ended.err.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(child.err);
  ::waitpid(child.pid, &ended.status, 0);
  return ended;
}

// The child could not become nobody or could not run the program as nobody.
bool CouldNotRunAsNobody(const Ended& ended) {
  return WIFEXITED(ended.status) && (WEXITSTATUS(ended.status) == 120 || WEXITSTATUS(ended.status) == 121);
}

struct SignalCase {
  const char* name;
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class CliStopSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(CliStopSignal, StopsTheSendLeavesServiceModeAndFreesTheTerminal) {
  TestFolder folder("strandix-cli-stop-");
  testing::PseudoTerminal pty;
  PlayedLogger logger(pty);
  const fs::path setup = folder.Path() / "site.txt";
  const fs::path transcript = folder.Path() / "send.log";
  ASSERT_EQ(cli_testing::RunCliInProcess({"new", "-o", setup.string()}).status, 0);

  const Child child = StartCli({"send", setup.string(), "--port", "COM9", "--device", pty.SlavePath(),
                                "--transcript", transcript.string()});
  ASSERT_GT(child.pid, 0);
  ASSERT_TRUE(logger.WaitForLines(12, 20s));  // well into the settings
  EXPECT_TRUE(Exclusive(pty.SlavePath()));
  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(child.pid, GetParam().signal), 0);
  const Ended ended = WaitFor(child);
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 3s);

  // Ended by the signal, as a shell expects (it shows 128 + the signal's number).
  EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == GetParam().signal) << ended.status;
  EXPECT_TRUE(ended.err.rfind("Stopped\n", 0) == 0 || ended.err.find("\nStopped\n") != std::string::npos)
      << ended.err;
  EXPECT_NE(ended.err.find(std::string("strandix-cli: ") + kStoppedSendNotice + "\n"), std::string::npos)
      << ended.err;
  EXPECT_NE(FileText(transcript).find("End, status stopped: Stopped\n"), std::string::npos) << FileText(transcript);
  EXPECT_EQ(logger.Lines().back(), "Exit");
  EXPECT_FALSE(Exclusive(pty.SlavePath()));
  EXPECT_TRUE(testing::DeviceIsFree(pty.SlavePath()));
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStopSignal,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT}, SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a program killed with SIGKILL leaves behind: nothing of it runs, the terminal stays in
// exclusive mode. That an ordinary user is turned away is then named for what it is, unlike a
// terminal that a program that is alive holds.
TEST(CliStaleExclusiveMode, IsNamedForWhatItIsByTheJobAndTheDoctor) {
  testing::PseudoTerminal pty;
  ASSERT_EQ(::chmod(pty.SlavePath().c_str(), 0666), 0);
  {
    const int left = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(left, 0);
    ASSERT_EQ(::ioctl(left, TIOCEXCL), 0);
    ::close(left);  // the mode stays while the terminal's other side is open
  }
  ASSERT_TRUE(Exclusive(pty.SlavePath()));

  const Ended job = WaitFor(StartCli({"retrieve", "--port", "COM9", "--device", pty.SlavePath()}, true));
  if (CouldNotRunAsNobody(job)) GTEST_SKIP() << "cannot run a program as the user nobody here";
  EXPECT_TRUE(WIFEXITED(job.status) && WEXITSTATUS(job.status) == JobPortInUse) << job.status << job.err;
  EXPECT_NE(job.err.find("COM port left in exclusive use\nstrandix-cli: " + pty.SlavePath() +
                         ": the device was left in exclusive use by a program that was killed; unplug and "
                         "replug the adapter\n"),
            std::string::npos)
      << job.err;
  EXPECT_EQ(job.err.find("used by another application"), std::string::npos) << job.err;

  const cli_testing::CliRun doctor = cli_testing::RunCliInProcess({"doctor", "--port", "COM9", "--device", pty.SlavePath()});
  EXPECT_EQ(doctor.status, 1);
  EXPECT_NE(doctor.out.find("FAIL " + pty.SlavePath() +
                            ": the device was left in exclusive use by a program that was killed; unplug and "
                            "replug the adapter\n"),
            std::string::npos)
      << doctor.out;

  // A program that is alive holds the terminal (its lock and the mode): that is a port in use.
  const int holder = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  const Ended held = WaitFor(StartCli({"retrieve", "--port", "COM9", "--device", pty.SlavePath()}, true));
  EXPECT_TRUE(WIFEXITED(held.status) && WEXITSTATUS(held.status) == JobPortInUse) << held.err;
  EXPECT_NE(held.err.find("COM port used by another application\n"), std::string::npos) << held.err;
  ::close(holder);
}

}  // namespace
}  // namespace strandix
