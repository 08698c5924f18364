// live: the live measurement without a window. Prints the list's column titles, then one line
// per dated measurement line the logger prints, until the time is up or SIGINT/SIGTERM. With
// --csv FILE the rows are also recorded to a CSV file, as the live page's "Record..." does.

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "app/cli/Commands.h"
#include "app/cli/CliSession.h"
#include "app/cli/StopSignals.h"
#include "app/cli/TerminalText.h"
#include "device/DeviceLink.h"
#include "device/Jobs.h"
#include "device/LiveReader.h"
#include "document/LiveRecording.h"
#include "model/SharedConfiguration.h"

namespace strandix {

namespace {

struct LiveOptions {
  LinkOptions link;
  std::string input;
  std::optional<double> seconds;
  std::string csv;
  std::string transcript;
};

std::string JoinWithTabs(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    line += fields[i];
  }
  return line;
}

// Writes each row as one tab-separated line, flushed at once; remembers a failure. On a terminal
// the rows' control bytes are escaped: they come from the logger. Notices go to the error stream.
class StreamSink final : public LiveSink {
 public:
  StreamSink(std::ostream& out, bool outIsTerminal, std::ostream& err)
      : out_(out), outIsTerminal_(outIsTerminal), err_(err) {}

  void RebuildColumns(const std::vector<std::string>&) override {}  // the header is already out
  void ShowLine(const std::string&) override {}
  void AddRow(const LiveRow& row) override {
    std::vector<std::string> fields{row.date, row.time};
    fields.insert(fields.end(), row.values.begin(), row.values.end());
    const std::string line = JoinWithTabs(fields);
    std::lock_guard<std::mutex> lock(mutex_);
    out_ << (outIsTerminal_ ? EscapeForTerminal(line) : line) << '\n' << std::flush;
  }
  void ReportNotice(const std::string& notice) override {
    std::lock_guard<std::mutex> lock(mutex_);
    err_ << "strandix-cli: " << notice << '\n' << std::flush;
  }
  void ReportFailure(const FinalMessage& message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = message;
    failed_.store(true);
  }

  bool Failed() const { return failed_.load(); }
  FinalMessage Failure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
  }

 private:
  std::ostream& out_;
  bool outIsTerminal_;
  std::ostream& err_;
  std::mutex mutex_;
  std::atomic<bool> failed_{false};
  FinalMessage failure_;
};

// Passes everything on to the output, and records each row to the CSV file as well. A recording
// that fails to write stops the command.
class RecordingSink final : public LiveSink {
 public:
  RecordingSink(LiveSink& output, LiveCsvRecorder& recorder) : output_(output), recorder_(recorder) {}

  void RebuildColumns(const std::vector<std::string>& valueColumns) override { output_.RebuildColumns(valueColumns); }
  void ShowLine(const std::string& line) override { output_.ShowLine(line); }
  void ReportNotice(const std::string& notice) override { output_.ReportNotice(notice); }
  void AddRow(const LiveRow& row) override {
    output_.AddRow(row);
    std::lock_guard<std::mutex> lock(mutex_);
    if (recorder_.IsOpen() && !recorder_.Append(row, error_)) failed_.store(true);
  }
  void ReportFailure(const FinalMessage& message) override { output_.ReportFailure(message); }

  bool Failed() const { return failed_.load(); }
  std::string Error() {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }

 private:
  LiveSink& output_;
  LiveCsvRecorder& recorder_;
  std::mutex mutex_;
  std::atomic<bool> failed_{false};
  std::string error_;
};

// SIGINT, SIGTERM and SIGHUP are held back while the reader runs, and taken with sigtimedwait,
// so a stop request is handled in order on this thread. The reader thread inherits the mask.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&set_);
    for (const int signal : kStopSignals) sigaddset(&set_, signal);
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
  }
  ~StopSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // True when a stop signal arrived within the time.
  bool Wait(std::chrono::milliseconds time) {
    timespec timeout{static_cast<time_t>(time.count() / 1000), static_cast<long>(time.count() % 1000) * 1'000'000L};
    return sigtimedwait(&set_, nullptr, &timeout) > 0;
  }

 private:
  sigset_t set_;
  sigset_t previous_;
};

