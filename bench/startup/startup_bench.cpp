// How long the desktop application takes from its start until its main window is mapped, beside
// two references, a bare Qt main window and one that shows a line of text, each started afresh
// under a virtual X server of the size of a small laptop screen (1024 x 600). Only the time until
// the map counts; the program is then ended. A second measure of the application is the time
// until its window, with the first page, has been painted for the first time (the program says so
// on the file descriptor named by STRANDIX_PAINTED_FD). Without an X server to start (no Xvfb),
// the benchmarks skip themselves.
//
// Each is timed twice: without a session bus, as on a build machine, and with a session bus of
// its own, as on a desktop. Without one, Qt's first look for the bus (for a global menu bar and
// for accessibility) tries to launch a bus and fails, which costs some milliseconds that a
// desktop never pays; the reference windows pay them only after they are mapped.

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kServerTimeout = std::chrono::seconds(10);
constexpr auto kWindowTimeout = std::chrono::seconds(30);

// Starts a program with the given arguments and extra environment entries: "NAME=value" takes
// the place of an inherited entry of that name, a bare "NAME" removes it. Returns its process
// id, or -1.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnv,
            posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<char*> envp;
  for (const std::string& e : extraEnv) {
    if (e.find('=') != std::string::npos) envp.push_back(const_cast<char*>(e.c_str()));
  }
  for (char** e = environ; *e; ++e) {
    const bool replaced = std::any_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& x) {
      return nameOf(*e) == nameOf(x);
    });
    if (!replaced) envp.push_back(*e);
  }
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

void EndProcess(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// Waits until `fd` is readable or the deadline passes.
bool WaitReadable(int fd, Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return false;
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(left.count())) > 0;
}

// A server started quietly that writes one line on a pipe once it accepts clients (its display
// number, its address). `command` makes its arguments from the number of the pipe's descriptor.
struct ReadyServer {
  pid_t pid = -1;
  std::string line;  // empty when the server did not say it was ready in time
};
ReadyServer StartServer(const std::function<std::vector<std::string>(int readyFd)>& command) {
  ReadyServer server;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return server;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  server.pid = Spawn(command(pipeFds[1]), {}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  const auto deadline = Clock::now() + kServerTimeout;
  char c = 0;
  while (server.pid > 0 && WaitReadable(pipeFds[0], deadline) && ::read(pipeFds[0], &c, 1) == 1 &&
         c != '\n') {
    server.line += c;
  }
  ::close(pipeFds[0]);
  return server;
}

// A virtual X server of its own, on the first free display, with a client that watches which
// top-level windows get mapped.
class VirtualScreen {
 public:
  VirtualScreen() {
    const ReadyServer server = StartServer([](int readyFd) {
      return std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(readyFd), "-screen",
                                      "0", "1024x600x24", "-nolisten", "tcp"};
    });
    server_ = server.pid;
    if (server.line.empty()) return;
    name_ = ":" + server.line;  // the line is the display number
    display_ = XOpenDisplay(name_.c_str());
    if (display_) {
      XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
      XSync(display_, True);
    }
  }
  ~VirtualScreen() {
    if (display_) XCloseDisplay(display_);
    EndProcess(server_);
  }
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  bool Ready() const { return display_ != nullptr; }
  const std::string& Name() const { return name_; }

  // Waits for the next top-level window to be mapped; false when none is by the deadline.
  bool WaitForMappedWindow(Clock::time_point deadline) {
    while (true) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MapNotify && !event.xmap.override_redirect) return true;
      }
      if (!WaitReadable(ConnectionNumber(display_), deadline)) return false;
    }
  }

  // Forgets the events of a program that has been ended.
  void Drain() {
    XSync(display_, True);
  }

 private:
  pid_t server_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

// A session bus of its own, as a desktop has; not there when no dbus-daemon can be started.
class SessionBus {
 public:
  explicit SessionBus(const std::filesystem::path& folder) {
    const ReadyServer server = StartServer([&folder](int readyFd) {
      return std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                                      "--address=unix:path=" + (folder / "bus").string(),
                                      "--print-address=" + std::to_string(readyFd)};
    });
    daemon_ = server.pid;
    address_ = server.line;
  }
  ~SessionBus() { EndProcess(daemon_); }
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  bool Ready() const { return !address_.empty(); }
  const std::string& Address() const { return address_; }

 private:
  pid_t daemon_ = -1;
  std::string address_;
};

// Whether the programs of a benchmark have a session bus (its argument).
enum class Bus { Absent = 0, Started = 1 };

