#include "device/LiveReader.h"

#include <cstdio>
#include <string>

#include "device/Jobs.h"
#include "device/PortNames.h"
#include "device/Trace.h"
#include "model/SharedConfiguration.h"
#include "model/Text.h"

namespace strandix {
namespace {

constexpr std::size_t kLiveReadChunk = 512;
constexpr std::chrono::milliseconds kPassWait{100};

constexpr const char* kWhiteSpace = " \t\r\n\v\f";

std::string_view TrimLeft(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view Trim(std::string_view text) {
  text = TrimLeft(text);
  const std::size_t last = text.find_last_not_of(kWhiteSpace);
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// The sink speaks UTF-8; the line arrived as single-byte text.
LiveRow ToUtf8(LiveRow row) {
  row.date = SingleBytesToText(row.date);
  row.time = SingleBytesToText(row.time);
  for (std::string& value : row.values) value = SingleBytesToText(value);
  return row;
}

// Takes the text before the next separator and removes it with the separator; without a
// separator the result is empty and nothing is removed.
std::string TakeField(std::string_view& line, char separator) {
  const std::size_t at = line.find(separator);
  if (at == std::string_view::npos) return {};
  std::string field(line.substr(0, at));
  line.remove_prefix(at + 1);
  return field;
}

}  // namespace

std::vector<std::string> BuildLiveValueColumns(const std::array<OutputChannel, kOutputRows>& outputs) {
  std::vector<std::string> columns;
  for (std::size_t n = 0; n < outputs.size(); ++n) {
    const OutputChannel& output = outputs[n];
    // An output without an alias is headed by its name on the output page.
    if (output.input != "0") {
      columns.push_back(output.alias.empty() ? "OUT" + std::to_string(n + 1) : output.alias);
    }
    if (output.min == 1) columns.emplace_back("Min");
    if (output.max == 1) columns.emplace_back("Max");
    if (output.sdev == 1) columns.emplace_back("Stdev");
  }
  return columns;
}

bool StartsWithLiveDate(std::string_view line) {
  const std::string text(line);
  int day = 0;
  int month = 0;
  int year = 0;
  return std::sscanf(text.c_str(), "%02d.%02d.%4d", &day, &month, &year) == 3;
}

LiveRow SplitLiveRow(std::string_view line, std::string_view dataFormat, std::size_t valueColumns) {
  const char separator = dataFormat == "CSV" ? ',' : ' ';
  LiveRow row;
  row.date = TakeField(line, separator);
  row.time = TakeField(line, separator);
  row.values.reserve(valueColumns);
  for (std::size_t column = 0; column < valueColumns; ++column) {
    const std::size_t first = line.find_first_not_of(' ');
    line.remove_prefix(first == std::string_view::npos ? line.size() : first);
    const std::size_t at = line.find(separator);
    if (at == std::string_view::npos) {
      // The last value stays in the line and fills every column still to come.
      row.values.emplace_back(line);
    } else {
      row.values.emplace_back(line.substr(0, at));
      line.remove_prefix(at + 1);
    }
  }
  return row;
}

void LiveText::Append(std::string_view bytes) {
  text_.append(bytes);
  if (skipping_) SkipToLineEnd();
}

void LiveText::SkipToLineEnd() {
  const std::size_t end = text_.find("\r\n");
  if (end == std::string::npos) {
    // A last CR may be the start of the line end.
    text_.erase(0, text_.size() - (!text_.empty() && text_.back() == '\r' ? 1 : 0));
    return;
  }
  // The line feed stays in front and is trimmed away with the next line.
  text_.erase(0, end + 1);
  skipping_ = false;
}

bool LiveText::DropOverlongLine() {
  if (skipping_ || text_.size() <= kLongestLiveLine) return false;
  skipping_ = true;
  SkipToLineEnd();
  return true;
}

std::vector<std::string> LiveText::TakeCompleteLines() {
  std::vector<std::string> lines;
  if (text_.find("\r\n") == std::string::npos) return lines;
  text_.erase(0, text_.size() - TrimLeft(text_).size());
  for (std::size_t end = text_.find("\r\n"); end != std::string::npos; end = text_.find("\r\n")) {
    lines.emplace_back(Trim(std::string_view(text_).substr(0, end)));
    // The line feed stays in front and is trimmed away with the next line.
    text_.erase(0, end + 1);
  }
  return lines;
}

int RunLiveReader(const LiveReaderContext& context) {
  int port = 0;
  std::uint32_t baud = 0;
  std::vector<std::string> columns;
  {
    auto config = context.shared.Lock();
    port = ReadComPortNumber(config->pcLink.comPort);
    baud = ReadBaudRate(config->pcLink.pcBaud);
    columns = BuildLiveValueColumns(config->outputs);
  }
  context.sink.RebuildColumns(columns);

  try {
    OpenEightNoneOne(context.port, port, baud);
    context.port.SetTimeouts(kJobTimeouts);
    LiveText text;
    char chunk[kLiveReadChunk];
    while (context.keepRunning()) {
      const std::size_t received = context.port.ReadEx(chunk, sizeof chunk);
      for (std::size_t i = 0; i < received; ++i) {
        if (chunk[i] != '\0') text.Append(std::string_view(&chunk[i], 1));
      }
      for (const std::string& line : text.TakeCompleteLines()) {
        context.sink.ShowLine(SingleBytesToText(line));
        if (!StartsWithLiveDate(line)) continue;
        std::string dataFormat;
        {
          auto config = context.shared.Lock();
          dataFormat = config->settings.dataFormat;
        }
        context.sink.AddRow(ToUtf8(SplitLiveRow(line, dataFormat, columns.size())));
      }
      if (text.DropOverlongLine()) context.sink.ReportNotice(kLiveLineDropped);
      context.sleep(kPassWait);
    }
    context.port.Flush();
    context.port.Close();
    return 0;
  } catch (const CSerialException& error) {
    const FinalMessage message = SerialFailureMessage(error);
    Trace("Handle Exception, Message %s\n", message.systemReason.c_str());
    // The port is closed at once, so that whoever uses it next finds it free.
    context.port.Close();
    context.sink.ReportFailure(message);
    return SerialFailureStatus(error);
  }
}

}  // namespace strandix

namespace strandix {

LiveMeasurement::LiveMeasurement(DeviceLink& link, SharedConfiguration& shared, LiveSink& sink)
    : link_(link), shared_(shared), sink_(sink) {}

LiveMeasurement::~LiveMeasurement() {
  Stop();
  Join();
}

bool LiveMeasurement::Start() {
  if (!link_.Busy().TrySet(BusyLive)) return false;
  link_.ClearStop();  // a stop meant for an earlier job
  const std::uint64_t generation = ++generation_;
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([this, generation, done] {
    {
      // Waits here while a stopping reader or a job still holds the port.
      PortLease lease = link_.PortOwner().Acquire();
      // A stop request (strandix-cli's stop signals) ends the reading as "Stop" does, at once.
      auto keepRunning = [this, generation] {
        return generation_.load() == generation && link_.Busy().IsExactly(BusyLive) && !link_.StopRequested();
      };
      if (keepRunning()) {
        link_.Reply().Zero();
        LiveReaderContext context{shared_, link_.Port(), sink_, keepRunning,
                                  [this](std::chrono::milliseconds wait) {
                                    link_.GetClock().SleepUnlessStopped(wait, link_.Stop());
                                  }};
        link_.GetTranscript().Begin("Live measurement");
        const int status = RunLiveReader(context);
        if (status == JobOk && link_.StopRequested()) {
          link_.GetTranscript().FinishStopped(FinalMessageText(JobStopRequested));
        } else {
          link_.GetTranscript().Finish(status, FinalMessageText(status));
        }
        lastStatus_.store(status);
      }
    }
    done->store(true);
  });
  std::lock_guard<std::mutex> lock(readersMutex_);
  ReapEndedReaders();
  readers_.push_back(Reader{std::move(thread), std::move(done)});
  return true;
}

void LiveMeasurement::Stop() { link_.Busy().Clear(BusyLive); }

void LiveMeasurement::Join() {
  std::vector<Reader> readers;
  {
    std::lock_guard<std::mutex> lock(readersMutex_);
    readers.swap(readers_);
  }
  for (Reader& reader : readers) reader.thread.join();
}

bool LiveMeasurement::ReaderAlive() const {
  std::lock_guard<std::mutex> lock(readersMutex_);
  for (const Reader& reader : readers_) {
    if (!reader.done->load()) return true;
  }
  return false;
}

void LiveMeasurement::ReapEndedReaders() {
  for (auto it = readers_.begin(); it != readers_.end();) {
    if (it->done->load()) {
      it->thread.join();  // it has already ended, so this does not wait
      it = readers_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace strandix
