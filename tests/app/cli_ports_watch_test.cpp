// strandix-cli ports --watch: the ports present, then a line per port that comes or goes, on a
// fixture tree where adapters are plugged in and pulled out.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "device/fixture_system.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FixtureSystem;
using testing::UsbAdapter;

// strandix-cli running as a program of its own with the fixture as its system, read line by line.
class WatchProcess {
 public:
  // Starts the program with both output streams on pipes and with an environment that points it at
  // the fixture. It throws when the pipes cannot be made; a failed start is only recorded in pid_.
  WatchProcess(const std::vector<std::string>& args, const FixtureSystem& system) {
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<std::string> argvText{STRANDIX_CLI_PATH};
    argvText.insert(argvText.end(), args.begin(), args.end());
    // The pointers lead into the strings of argvText, so that vector must be complete before the
    // first one is taken: growing it later could move the strings. The closing null marks the end
    // of the list for posix_spawn.
    std::vector<char*> argv;
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The fixture's two variables go in first and inherited ones of the same name are skipped
    // below. With both present, which one the program sees would be up to its lookup.
    std::vector<std::string> envText{"STRANDIX_SYSTEM_ROOT=" + system.Root(),
                                     "STRANDIX_PORTS_DIR=" + system.Path("/ports")};
    for (char** e = environ; *e; ++e) {
      const std::string_view entry(*e);
      if (entry.rfind("STRANDIX_SYSTEM_ROOT=", 0) != 0 && entry.rfind("STRANDIX_PORTS_DIR=", 0) != 0) {
        envText.emplace_back(entry);
      }
    }
    std::vector<char*> env;
    for (std::string& e : envText) env.push_back(e.data());
    env.push_back(nullptr);
    // posix_spawn returns its error number directly. The parent then closes its write ends,
    // without which reading would never reach an end of file.
    const int spawned = ::posix_spawn(&pid_, STRANDIX_CLI_PATH, &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
    // With -1 the destructor leaves out the kill and the wait.
    if (spawned != 0) pid_ = -1;
  }
  // A failed assertion leaves a test before Stop, so the program may still be running here.
  // SIGKILL cannot be caught or ignored, so the wait that follows comes to an end.
  ~WatchProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }

