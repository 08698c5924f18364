#pragma once
// A document for page tests that need no logger: New resets the configuration, "probes" a fixed
// list of COM ports and reads a sensor catalogue from text; the job buttons are recorded.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "device/Clock.h"
#include "device/DeviceLink.h"
#include "device/SerialPort.h"
#include "model/SharedConfiguration.h"
#include "ui/FrameDocument.h"

namespace strandix::test {

class TestDocument : public FrameDocument {
 public:
  TestDocument();

  SharedConfiguration& Configuration() override { return configuration_; }
  DeviceLink& Link() override { return link_; }
  bool NewDocument() override;
  bool NewDocumentWithoutProbe() override;
  void ProbePortsAndLoadCatalogue() override;
  OperationResult OpenDocument(const std::string& path) override;
  OperationResult SaveDocument(const std::string& path) override;
  // Records the job; it "runs" only when acceptJobs is set, until the test clears `running`.
  bool StartJob(JobKind job) override {
    jobs.push_back(job);
    running = acceptJobs;
    return acceptJobs;
  }
  bool JobRunning() const override {
    ++runningChecks;
    return running;
  }
  JobResult LastJobResult() override { return lastResult; }
  void StopJobs() override {}
  // The fake job ends at once, as a stopped job.
  void RequestStop() override {
    ++stopRequests;
    if (!running) return;
    running = false;
    lastResult = JobResult{};
    lastResult.status = JobStopRequested;
    lastResult.stopped = true;
    lastResult.notice = stopNotice;
  }

  std::set<int> availablePorts{1, 2, 10};
  std::vector<SensorEntry> sensors;  // the catalogue New reads
  std::vector<JobKind> jobs;
  bool acceptJobs = false;
  bool running = false;
  JobResult lastResult;
  int stopRequests = 0;
  std::string stopNotice;  // what the fake job's result tells when it is stopped
  int newCount = 0;
  int probeCount = 0;
  mutable int runningChecks = 0;  // how often the window asked whether the job runs

 private:
  SharedConfiguration configuration_;
  CSerialPort port_;
  SystemClock clock_;
  DeviceLink link_;
};

// A catalogue entry offered on the given input rows (1-based).
SensorEntry Sensor(const std::string& kind, const std::string& name, const std::vector<int>& rows);

}  // namespace strandix::test
