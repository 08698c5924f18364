// strandix-cli live, in-process, on a pseudo-terminal whose far end plays the logger.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "app/cli_test_support.h"
#include "device/SerialPort.h"
#include "model/LoggerConfiguration.h"
#include "script/ScriptWriter.h"
#include "device/serial_pty.h"
#include "logger-sim/LoggerSim.h"

namespace strandix {
namespace {

using namespace std::chrono_literals;
using cli_testing::CliRun;

// Runs the live command inside the test process and checks its exit status, its printed rows and
// its error text. RunLive puts "live" in front of the arguments and hands back a CliRun. The far
// end is a PseudoTerminal, fed by a LineFeeder thread where rows are needed, or a LoggerSimulator
// with a terminal of its own. Tests that need value columns write a setup script first and pass it
// with -i. A run ends by --seconds, by SIGTERM or by an early error: 2 for usage, 5 for a held
// port, 6 for a missing device.
CliRun RunLive(std::vector<std::string> args) {
  args.insert(args.begin(), "live");
  return cli_testing::RunCliInProcess(std::move(args));
}

// Keeps sending the line to the pseudo-terminal until told to stop, so the reader sees it
// whenever it has opened the port.
class LineFeeder {
 public:
  // The thread keeps a reference to pty, so the pseudo-terminal must outlive the feeder; the tests
  // declare it in the enclosing scope.
  LineFeeder(const testing::PseudoTerminal& pty, std::string line)
      : thread_([this, &pty, line] {
          while (!stop_.load()) {
            pty.Send(line);
            std::this_thread::sleep_for(50ms);
          }
        }) {}
  // The flag has to be set before the join, or the loop would never end. The wait is at most one
  // Send and one 50 ms sleep.
  ~LineFeeder() {
    stop_.store(true);
    thread_.join();
  }

 private:
  // Must stay declared before thread_: members are initialised in this order, and the new thread
  // reads the flag at once.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Splits at LF. A last line without one still counts, a CR would stay in the line, and empty text
// gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(LiveCommand, PrintsTheHeaderThenOneTabSeparatedLinePerDatedLine) {
  testing::PseudoTerminal pty;
  CliRun run;
  {
    // "Booting" carries no date, so it must not appear as a row. The inner scope joins the feeder
    // before the results are checked.
    LineFeeder feeder(pty, "Booting\r\n15.03.2024 12:00:00   1.5 2.5\r\n");
    run = RunLive({"--device", pty.SlavePath(), "--baud", "9600", "--seconds", "1.5"});
  }
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // How many rows arrive depends on timing, so only a minimum is asked for. Without it the loop
  // below could pass with no row checked.
  ASSERT_GE(lines.size(), 2u) << run.out;
  // A new configuration has no output channel with an input, so only Date and Time.
  EXPECT_EQ(lines[0], "Date\tTime");
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i], "15.03.2024\t12:00:00") << i;
}

TEST(LiveCommand, ValueColumnsComeFromTheOutputsOfTheSetupFile) {
  testing::PseudoTerminal pty;
  const std::string file = ::testing::TempDir() + "live_outputs.txt";
  {
    auto config = std::make_unique<LoggerConfiguration>();
    ResetToDefaults(*config);
    config->outputs[0].input = "A1";
    config->outputs[0].alias = "TEMP";
    // Asking for the minimum adds a Min column right after TEMP. The values of a line are then
    // used in column order: 1.5 for TEMP, 1.4 for Min, 60 for HUM.
    config->outputs[0].min = 1;
    config->outputs[1].input = "A2";
    config->outputs[1].alias = "HUM";
    config->settings.dataFormat = "CSV";
    // The stream closes at the end of this scope, so the script is completely on disk before the
    // command reads it.
    std::ofstream setup(file, std::ios::binary);
    WriteSetupScript(*config, setup);
  }
  CliRun run;
  {
    LineFeeder feeder(pty, "15.03.2024,12:00:00,1.5,1.4,60\r\n");
    run = RunLive({"--device", pty.SlavePath(), "-i", file, "--seconds", "1.5"});
  }
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0], "Date\tTime\tTEMP\tMin\tHUM");
  EXPECT_EQ(lines[1], "15.03.2024\t12:00:00\t1.5\t1.4\t60");
}