  // The next line of standard output, or nothing when none came within the time.
  std::optional<std::string> NextLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      // The buffer is looked at before the pipe, because one read can bring several lines. If
      // "a\nb\n" arrives at once, this call returns "a" and the next returns "b" without reading.
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      // Rounded up, because poll takes whole milliseconds: with 0.4 ms left, cutting off would
      // give 0 and end the wait early, while this waits 1 ms.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd request{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&request, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char chunk[512];
      const ssize_t got = ::read(out_, chunk, sizeof chunk);
      // At end of file an unfinished last line stays in the buffer and is not returned as a line.
      if (got <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Sends the signal and waits for the end; the exit status, -1 when it did not exit by itself.
  int Stop(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // The process has been collected and its id may be given to another one, so the destructor
    // must not signal it again.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Reads until end of file, which comes when the program has closed its standard error; after
  // Stop that is already so. What is read is taken from the pipe, so a second call does not return
  // it again.
  std::string Errors() const {
    std::string text;
    char chunk[512];
    for (ssize_t got; (got = ::read(err_, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
    return text;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string buffer_;
};

// The three expected lines are in the form Comparable gives: the raw line for text, five fields
// joined by spaces for JSON.
struct WatchCase {
  const char* name;
  bool json;
  std::string present;  // the line of the adapter plugged in before the start
  std::string added;
  std::string removed;
};
void PrintTo(const WatchCase& c, std::ostream* os) { *os << c.name; }

class CliPortsWatchTest : public ::testing::TestWithParam<WatchCase> {};

// The line as the test compares it: a JSON object is compared by the fields that matter.
std::string Comparable(const std::string& line, bool json) {
  // Text output is compared whole, tabs included. Parsing the JSON makes the order of its keys and
  // any further fields irrelevant.
  if (!json) return line;
  const nlohmann::json entry = nlohmann::json::parse(line);
  return entry["event"].get<std::string>() + " " + entry["port"].get<std::string>() + " " +
         entry["device"].get<std::string>() + " " + entry["byId"].get<std::string>() + " " +
         entry["description"].get<std::string>();
}

TEST_P(CliPortsWatchTest, PrintsThePortsThenEachOneThatComesOrGoes) {
  const WatchCase& c = GetParam();
  FixtureSystem system;
  fs::create_directories(system.Path("/ports"));
  UsbAdapter board;
  board.tty = "ttyACM0";
  board.vendorId = "2341";
  board.productId = "0043";
  board.manufacturer = "Arduino";
  board.product = "Uno";
  board.serial = "75830";
  board.driver = "cdc_acm";
  board.major = 166;
  // Plugged in before the program starts, so this adapter belongs to the opening list and not to
  // the changes.
  system.Plug(board);

  std::vector<std::string> args{"ports", "--watch"};
  if (c.json) args.emplace_back("--json");
  WatchProcess watch(args, system);
  // The list of the ports present comes once the watch has begun.
  const std::optional<std::string> present = watch.NextLine(30s);
  ASSERT_TRUE(present.has_value()) << watch.Errors();
  EXPECT_EQ(Comparable(*present, c.json), c.present);

  // This comes only after the first line was read. Plugged in earlier, the adapter could land in
  // the opening list and no "added" line would follow.
  system.Plug(UsbAdapter{});
  const std::optional<std::string> added = watch.NextLine(2s);
  ASSERT_TRUE(added.has_value()) << "nothing within 2 s of the plug-in";
  EXPECT_EQ(Comparable(*added, c.json), c.added);

  // A second default-built adapter describes the same device as the one plugged in above, so it
  // serves to pull that one out.
  system.Unplug(UsbAdapter{});
  const std::optional<std::string> removed = watch.NextLine(2s);
  ASSERT_TRUE(removed.has_value()) << "nothing within 2 s of the removal";
  EXPECT_EQ(Comparable(*removed, c.json), c.removed);

  // Unlike a program killed by the signal, the watch must catch it and exit by itself with 0; Stop
  // would give -1 otherwise.
  EXPECT_EQ(watch.Stop(SIGINT), 0);
  EXPECT_EQ(watch.Errors(), "");
}

// The first two texts belong to the default UsbAdapter, the two board texts to the adapter present
// from the start.
const std::string kById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
const std::string kFtdi = "0403:6001 FTDI FT232R USB UART, serial A1B2C3, driver ftdi_sio";
const std::string kBoardById = "/dev/serial/by-id/usb-Arduino_Uno_75830-if00-port0";
const std::string kBoard = "2341:0043 Arduino Uno, serial 75830, driver cdc_acm";

// In text form a removal names just the port and its device, while the JSON object still carries
// the by-id path and the description of the adapter that has gone.
INSTANTIATE_TEST_SUITE_P(
    Forms, CliPortsWatchTest,
    ::testing::Values(
        WatchCase{"Text", false, "COM65\t/dev/ttyACM0\t" + kBoardById + "\t" + kBoard,
                  "+ COM33\t/dev/ttyUSB0\t" + kById + "\t" + kFtdi, "- COM33\t/dev/ttyUSB0"},
        WatchCase{"Json", true, "present COM65 /dev/ttyACM0 " + kBoardById + " " + kBoard,
                  "added COM33 /dev/ttyUSB0 " + kById + " " + kFtdi,
                  "removed COM33 /dev/ttyUSB0 " + kById + " " + kFtdi}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliPortsWatchTest, SigtermEndsItToo) {
  FixtureSystem system;
  fs::create_directories(system.Path("/ports"));
  // A configured network port gives the watch a first line without any adapter, which tells the
  // test that the program is up and can take the signal.
  std::ofstream(system.Path("/ports/COM20")) << "rfc2217://192.0.2.10:4001\n";
  WatchProcess watch({"ports", "--watch"}, system);
  const std::optional<std::string> present = watch.NextLine(30s);
  ASSERT_TRUE(present.has_value()) << watch.Errors();
  EXPECT_EQ(*present, "COM20\trfc2217://192.0.2.10:4001");
  EXPECT_EQ(watch.Stop(SIGTERM), 0);
}

// What an adapter says of itself reaches the line as text, never as a tab or a terminal control.
TEST(CliPortsWatchTest, AnAdaptersOwnTextsStayInTheirField) {
  FixtureSystem system;
  fs::create_directories(system.Path("/ports"));
  std::ofstream(system.Path("/ports/COM20")) << "rfc2217://192.0.2.10:4001\n";
  WatchProcess watch({"ports", "--watch"}, system);
  ASSERT_TRUE(watch.NextLine(30s).has_value()) << watch.Errors();
  UsbAdapter hostile;
  // The literal holds a tab, an escape byte and a bell. Printed raw, the tab would start a new
  // field and the other two would set the title of the terminal showing the list.
  hostile.product = "Tab\there\x1b]0;title\a";
  hostile.serial = "S1";
  // Description and device node are made separately here, with no by-id link expected, so that
  // field is "-" in the line below.
  system.DescribeAdapter(hostile);
  system.MakeNode("/dev/ttyUSB0", 188, 0);
  const std::optional<std::string> added = watch.NextLine(2s);
  ASSERT_TRUE(added.has_value());
  // Each control byte appears as a backslash, x and two hex digits: the tab as \x09, the escape as
  // \x1b, the bell as \x07. The only real tabs left are the three between the fields.
  EXPECT_EQ(*added, "+ COM33\t/dev/ttyUSB0\t-\t0403:6001 FTDI Tab\\x09here\\x1b]0;title\\x07, serial S1, driver ftdi_sio");
  watch.Stop(SIGINT);
}

}  // namespace
}  // namespace strandix
