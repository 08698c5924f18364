#pragma once
// What the strandix-cli tests share: running the command line in this process or as a program of
// its own, and a folder of the running test's own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/Cli.h"

namespace strandix::cli_testing {

namespace fs = std::filesystem;

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs strandix-cli in this process with args after the program name and input as its standard
// input.
inline CliRun RunCliInProcess(std::vector<std::string> args, const std::string& input = {}) {
  args.insert(args.begin(), "strandix-cli");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  CliRun run;
  run.status = RunCli(static_cast<int>(argv.size()), argv.data(), in, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// A fresh, empty folder named after prefix, the process and the running test (a parameterised
// test's "/" becomes "-"); removed with everything in it when it goes.
class TestFolder {
 public:
  explicit TestFolder(std::string_view prefix) {
    std::string name = std::string(prefix) + std::to_string(::getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    path_ = fs::temp_directory_path() / name;
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TestFolder() { fs::remove_all(path_); }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

struct ProcessRun {
  bool finished = false;
  int status = -1;
  std::string err;
};

// Runs the strandix-cli program as a process of its own in folder (empty: this process's folder)
// with the given ports directory, standard output thrown away and standard error collected;
// kills it when it has not finished within the time limit.
inline ProcessRun RunCliProcess(const std::vector<std::string>& args, const fs::path& folder,
                                const fs::path& portsDirectory, std::chrono::milliseconds limit) {
  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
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

}  // namespace strandix::cli_testing
