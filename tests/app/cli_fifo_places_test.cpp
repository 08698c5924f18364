// strandix-cli with a FIFO where it expects a file: "sensor.ini" in the working directory or a
// COM entry of the ports directory. Each command must finish, none may wait for a writer.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace strandix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct ProcessRun {
  bool finished = false;
  int status = -1;
  std::string err;
};

// Runs strandix-cli in folder with the given ports directory; kills it when it has not finished
// within the time.
ProcessRun RunCliProcess(const std::vector<std::string>& args, const fs::path& folder,
                         const fs::path& portsDirectory, std::chrono::milliseconds limit) {
  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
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
  ::close(errPipe[1]);
  ProcessRun run;
  if (spawned != 0) {
    ::close(errPipe[0]);
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (true) {
    pollfd request{errPipe[0], POLLIN, 0};
    if (::poll(&request, 1, 20) > 0) {
      char chunk[512];
      const ssize_t got = ::read(errPipe[0], chunk, sizeof chunk);
      if (got > 0) run.err.append(chunk, static_cast<std::size_t>(got));
    }
    if (::waitpid(child, &status, WNOHANG) == child) {
      run.finished = true;
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
  }
  for (char chunk[512];;) {
    const ssize_t got = ::read(errPipe[0], chunk, sizeof chunk);
    if (got <= 0) break;
    run.err.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(errPipe[0]);
  return run;
}

struct FifoCase {
  const char* name;
  const char* fifo;  // made in the working folder ("sensor.ini") or the ports folder ("COM7")
  std::vector<std::string> args;
  int status;
  const char* errPart;  // "" : nothing on standard error
};

void PrintTo(const FifoCase& c, std::ostream* out) { *out << c.name; }

class CliWithAFifo : public testing::TestWithParam<FifoCase> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("strandix-fifo-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "work");
    fs::create_directories(dir_ / "ports");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(CliWithAFifo, FinishesWithoutWaitingForAWriter) {
  const FifoCase& c = GetParam();
  const bool portEntry = std::string_view(c.fifo).rfind("COM", 0) == 0;
  const fs::path fifo = dir_ / (portEntry ? "ports" : "work") / c.fifo;
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const ProcessRun run = RunCliProcess(c.args, dir_ / "work", dir_ / "ports", 10s);
  ASSERT_TRUE(run.finished) << "still waiting after 10 s; standard error: " << run.err;
  EXPECT_EQ(run.status, c.status) << run.err;
  if (*c.errPart == '\0') {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
  }
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

INSTANTIATE_TEST_SUITE_P(
    Places, CliWithAFifo,
    testing::Values(
        FifoCase{"CatalogueNew", "sensor.ini", {"new"}, 0,
                 "strandix-cli: warning: sensor.ini: not a regular file, not read\n"},
        FifoCase{"CatalogueConvert", "sensor.ini", {"convert", "/dev/null"}, 0,
                 "sensor.ini: not a regular file"},
        FifoCase{"PortEntryNew", "COM7", {"new"}, 0, ""},
        FifoCase{"PortEntryPorts", "COM7", {"ports"}, 0, ""},
        FifoCase{"PortEntryJob", "COM7", {"retrieve", "--port", "COM7"}, 6,
                 "Communication Error. Check PC baud rate setting, please."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace strandix
