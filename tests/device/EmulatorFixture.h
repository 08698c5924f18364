#pragma once
// The whole program side of a device job against the emulated logger: the real serial code on
// the emulator's pseudo-terminal (routed as COM5), the real clock, a document and a recording
// host.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "RecordingHost.h"
#include "device/RoutedSerialPort.h"
#include "logger-sim/LoggerSim.h"
#include "document/SetupDocument.h"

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
    if (splitSeed) settings.splitSeed = splitSeed;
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

  // Set: the logger cuts every reply into random pieces with this seed.
  std::optional<std::uint32_t> splitSeed;
  std::unique_ptr<LoggerSimulator> logger;
  RoutedSerialPort port;
  SystemClock clock;
  DeviceLink link{port, clock};
  SharedConfiguration configuration;
  RecordingHost host;
  CVantrelSetupDoc document{configuration, link, host};
};

// A test run twice: with whole replies, and with every reply cut into random pieces at random
// moments, as a USB adapter delivers them (the seed makes a failure reproducible).
class SplitReplyFixture : public EmulatorFixture,
                          public ::testing::WithParamInterface<std::optional<std::uint32_t>> {
 protected:
  SplitReplyFixture() { splitSeed = GetParam(); }
};

inline auto SplitReplyModes() {
  return ::testing::Values(std::optional<std::uint32_t>(), std::optional<std::uint32_t>(9));
}

inline std::string SplitReplyName(
    const ::testing::TestParamInfo<std::optional<std::uint32_t>>& info) {
  return info.param ? "SplitSeed" + std::to_string(*info.param) : "WholeReplies";
}

}  // namespace strandix::testing
