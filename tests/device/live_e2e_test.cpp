// The live reader against the emulated logger through the real serial code, and its hand-off of
// the port to a job started while it stops.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "EmulatorFixture.h"
#include "device/LiveReader.h"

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
  }
  std::vector<LiveRow> Rows() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rows_;
  }
  std::vector<std::string> Failures() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
  }

 private:
  std::mutex mutex_;
  std::vector<LiveRow> rows_;
  std::vector<std::string> failures_;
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

}  // namespace
}  // namespace strandix::testing
