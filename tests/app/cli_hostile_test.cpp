// strandix-cli against hostile input: servers that flood or turn the connection away, an address
// that is far too long, a system tree with a FIFO where /proc/locks should be, a password with a
// line end, a setup file value JSON cannot hold, and files the user may not write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/cli_test_support.h"
#include "device/hostile_server.h"
#include "file_system_user.h"
#include "logger-sim/LoggerSim.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using cli_testing::CliRun;
using cli_testing::RunCliInProcess;
using Steady = std::chrono::steady_clock;

// Holds the outcome of one child process. The defaults also describe a run that did not complete:
// finished stays false and status stays -1 both when the program could not be started and when it
// was killed at the limit, so a test has to check finished before it trusts the other fields.
struct ProgramRun {
  bool finished = false;
  int status = -1;
  std::string out;
  std::string err;
  // In kB, the highest sample taken while the child ran. It stays 0 when no sample could be read,
  // so an upper bound alone would prove nothing.
  long maxResidentKb = 0;
  Steady::duration took{};
};

// The most memory the running process has held so far (its VmHWM), in kB; 0 when unknown. The
// rusage of a waited-for child is no help: a child started by posix_spawn counts its parent's
// memory from before its exec.
long PeakResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // Adding 6 skips the label; atol then skips the blanks and stops at the unit, so "VmHWM:
    // 5120 kB" gives 5120.
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  // Also reached for a child that has exited but has not been waited for, whose status file no
  // longer lists memory. The caller keeps the larger value, so a late 0 does not erase an earlier
  // peak.
  return 0;
}

