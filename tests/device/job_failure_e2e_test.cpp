// A job that fails leaves the device closed and free for the next program, through the real
// serial code on the emulator's pseudo-terminal.

#include <gtest/gtest.h>
#include <sys/file.h>

#include "EmulatorFixture.h"

namespace strandix {
namespace {

// True when another program could take the device's lock: nobody holds it.
bool DeviceIsFree(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

using JobFailureEndToEndTest = testing::EmulatorFixture;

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
