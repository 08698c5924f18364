// Closing the program while a job talks to a device that stopped taking data: the job ends
// within about a second, through the real serial code on the emulator's pseudo-terminal.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "EmulatorFixture.h"
#include "serial_pty.h"

namespace strandix {
namespace {

using namespace std::chrono_literals;
using JobStopEndToEndTest = testing::EmulatorFixture;

TEST_F(JobStopEndToEndTest, StopEndsAJobOnADeviceThatTakesNothing) {
  LoggerSimSettings settings = Quiet();
  settings.takesNothing = true;
  StartLogger(settings);
  ASSERT_TRUE(testing::FillOutputUntilBlocked(logger->SlavePath()));
  ASSERT_TRUE(document.StartRetrieve());
  std::this_thread::sleep_for(200ms);

  const auto stopRequested = std::chrono::steady_clock::now();
  std::future<void> stopping = std::async(std::launch::async, [this] { document.StopJob(); });
  const bool ended = stopping.wait_for(5s) == std::future_status::ready;
  const auto took = std::chrono::steady_clock::now() - stopRequested;
  if (!ended) logger->Configure([](LoggerSimSettings& s) { s.takesNothing = false; });
  stopping.wait();
  EXPECT_TRUE(ended);
  EXPECT_LT(took, 1500ms);
  const JobResult result = document.WaitForJob();
  EXPECT_TRUE(result.stopped);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_FALSE(port.IsPortOpen());
}

}  // namespace
}  // namespace strandix