// What ends the timing of one start.
enum class Until { Mapped, Painted };

// Waits until the program writes its line on the pipe, or the deadline passes.
bool WaitForPaintedLine(int fd, Clock::time_point deadline) {
  std::string line;
  char c = 0;
  while (WaitReadable(fd, deadline) && ::read(fd, &c, 1) == 1) {
    if (c == '\n') return line == "painted";
    line += c;
  }
  return false;
}

// Starts the program once per iteration and times it until its window is mapped or painted.
void TimeStart(benchmark::State& state, const std::vector<std::string>& command, Until until) {
  const auto bus = static_cast<Bus>(state.range(0));
  VirtualScreen screen;
  if (!screen.Ready()) {
    state.SkipWithError("no virtual X server (Xvfb) could be started");
    return;
  }
  // A fresh settings store (no remembered geometry or recent files) and a private temporary
  // folder for what the program leaves behind when it is ended.
  char pattern[] = "/tmp/strandix-startup-XXXXXX";
  if (!::mkdtemp(pattern)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder = pattern;
  std::vector<std::string> env = {
      "DISPLAY=" + screen.Name(), "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + (folder / "config").string(),
      "XDG_RUNTIME_DIR=" + (folder / "runtime").string(), "TMPDIR=" + folder.string(),
      "ASAN_OPTIONS=detect_leaks=0"};
  std::filesystem::create_directory(folder / "runtime");
  std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
  std::optional<SessionBus> sessionBus;
  if (bus == Bus::Started) {
    sessionBus.emplace(folder);
    if (!sessionBus->Ready()) {
      state.SkipWithError("no session bus (dbus-daemon) could be started");
      return;
    }
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + sessionBus->Address());
  } else {
    env.push_back("DBUS_SESSION_BUS_ADDRESS");
  }
  // The programs' own messages would mix with the results: each start sends them to /dev/null.
  for (auto _ : state) {
    // The program's end of the pipe is the descriptor it reports the first paint on.
    int painted[2] = {-1, -1};
    std::vector<std::string> programEnv = env;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (until == Until::Painted) {
      if (::pipe(painted) != 0) {
        state.SkipWithError("no pipe");
        break;
      }
      ::fcntl(painted[0], F_SETFD, FD_CLOEXEC);
      programEnv.push_back("STRANDIX_PAINTED_FD=" + std::to_string(painted[1]));
    }
    const auto start = Clock::now();
    const pid_t program = Spawn(command, programEnv, &actions);
    if (painted[1] >= 0) ::close(painted[1]);
    posix_spawn_file_actions_destroy(&actions);
    if (program < 0) {
      if (painted[0] >= 0) ::close(painted[0]);
      state.SkipWithError("the program could not be started");
      break;
    }
    const bool seen = until == Until::Mapped
                          ? screen.WaitForMappedWindow(start + kWindowTimeout)
                          : WaitForPaintedLine(painted[0], start + kWindowTimeout);
    const auto end = Clock::now();
    EndProcess(program);
    if (painted[0] >= 0) ::close(painted[0]);
    screen.Drain();
    if (!seen) {
      state.SkipWithError(until == Until::Mapped ? "the window was not mapped in time"
                                                 : "the window was not painted in time");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// What is started and until when it is timed. Every start runs without a session bus
// (session_bus:0) and with one of its own (session_bus:1).
struct TimedStart {
  const char* name;
  std::vector<std::string> command;
  Until until;
};

const bool kRegistered = [] {
  const TimedStart starts[] = {
      {"BM_BareQtWindowMapped", {BARE_WINDOW_PATH}, Until::Mapped},
      {"BM_QtWindowWithTextMapped", {BARE_WINDOW_PATH, "--text"}, Until::Mapped},
      {"BM_StrandixSetupMapped", {STRANDIX_SETUP_PATH}, Until::Mapped},
      {"BM_StrandixSetupPainted", {STRANDIX_SETUP_PATH}, Until::Painted},
      {"BM_StrandixSetupDemoMapped", {STRANDIX_SETUP_PATH, "--demo"}, Until::Mapped},
  };
  for (const TimedStart& start : starts) {
    benchmark::RegisterBenchmark(start.name,
                                 [command = start.command, until = start.until](benchmark::State& state) {
                                   TimeStart(state, command, until);
                                 })
        ->ArgName("session_bus")
        ->Arg(0)
        ->Arg(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
  }
  return true;
}();

}  // namespace
