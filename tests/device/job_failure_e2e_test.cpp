// A job that fails leaves the device closed and free for the next program, through the real
// serial code on the emulator's pseudo-terminal.

#include <gtest/gtest.h>

#include "EmulatorFixture.h"
#include "serial_pty.h"

namespace strandix {
namespace {

using JobFailureEndToEndTest = testing::EmulatorFixture;
using testing::DeviceIsFree;

TEST_F(JobFailureEndToEndTest, RefusedSendLeavesTheDeviceFree) {
  LoggerSimSettings settings = Quiet();
  settings.password = "alpine";
  StartLogger(settings);
  configuration.Lock()->settings.securePassword = "wrong";
  EXPECT_EQ(Run(&CVantrelSetupDoc::StartSend).status, JobPasswordRefused);
  EXPECT_FALSE(port.IsPortOpen());
  EXPECT_TRUE(DeviceIsFree(logger->SlavePath()));
}

}  // namespace
}  // namespace strandix
