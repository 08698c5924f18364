// Ports-directory entries that point at the stable /dev/serial names, and the description of a
// port's device for the ports listing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "device/PortNames.h"
#include "device/SerialPort.h"
#include "device/SystemInfo.h"
#include "serial_pty.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;

struct StableCase {
  const char* name;
  const char* folder;  // under the fake /dev/serial
  const char* entry;
};
void PrintTo(const StableCase& c, std::ostream* os) { *os << c.name; }

class StablePortNameTest : public ::testing::TestWithParam<StableCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/strandix-stable-XXXXXX";
    root_ = ::mkdtemp(pattern);
    fs::create_directories(root_ / "ports");
    fs::create_directories(root_ / "serial" / GetParam().folder);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

// The entry names a by-id or by-path link (as udev makes them), which names the terminal; the
// port opens through both links and a replug that renames the terminal only moves the link.
TEST_P(StablePortNameTest, EntryThroughAStableLinkOpens) {
  testing::PseudoTerminal pty;
  const fs::path stable = root_ / "serial" / GetParam().folder / GetParam().entry;
  fs::create_symlink(pty.SlavePath(), stable);
  fs::create_symlink(stable, root_ / "ports" / "COM7");
  testing::ScopedEnvironment portsDir{"STRANDIX_PORTS_DIR", (root_ / "ports").string()};

  EXPECT_EQ(PortDevicePath(7), stable.string());
  CSerialPort port;
  EXPECT_NO_THROW(OpenEightNoneOne(port, 7, 115200));
  EXPECT_TRUE(port.IsPortOpen());
  port.Close();
  EXPECT_EQ(ResolveDevice(SystemRoot{}, stable.string()), pty.SlavePath());
}

INSTANTIATE_TEST_SUITE_P(
    Links, StablePortNameTest,
    ::testing::Values(StableCase{"ById", "by-id", "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"},
                      StableCase{"ByPath", "by-path", "pci-0000:00:14.0-usb-0:1:1.0-port0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace strandix
