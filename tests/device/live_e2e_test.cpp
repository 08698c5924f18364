// The live reader against the emulated logger through the real serial code, and its hand-off of
// the port to a job started while it stops.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "EmulatorFixture.h"
#include "device/LiveReader.h"
#include "serial_pty.h"

namespace strandix::testing {
namespace {

using namespace std::chrono_literals;

class RowCounter : public LiveSink {
 public:
  void RebuildColumns(const std::vector<std::string>&) override {}
  void ShowLine(const std::string&) override {}
  void AddRow(const LiveRow& row) override {
    std::lock_guard<std::mutex> lock(mutex_);
    rows_.push_back(row);
  }
  void ReportFailure(const FinalMessage& message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.push_back(message.text);
    reasons_.push_back(message.systemReason);
  }
  std::vector<LiveRow> Rows() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rows_;
  }
  std::vector<std::string> Failures() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
  }
  std::vector<std::string> Reasons() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reasons_;
  }

 private:
  std::mutex mutex_;
  std::vector<LiveRow> rows_;
  std::vector<std::string> failures_;
  std::vector<std::string> reasons_;
};

class LiveEndToEnd : public EmulatorFixture {
 protected:
  void StartLiveLogger() {
    LoggerSimSettings settings = Quiet();
    settings.liveInterval = 100ms;
    settings.liveValues = {"21.4", "1013.2"};
    StartLogger(settings);
    auto config = configuration.Lock();
    config->outputs[0].input = "A1";
    config->outputs[0].alias = "TA";
    config->outputs[1].input = "A2";
    config->outputs[1].alias = "PA";
  }

  bool WaitForRows(std::size_t count) {
    for (int i = 0; i < 1000; ++i) {
      if (sink.Rows().size() >= count) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  RowCounter sink;
};

TEST_F(LiveEndToEnd, MeasurementLinesBecomeRows) {
  StartLiveLogger();
  LiveMeasurement live(link, configuration, sink);
  ASSERT_TRUE(live.Start());
  ASSERT_TRUE(WaitForRows(2));
  live.Stop();
  live.Join();
  const LiveRow row = sink.Rows().front();
  EXPECT_EQ(row.values, (std::vector<std::string>{"21.4", "1013.2"}));
  EXPECT_EQ(row.date.size(), 10u);
  EXPECT_EQ(row.time.size(), 8u);
  EXPECT_TRUE(sink.Failures().empty());
  EXPECT_FALSE(port.IsPortOpen());
  // The reader only listens.
  EXPECT_TRUE(logger->ReceivedLines().empty());
}

TEST_F(LiveEndToEnd, AJobStartedAsTheReaderStopsGetsThePortAfterIt) {
  StartLiveLogger();
  LiveMeasurement live(link, configuration, sink);
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(live.Start());
    ASSERT_TRUE(WaitForRows(round + 1));
    live.Stop();
    // At once, while the reader is still in its last pass: a port held twice would end the job
    // with "COM port used by another application".
    const JobResult result = Run(&CVantrelSetupDoc::StartRetrieve);
    EXPECT_EQ(result.status, JobOk) << "round " << round;
    EXPECT_FALSE(live.ReaderAlive());
  }
  live.Join();
  EXPECT_TRUE(sink.Failures().empty());
}

// The adapter is pulled out while the reader listens: it ends at once with the communication
// error and the reason, and the port is closed.
TEST_F(LiveEndToEnd, AnUnpluggedDeviceEndsTheReadingAtOnceWithTheReason) {
  StartLiveLogger();
  LiveMeasurement live(link, configuration, sink);
  ASSERT_TRUE(live.Start());
  ASSERT_TRUE(WaitForRows(1));
  const auto unplugged = std::chrono::steady_clock::now();
  logger->HangUp();
  for (int i = 0; i < 100 && live.ReaderAlive(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(live.ReaderAlive());
  EXPECT_LT(std::chrono::steady_clock::now() - unplugged, 1s);
  EXPECT_EQ(sink.Failures(), (std::vector<std::string>{"Communication Error. Check PC baud rate setting, please."}));
  EXPECT_EQ(sink.Reasons(), (std::vector<std::string>{"the adapter was unplugged"}));
  EXPECT_EQ(live.LastStatus(), JobCommunicationError);
  EXPECT_FALSE(port.IsPortOpen());
  live.Stop();
  live.Join();
}

// strandix-cli's stop signals: the reading ends at once through the job's stop, and its
// transcript ends with the status "stopped".
TEST_F(LiveEndToEnd, AStopRequestEndsTheReadingAsStopped) {
  StartLiveLogger();
  LiveMeasurement live(link, configuration, sink);
  ASSERT_TRUE(live.Start());
  ASSERT_TRUE(WaitForRows(1));
  const auto stopped = std::chrono::steady_clock::now();
  link.RequestStop();
  // Without the stop the reader would read on for ever; the bound leaves room for a loaded machine.
  for (int i = 0; i < 600 && live.ReaderAlive(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(live.ReaderAlive());
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 3s);
  live.Stop();
  live.Join();
  EXPECT_TRUE(sink.Failures().empty());
  EXPECT_FALSE(port.IsPortOpen());
  EXPECT_TRUE(DeviceIsFree(logger->SlavePath()));
  const std::string transcript = link.GetTranscript().Text();
  EXPECT_NE(transcript.find("End, status stopped: Stopped\n"), std::string::npos) << transcript;
  // The next reading starts afresh.
  ASSERT_TRUE(live.Start());
  ASSERT_TRUE(WaitForRows(sink.Rows().size() + 1));
  live.Stop();
  live.Join();
}

}  // namespace
}  // namespace strandix::testing