void RunLive(CliContext& context, const LiveOptions& options) {
  const std::optional<int> portNumber = CheckLinkOptions(context, options.link);
  if (!portNumber) return;

  CliSession session(context, *portNumber, options.link.device);
  if (!session.NewAndOpen(options.input)) return;
  session.UseLink(options.link);
  SharedConfiguration& shared = session.Configuration();
  std::vector<std::string> header{"Date", "Time"};
  std::vector<std::string> valueColumns;
  {
    auto config = shared.Lock();
    valueColumns = BuildLiveValueColumns(config->outputs);
    header.insert(header.end(), valueColumns.begin(), valueColumns.end());
  }
  LiveCsvRecorder recorder;
  std::string csvError;
  if (!options.csv.empty() && !recorder.Open(options.csv, valueColumns, csvError)) {
    context.Fail(kExitUsage, "cannot record to " + csvError);
    return;
  }
  context.out << JoinWithTabs(header) << '\n' << std::flush;

  DeviceLink& link = session.Document().Link();
  const bool outIsTerminal = &context.out == &std::cout && ::isatty(STDOUT_FILENO) != 0;
  StreamSink output(context.out, outIsTerminal, context.err);
  RecordingSink sink(output, recorder);
  StopSignals signals;
  LiveMeasurement live(link, shared, sink);
  live.Start();

  using Steady = std::chrono::steady_clock;
  const std::optional<Steady::time_point> deadline =
      options.seconds ? std::optional(Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                                          std::chrono::duration<double>(*options.seconds)))
                      : std::nullopt;
  constexpr std::chrono::milliseconds kSlice{50};
  bool stopped = false;
  while (!output.Failed() && !sink.Failed()) {
    std::chrono::milliseconds wait = kSlice;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Steady::now());
      if (left.count() <= 0) break;
      wait = std::min(wait, left);
    }
    if (signals.Wait(wait)) {
      // The same stop as a job's: the reader ends at once and closes (and unlocks) the port.
      link.RequestStop();
      stopped = true;
      break;
    }
  }
  live.Stop();
  live.Join();
  recorder.Close();
  if (stopped && !output.Failed()) context.err << FinalMessageText(JobStopRequested) << '\n';
  if (sink.Failed()) {
    context.Fail(kExitUsage, "the recording stopped: " + sink.Error());
  } else if (output.Failed()) {
    const FinalMessage failure = output.Failure();
    context.err << failure.text << '\n';
    if (!failure.systemReason.empty()) {
      context.err << SystemReasonLine(DeviceName(*portNumber, options.link.device), failure.systemReason);
    }
    context.exitStatus = live.LastStatus();
  }
  session.WriteTranscript(options.transcript);
}

}  // namespace

void AddLiveCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<LiveOptions>();
  CLI::App* live = app.add_subcommand(
      "live",
      "Listen to the measurement lines the logger prints and write one tab-separated line per "
      "dated line (Date, Time and the value columns of the output channels)");
  AddLinkOptions(*live, options->link);
  AddTranscriptOption(*live, options->transcript);
  live->add_option("-i,--input", options->input, "A setup file to open over the new configuration");
  live->add_option("--seconds", options->seconds, "Stop after this many seconds (default: until SIGINT or SIGTERM)")
      ->check(CLI::NonNegativeNumber);
  live->add_option("--csv", options->csv,
                   "Also record every row to this CSV file (created or emptied; a header line, then an "
                   "ISO 8601 date-time, the date, the time and the values of each row)");
  live->callback([&context, options] { RunLive(context, *options); });
}

}  // namespace strandix