// Binary mode keeps the CR LF pairs that CsvLines looks for. A file that cannot be opened gives an
// empty string.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lines ended by CR LF, as a CSV file has them.
std::vector<std::string> CsvLines(const std::string& text) {
  std::vector<std::string> lines;
  // Only records that end in CR LF are returned: "a\r\nb" gives just "a". A record cut off at the
  // end of the file therefore shows up as a wrong count.
  for (std::size_t at = 0, end = text.find("\r\n"); end != std::string::npos;
       at = end + 2, end = text.find("\r\n", at)) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

TEST(LiveCommand, CsvRecordsEveryRowOfTheEmulatedLogger) {
  LoggerSimSettings settings;
  settings.liveInterval = 200ms;
  // The second value holds a comma, which forces quotes around its field in the CSV file but not
  // in the tab-separated output.
  settings.liveValues = {"21.5", "1,5"};
  LoggerSimulator logger(settings);
  logger.Start();
  const std::string setup = ::testing::TempDir() + "live_csv_outputs.txt";
  {
    auto config = std::make_unique<LoggerConfiguration>();
    ResetToDefaults(*config);
    config->outputs[0].input = "A1";
    config->outputs[0].alias = "TEMP";
    config->outputs[1].input = "A2";
    config->outputs[1].alias = "WIND";
    // Adds the Max column after WIND. The simulator is given only two values, and the expected
    // rows show 1,5 in both WIND and Max.
    config->outputs[1].max = 1;
    std::ofstream file(setup, std::ios::binary);
    WriteSetupScript(*config, file);
  }
  const std::string csv = ::testing::TempDir() + "live_record.csv";
  const CliRun run = RunLive({"--device", logger.SlavePath(), "-i", setup, "--csv", csv, "--seconds", "1.5"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> printed = Lines(run.out);
  const std::vector<std::string> recorded = CsvLines(FileText(csv));
  ASSERT_GE(printed.size(), 2u) << run.out;
  // One record per printed line, header included. Being fatal, this check also keeps recorded[i]
  // within range in the loop.
  ASSERT_EQ(recorded.size(), printed.size()) << FileText(csv);
  EXPECT_EQ(recorded[0], "DateTime,Date,Time,TEMP,WIND,Max");
  for (std::size_t i = 1; i < printed.size(); ++i) {
    // "15.03.2024\t12:00:00\t21.5\t1,5\t1,5" is recorded as
    // "2024-03-15T12:00:00,15.03.2024,12:00:00,21.5,"1,5","1,5"".
    const std::string date = printed[i].substr(0, 10);
    // The date fills characters 0 to 9 and the tab is character 10, so the time starts at 11. Both
    // come from the printed row, so the test needs no fixed clock.
    const std::string time = printed[i].substr(11, 8);
    const std::string iso = date.substr(6, 4) + "-" + date.substr(3, 2) + "-" + date.substr(0, 2) + "T" + time;
    EXPECT_EQ(printed[i], date + "\t" + time + "\t21.5\t1,5\t1,5");
    EXPECT_EQ(recorded[i], iso + "," + date + "," + time + ",21.5,\"1,5\",\"1,5\"") << i;
  }
}

TEST(LiveCommand, ACsvFileThatCannotBeMadeIsAUsageErrorBeforeListening) {
  testing::PseudoTerminal pty;
  const CliRun run = RunLive({"--device", pty.SlavePath(), "--csv", "/nonexistent/dir/live.csv", "--seconds", "30"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "strandix-cli: cannot record to /nonexistent/dir/live.csv: No such file or directory\n");
  // Empty output shows that the command gave up before it printed even the header.
  EXPECT_EQ(run.out, "");
}

TEST(LiveCommand, StopsOnSigtermAndExitsZero) {
  testing::PseudoTerminal pty;
  // The signal is meant for the command's thread only; keep it blocked here as well, so that it
  // can never reach this thread's default action.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigset_t previous;
  // A new thread inherits the signal mask of its creator, so this has to come before the command
  // thread is started.
  pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
  CliRun run;
  // No --seconds here, so the signal is what has to end the run. The thread writes run by
  // reference; it may be read only after the join.
  std::thread command([&] { run = RunLive({"--device", pty.SlavePath()}); });
  std::this_thread::sleep_for(300ms);
  const auto sent = std::chrono::steady_clock::now();
  // Aims at this one thread, not at the process, and must come before the join, after which the
  // handle is no longer valid.
  pthread_kill(command.native_handle(), SIGTERM);
  command.join();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 5s);
  // The header is printed even though the far end never sent a line.
  EXPECT_EQ(Lines(run.out).front(), "Date\tTime");
}

TEST(LiveCommand, APortHeldByAnotherProgramExitsWithStatus5) {
  testing::PseudoTerminal pty;
  CSerialPort holder;
  // The holder keeps the port open until the test ends, so the command meets an occupied port for
  // its whole run.
  OpenEightNoneOne(holder, pty.SlavePath(), 9600);
  const auto started = std::chrono::steady_clock::now();
  const CliRun run = RunLive({"--device", pty.SlavePath()});
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(run.status, 5);
  EXPECT_NE(run.err.find("COM port used by another application\n"), std::string::npos) << run.err;
}

TEST(LiveCommand, AMissingDeviceExitsWithStatus6) {
  const CliRun run = RunLive({"--device", "/nonexistent/tty-for-live", "--seconds", "30"});
  EXPECT_EQ(run.status, 6);
  EXPECT_EQ(run.err,
            "Communication Error. Check PC baud rate setting, please.\n"
            "strandix-cli: /nonexistent/tty-for-live: No such file or directory\n");
}

TEST(LiveCommand, ABadPortOrRateIsAUsageError) {
  // Status 2, not 5 or 6, shows that the value itself is refused rather than the opening of a
  // port.
  EXPECT_EQ(RunLive({"--port", "ttyS0", "--seconds", "0"}).status, 2);
  EXPECT_EQ(RunLive({"--baud", "fast", "--seconds", "0"}).status, 2);
}

TEST(LiveCommand, AnUnreadableSetupFileIsAUsageError) {
  const CliRun run = RunLive({"-i", "/nonexistent/setup.txt", "--seconds", "0"});
  EXPECT_EQ(run.status, 2);
}

}  // namespace
}  // namespace strandix
