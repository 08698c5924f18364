#pragma once
// The live reader: listens to the measurement lines a logger prints in normal mode, cuts the
// received text into lines, and turns every line that starts with a date into a row of values.
//
// The reader sends nothing to the logger. It reaches its user (the live page, or strandix-cli
// live) only through a LiveSink, always from the reader's own thread and in the order in which
// the reader makes its changes; the sink carries them to where they belong.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <string_view>
#include <vector>

#include "device/DeviceLink.h"
#include "device/JobHost.h"
#include "device/SerialPort.h"
#include "model/LoggerConfiguration.h"

namespace strandix {

class SharedConfiguration;

// One row of the live list: the texts of its "Date" and "Time" columns and of each value column.
struct LiveRow {
  std::string date;
  std::string time;
  std::vector<std::string> values;

  bool operator==(const LiveRow&) const = default;
};

// The titles of the value columns that follow "Date" and "Time", built from the output channels
// in row order: the alias of every row whose input is not "0", then "Min", "Max" and "Stdev" for
// each of its flags that is set (also on rows whose input is "0").
std::vector<std::string> BuildLiveValueColumns(const std::array<OutputChannel, kOutputRows>& outputs);

// True when the line starts like "15.03.2024": up to two digits, a point, up to two digits, a
// point, up to four digits (as a "%02d.%02d.%4d" read accepts it).
bool StartsWithLiveDate(std::string_view line);

// Splits a dated line into its row. "Default" lines are separated by blanks, "CSV" lines by
// commas; other formats are split at blanks too, so their values still land in the columns.
// Blanks before each value are skipped; when the line runs out of separators, its last value
// fills every remaining column.
LiveRow SplitLiveRow(std::string_view line, std::string_view dataFormat, std::size_t valueColumns);

// The received text not yet consumed as complete lines, and the cutting of lines from it.
// A logger that never ends its line would make the unfinished text grow without limit, so an
// unfinished line longer than kLongestLiveLine is dropped, and so is everything after it up to
// the next line end.
class LiveText {
 public:
  static constexpr std::size_t kLongestLiveLine = 65536;

  void Clear() {
    text_.clear();
    skipping_ = false;
  }
  void Append(std::string_view bytes);
  // Removes and returns every complete line (ended by CR LF), trimmed at both ends.
  std::vector<std::string> TakeCompleteLines();
  // Drops the unfinished line when it has grown past kLongestLiveLine; true when it did.
  bool DropOverlongLine();
  const std::string& Pending() const { return text_; }

 private:
  void SkipToLineEnd();

  std::string text_;  // single-byte text as it came from the line
  bool skipping_ = false;  // the rest of a dropped line is still arriving
};

// The notice the reader gives when it drops an overlong unfinished line.
inline constexpr const char* kLiveLineDropped =
    "Dropped a measurement line longer than 65536 bytes without a line end";

// Where the reader's results go. Every call comes from the reader's thread, in order.
class LiveSink {
 public:
  virtual ~LiveSink() = default;
  // Empty the list and give it these value columns after "Date" and "Time".
  virtual void RebuildColumns(const std::vector<std::string>& valueColumns) = 0;
  // The latest complete line (UTF-8).
  virtual void ShowLine(const std::string& line) = 0;
  // A new row at the top of the list (UTF-8 texts).
  virtual void AddRow(const LiveRow& row) = 0;
  // Something the user should know about the received text (UTF-8); shown as the latest line
  // unless the sink has a better place for it.
  virtual void ReportNotice(const std::string& notice) { ShowLine(notice); }
  // The port failed (could not be opened, or a read failed); the reader has ended. The message
  // carries the job messages' text for the status (5 port in use, 6 otherwise) and the system's
  // reason.
  virtual void ReportFailure(const FinalMessage& message) = 0;
};

struct LiveReaderContext {
  SharedConfiguration& shared;
  SerialLink& port;
  LiveSink& sink;
  // Asked at the top of every pass; the reader ends when it returns false.
  std::function<bool()> keepRunning;
  // The wait between passes (100 ms); injectable so tests need not sleep.
  std::function<void(std::chrono::milliseconds)> sleep;
};

// Runs the reader on the calling thread until keepRunning() says no or the port fails. Opens
// the port named by pcLink.comPort at pcLink.pcBaud and leaves it closed when it returns.
// Returns the status a device job would end with: 0, 5 (port in use) or 6 (other failure).
int RunLiveReader(const LiveReaderContext& context);

// The live measurement as the live page and strandix-cli run it: "Start" sets BusyLive and starts
// the reader on its own thread; "Stop" clears BusyLive and the reader ends after its current
// pass. The reader holds the port lease of the link from before it opens the port until after
// it has closed it, so a job or a new reader started while a stopping reader finishes its last
// pass waits for the port instead of opening it twice.
class LiveMeasurement {
 public:
  LiveMeasurement(DeviceLink& link, SharedConfiguration& shared, LiveSink& sink);
  // Stops the reader and waits until it has closed the port.
  ~LiveMeasurement();
  LiveMeasurement(const LiveMeasurement&) = delete;
  LiveMeasurement& operator=(const LiveMeasurement&) = delete;

  // Does nothing (false) while any busy bit is set; otherwise sets BusyLive and starts a reader.
  bool Start();
  // Clears BusyLive; returns at once, the reader closes the port on its own.
  void Stop();
  // Waits until every reader started so far has ended (the port is then closed).
  void Join();
  // True while a reader thread has not yet ended.
  bool ReaderAlive() const;
  // The status the last ended reader computed: 0, 5 or 6.
  int LastStatus() const { return lastStatus_.load(); }

 private:
  struct Reader {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void ReapEndedReaders();

  DeviceLink& link_;
  SharedConfiguration& shared_;
  LiveSink& sink_;
  // Each Start begins a new generation; a reader of an older one ends without touching the port.
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<int> lastStatus_{0};
  mutable std::mutex readersMutex_;
  std::vector<Reader> readers_;
};

}  // namespace strandix