// Runs the strandix-cli program with the given variables added to the environment; kills it when
// it has not ended within the limit. Collects both output streams and the most memory it held
// (as often as it is looked at, every 20 ms).
ProgramRun RunProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& variables,
                      std::chrono::milliseconds limit) {
  ProgramRun run;
  int outPipe[2];
  int errPipe[2];
  // Close-on-exec applies to these four descriptors but not to copies made by dup2, so the child
  // keeps just its own stdout and stderr and none of the original pipe ends.
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The argument array needs writable, null-terminated text. The strings live in argvText and argv
  // holds only their addresses, so argvText must be complete before the first address is taken:
  // growing it later could move the strings.
  std::vector<std::string> argvText{STRANDIX_CLI_PATH};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText;
  // The given variables go in first, and an inherited entry is copied only if the part before its
  // '=' is not among them. A name given by the test therefore replaces the inherited value instead
  // of standing beside it.
  for (const auto& [name, value] : variables) envText.push_back(name + "=" + value);
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!variables.count(entry.substr(0, entry.find('=')))) envText.push_back(entry);
  }
  std::vector<char*> env;
  for (std::string& e : envText) env.push_back(e.data());
  env.push_back(nullptr);
  const auto start = Steady::now();
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, STRANDIX_CLI_PATH, &actions, nullptr, argv.data(), env.data());
  // After the spawn the parent must also give up its own copies of the write ends. While it held
  // them, the pipes would never report their end and the final reading loop would block.
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (spawned != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return run;
  }
  int status = 0;
  const auto deadline = start + limit;
  bool open[2] = {true, true};
  // Each turn takes what output there is, samples the memory and asks whether the child has ended.
  // Output has to be read while the child runs, because a child that fills a pipe nobody empties
  // would block and run into the limit.
  while (true) {
    pollfd requests[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    if (::poll(requests, 2, 20) > 0) {
      for (int i = 0; i < 2; ++i) {
        if (!open[i] || requests[i].revents == 0) continue;
        char chunk[4096];
        // One read per stream and turn. The descriptors block, so a second read with nothing left
        // would wait for the child and hold up the check of the deadline.
        const ssize_t got = ::read(requests[i].fd, chunk, sizeof chunk);
        if (got <= 0) {
          open[i] = false;
          continue;
        }
        (i == 0 ? run.out : run.err).append(chunk, static_cast<std::size_t>(got));
      }
    }
    // Sampled before waitpid, since a child that has been waited for has no entry under /proc any
    // more.
    run.maxResidentKb = std::max(run.maxResidentKb, PeakResidentKb(child));
    if (::waitpid(child, &status, WNOHANG) == child) {
      run.finished = true;
      // A child ended by a signal counts as finished but gets -1, so a crash cannot be mistaken
      // for an expected exit status.
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    // The kill is followed by a waitpid that blocks, so no zombie is left behind. finished remains
    // false, which is how the caller learns of the time limit.
    if (Steady::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
  }
  run.took = Steady::now() - start;
  // The exit can be noticed before the last output was read, so the rest is fetched here. Each
  // read loop ends once the write end is closed everywhere, which the end of the child brings
  // about.
  for (int i = 0; i < 2; ++i) {
    const int fd = i == 0 ? outPipe[0] : errPipe[0];
    for (char chunk[4096];;) {
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got <= 0) break;
      (i == 0 ? run.out : run.err).append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
  }
  return run;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The stream iterators take the bytes unformatted, so blanks and line ends are kept. A file that
  // cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
  // twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// ---- network servers ----

class CliFloodTest : public ::testing::TestWithParam<bool> {};

// Needs a process of its own: the peak would otherwise include the memory of the test program, and
// a run that hangs could not be killed.
TEST_P(CliFloodTest, ARetrieveEndsWithTheCommunicationErrorInBoundedMemory) {
  const bool rfc2217 = GetParam();
  // The three times are staggered: the run is expected to take less than 10 s, the program is
  // killed after 15 s, and the server is given 20 s, longer than both.
  testing::HostileServer server({.answerRate = rfc2217, .flood = std::string(64 * 1024, 'A'), .limit = 20s});
  const ProgramRun run =
      RunProgram({"retrieve", "--port", "COM9", "--device", server.Url(rfc2217), "-o", "/dev/null"}, {}, 15s);
  ASSERT_TRUE(run.finished) << run.err;
  EXPECT_LT(run.took, 10s);
  EXPECT_EQ(run.status, 6) << run.err;
  EXPECT_NE(run.err.find(server.Url(rfc2217) + ": the server sends without pause\n"), std::string::npos) << run.err;
  // Shows that at least one sample was read; without it the upper bound of 102400 kB would also
  // hold for a failed measurement.
  EXPECT_GT(run.maxResidentKb, 0);
  EXPECT_LT(run.maxResidentKb, 100 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Protocols, CliFloodTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Rfc2217" : "RawTcp"); });

TEST(CliNetworkFailureTest, TheAddressIsNamedOnce) {
  int port = 0;
  // Listening first yields a port number that was free a moment ago; once the listener is closed,
  // a connection to it is refused.
  const int listener = testing::ListenOnLoopback(port);
  ::close(listener);  // nobody listens there now
  const std::string url = "socket://127.0.0.1:" + std::to_string(port);
  const CliRun run = RunCliInProcess({"retrieve", "--port", "COM9", "--device", url, "-o", "/dev/null"});
  EXPECT_EQ(run.status, 6);
  EXPECT_NE(run.err.find("strandix-cli: " + url + ": Connection refused\n"), std::string::npos) << run.err;
  // The message already starts with the address, so neither the reason nor a further line may
  // repeat it.
  EXPECT_EQ(Occurrences(run.err, url), 1u) << run.err;
}

TEST(CliNetworkFailureTest, ADeviceOpenFailureOfTheServerIsACommunicationError) {
  testing::HostileServer server(
      {.greeting = "Device open failure: No such file or directory\r\n", .closeAfterGreeting = true});
  const CliRun run = RunCliInProcess({"retrieve", "--port", "COM9", "--device", server.Url(false), "-o", "/dev/null"});
  EXPECT_EQ(run.status, 6);
  // The words of the server are passed on, with the CR LF of its greeting reduced to the single
  // line feed that ends the message.
  EXPECT_NE(run.err.find(server.Url(false) +
                         ": the server closed the connection: Device open failure: No such file or directory\n"),
            std::string::npos)
      << run.err;
}

struct AddressCase {
  const char* name;
  std::string device;
};
// GoogleTest finds this function through the namespace of the type and prints the short name where
// it would otherwise dump the bytes of the object.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class CliBadAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(CliBadAddressTest, IsAUsageError) {
  const CliRun run = RunCliInProcess({"retrieve", "--port", "COM9", "--device", GetParam().device});
  EXPECT_EQ(run.status, 2);
  // A backward search from position 0 can only match at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(run.err.rfind("strandix-cli: --device expects rfc2217://HOST:PORT or socket://HOST:PORT", 0), 0u)
      << run.err;
  // Keeps the message short even for the host of 60000 characters, which therefore cannot be
  // echoed in full.
  EXPECT_LT(run.err.size(), 300u);
  EXPECT_EQ(run.out, "");
}

// 65536 is one above the largest port number that 16 bits can hold, 65535.
INSTANTIATE_TEST_SUITE_P(
    Addresses, CliBadAddressTest,
    ::testing::Values(AddressCase{"HostOf60000Characters", "rfc2217://" + std::string(60000, 'a') + ":4001"},
                      AddressCase{"HostOf254Characters", "socket://" + std::string(254, 'a') + ":4001"},
                      AddressCase{"NoPort", "socket://logger"},
                      AddressCase{"PortTooHigh", "rfc2217://logger:65536"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the doctor ----

CliRun Doctor(const std::string& device, std::vector<std::string> more = {}) {
  std::vector<std::string> args{"doctor", "--port", "COM9", "--device", device};
  args.insert(args.end(), more.begin(), more.end());
  return RunCliInProcess(args);
}

TEST(CliNetworkDoctorTest, AnRfc2217ServerReportsItsRateAndNothingIsChanged) {
  testing::HostileServer server({.answerRate = true, .currentRate = 9600});
  const CliRun run = Doctor(server.Url(true));
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // The output is compared as a whole, so an additional line, for example a warning, fails the
  // test too.
  EXPECT_EQ(run.out, "OK   COM9 is " + server.Url(true) +
                         ", a network serial server (RFC 2217: the line settings travel with the data)\n"
                         "OK   host 127.0.0.1 is 127.0.0.1\n"
                         "OK   the server accepts a connection on port " + std::to_string(server.Port()) + "\n"
                         "OK   the server takes line settings (RFC 2217); its port runs at 9600 baud now\n");
}

TEST(CliNetworkDoctorTest, AServerThatIsNotThereFails) {
  int port = 0;
  ::close(testing::ListenOnLoopback(port));
  const CliRun run = Doctor("socket://127.0.0.1:" + std::to_string(port), {"--talk"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("FAIL no connection to 127.0.0.1 port " + std::to_string(port) + ": Connection refused"),
            std::string::npos)
      << run.out;
  // The handshake was asked for with --talk, but after a failed check it is left out and the
  // output says so.
  EXPECT_NE(run.out.find("WARN no handshake while a check above fails\n"), std::string::npos) << run.out;
}

TEST(CliNetworkDoctorTest, APortHeldByAnotherConnectionFails) {
  testing::HostileServer server({.greeting = "Port already in use\r\n", .closeAfterGreeting = true});
  const CliRun run = Doctor(server.Url(false));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("FAIL the server's port is used by another connection"), std::string::npos) << run.out;
}

TEST(CliNetworkDoctorTest, AnUnknownHostFails) {
  // The top-level name "invalid" is reserved and never assigned, so the lookup fails whatever the
  // network.
  const CliRun run = Doctor("rfc2217://no-such-host.invalid:4001");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("FAIL cannot find host 'no-such-host.invalid': "), std::string::npos) << run.out;
}

TEST(CliHostileSystemTest, TheDoctorEndsOnAFifoAsProcLocksAndPrintsNoEscape) {
  const cli_testing::TestFolder root("strandix-cli-hostile-root-");
  const fs::path& tree = root.Path();
  fs::create_directories(tree / "dev");
  std::ofstream(tree / "dev" / "ttyUSB0") << "";
  fs::create_directories(tree / "proc" / "4242");
  // Opening a FIFO for reading normally blocks until somebody opens it for writing, and nobody
  // does here. A doctor that simply read this file or the lock file below would hang, hence the
  // separate process with a limit.
  ASSERT_EQ(::mkfifo((tree / "proc" / "locks").c_str(), 0666), 0);
  fs::create_directories(tree / "run" / "lock");
  ASSERT_EQ(::mkfifo((tree / "run" / "lock" / "LCK..ttyUSB0").c_str(), 0666), 0);
  // The bytes before "ModemManager" form the sequence with which a program sets the window title
  // of a terminal; printed raw, it would act on the user's terminal.
  std::ofstream(tree / "proc" / "4242" / "comm") << "\x1b]0;owned\x07ModemManager\n";
  fs::create_directories(tree / "dev" / "serial" / "by-id");
  // The link name holds an escape sequence and a line feed. Printed raw, it would add a line that
  // looks like one of the doctor's own OK results.
  fs::create_symlink("../../ttyUSB0", tree / "dev" / "serial" / "by-id" / "usb-\x1b[2Kx\nOK   injected");

  const ProgramRun run = RunProgram({"doctor", "--port", "COM33", "--device", "/dev/ttyUSB0"},
                                    {{"STRANDIX_SYSTEM_ROOT", tree.string()}}, 5s);
  ASSERT_TRUE(run.finished) << "the doctor did not end within 5 s";
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("\nOK   injected"), std::string::npos) << run.out;
  // The name is still reported, with the escape character and the line feed spelled out as \x1b
  // and \x0a, so it all stays on one line.
  EXPECT_NE(run.out.find("also known as /dev/serial/by-id/usb-\\x1b[2Kx\\x0aOK   injected"), std::string::npos)
      << run.out;
}

// ---- the password prompt ----

TEST(CliPasswordTest, APasswordWithALineEndIsRefusedAndNeverSent) {
  LoggerSimSettings settings;
  settings.password = "alpine";
  settings.liveInterval = 0ms;
  LoggerSimulator logger(settings);
  logger.Start();
  const cli_testing::TestFolder folder("strandix-cli-password-cr-");
  const fs::path transcript = folder.Path() / "transcript.txt";
  const CliRun run = RunCliInProcess({"delete-memory", "--yes", "--port", "COM9", "--device", logger.SlavePath(),
                                      "--transcript", transcript.string()},
                                     "alp\rZq9tail\n");
  EXPECT_EQ(run.status, 7) << run.err;
  EXPECT_NE(run.err.find("strandix-cli: a password cannot hold a carriage return or line feed; it was not sent\n"),
            std::string::npos)
      << run.err;
  // Both halves are looked for: sending the input up to the carriage return would show "alp",
  // sending the remainder "Zq9tail".
  for (const std::string& line : logger.ReceivedLines()) {
    EXPECT_EQ(line.find("Zq9tail"), std::string::npos) << line;
    EXPECT_EQ(line.find("alp"), std::string::npos) << line;
  }
  EXPECT_EQ(ReadFile(transcript).find("Zq9tail"), std::string::npos) << ReadFile(transcript);
}

// ---- setup files ----

TEST(CliJsonTest, AValueJsonCannotHoldRefusesTheFileWithTheReason) {
  const cli_testing::TestFolder folder("strandix-cli-json-inf-");
  const fs::path input = folder.Path() / "in.txt";
  std::ofstream(input, std::ios::binary) << "Vref inf\r\n";
  const CliRun run = RunCliInProcess({"convert", input.string(), "--json"});
  EXPECT_EQ(run.status, 2);
  // The refusal comes before any part of the JSON reaches standard output, so a reader of a pipe
  // gets no half document.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "strandix-cli: cannot write the configuration as JSON: settings.vref is not a finite number (inf or "
            "nan), which JSON cannot hold\n");
  // The setup file form keeps the value.
  const CliRun setup = RunCliInProcess({"convert", input.string()});
  EXPECT_EQ(setup.status, 0);
  EXPECT_NE(setup.out.find("Vref inf"), std::string::npos);
}

TEST(CliFilePermissionTest, AReadOnlyOutputIsRefusedAndKept) {
  const cli_testing::TestFolder folder("strandix-cli-readonly-");
  const fs::path output = folder.Path() / "ro.txt";
  std::ofstream(output) << "old\r\n";
  // The file belongs to the user the command runs as, so it is the mode 0444 that forbids writing,
  // not a foreign owner.
  ASSERT_EQ(::chown(output.c_str(), testing::OrdinaryUid(), testing::OrdinaryGid()), 0);
  ASSERT_EQ(::chmod(output.c_str(), 0444), 0);
  // Everyone may create and rename files in the folder. The refusal therefore stems from the file
  // itself, and replacing it by way of a second file would be possible and would show in the last
  // check.
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
  // Declared outside the block so that the result outlives the user guard. The switch is needed
  // because root is not held back by permission bits.
  CliRun run;
  {
    const testing::AsOrdinaryUser user;
    run = RunCliInProcess({"new", "-o", output.string()});
  }
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "strandix-cli: cannot write '" + output.string() + "': Permission denied\n");
  EXPECT_EQ(ReadFile(output), "old\r\n");
}

TEST(CliFilePermissionTest, ATranscriptOverAnExistingFileIsOwnerOnly) {
  const cli_testing::TestFolder folder("strandix-cli-transcript-mode-");
  const fs::path transcript = folder.Path() / "shared.log";
  std::ofstream(transcript) << "old\n";
  // Set explicitly, so the starting mode does not depend on the umask of the test run.
  ASSERT_EQ(::chmod(transcript.c_str(), 0644), 0);
  // The device does not exist, so the command fails with status 6, yet the transcript must already
  // have been set up by then.
  const CliRun run = RunCliInProcess({"delete-memory", "--yes", "--port", "COM9", "--device",
                                      (folder.Path() / "no-such-tty").string(), "--transcript", transcript.string()});
  EXPECT_EQ(run.status, 6);
  struct stat info {};
  ASSERT_EQ(::stat(transcript.c_str(), &info), 0);
  // The mask drops the file type and keeps the permissions with the setuid, setgid and sticky
  // bits, so the mode must be exactly 0600.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // The new heading stands at position 0, so the old text was replaced and not appended to.
  EXPECT_EQ(ReadFile(transcript).rfind("Delete memory, started ", 0), 0u);
}

}  // namespace
}  // namespace strandix
