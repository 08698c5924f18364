#pragma once
// The whole program side of a device job against the emulated logger: the real serial code on
// the emulator's pseudo-terminal (routed as COM5), the real clock, a document and a recording
// host.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "RecordingHost.h"
#include "device/RoutedSerialPort.h"
#include "logger-sim/LoggerSim.h"
#include "script/SetupDocument.h"

namespace strandix::testing {

class EmulatorFixture : public ::testing::Test {
 protected:
  static constexpr int kPort = 5;

  // No measurement lines unless a test asks for them; quick memory-delete counts.
  static LoggerSimSettings Quiet() {
    LoggerSimSettings settings;
    settings.liveInterval = std::chrono::milliseconds(0);
    settings.memoryDeleteInterval = std::chrono::milliseconds(100);
    return settings;
  }

  void StartLogger(LoggerSimSettings settings = Quiet()) {
    logger = std::make_unique<LoggerSimulator>(std::move(settings));
    logger->Start();
    port.Route(kPort, logger->SlavePath());
    link.probe = [](int) { return -1; };
    document.OnNewDocument();
    auto config = configuration.Lock();
    config->pcLink.comPort = "COM" + std::to_string(kPort);
    config->pcLink.pcBaud = "115200";
  }

  JobResult Run(bool (CVantrelSetupDoc::*launcher)()) {
    EXPECT_TRUE((document.*launcher)());
    return document.WaitForJob();
  }

  std::unique_ptr<LoggerSimulator> logger;
  RoutedSerialPort port;
  SystemClock clock;
  DeviceLink link{port, clock};
  SharedConfiguration configuration;
  RecordingHost host;
  CVantrelSetupDoc document{configuration, link, host};
};

}  // namespace strandix::testing
