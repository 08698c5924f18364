// COM port numbers to devices, and the trial open that fills the page's port list.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "device/PortNames.h"
#include "device/SerialPort.h"
#include "serial_pty.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;
using testing::PseudoTerminal;
using testing::ScopedEnvironment;

// Owns a fresh folder under /tmp for the length of a test and removes it with its content at the
// end.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/strandix-ports-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TemporaryDirectory() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// An empty device means that the number has no default.
struct DefaultCase {
  int port;
  const char* device;
};
// How a case is named in test listings and failure reports.
void PrintTo(const DefaultCase& c, std::ostream* os) { *os << "COM" << c.port; }

class DefaultMappingTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultMappingTest, MapsTheNumberToItsDevice) {
  EXPECT_EQ(DefaultPortDevice(GetParam().port), GetParam().device);
}

// Tests both ends of each block of 32 numbers. COM33 is the first USB port, 33 - 33 = 0, and COM64
// the last, 64 - 33 = 31. From 97 on, and for zero or less, there is no device.
INSTANTIATE_TEST_SUITE_P(
    Ranges, DefaultMappingTest,
    ::testing::Values(DefaultCase{1, "/dev/ttyS0"}, DefaultCase{32, "/dev/ttyS31"},
                      DefaultCase{33, "/dev/ttyUSB0"}, DefaultCase{64, "/dev/ttyUSB31"},
                      DefaultCase{65, "/dev/ttyACM0"}, DefaultCase{96, "/dev/ttyACM31"},
                      DefaultCase{97, ""}, DefaultCase{255, ""}, DefaultCase{0, ""},
                      DefaultCase{-3, ""}));

class PortsDirectoryTest : public ::testing::Test {
 protected:
  // Must stand before portsDir, which takes its path. Members are destroyed in reverse order, so
  // the variable is dealt with before the folder goes.
  TemporaryDirectory directory;
  ScopedEnvironment portsDir{"STRANDIX_PORTS_DIR", directory.Path().string()};
};

// The target need not exist: the link is read, not opened.
TEST_F(PortsDirectoryTest, SymlinkEntryNamesItsTarget) {
  fs::create_symlink("/dev/pts/77", directory.Path() / "COM5");
  EXPECT_EQ(PortDevicePath(5), "/dev/pts/77");
}

TEST_F(PortsDirectoryTest, RelativeSymlinkIsTakenFromTheDirectory) {
  fs::create_symlink("logger", directory.Path() / "COM6");
  EXPECT_EQ(PortDevicePath(6), (directory.Path() / "logger").string());
}

// Blanks around the path are cut off and the second line is ignored.
TEST_F(PortsDirectoryTest, FileEntryNamesThePathOnItsFirstLine) {
  std::ofstream(directory.Path() / "COM200") << "  /dev/ttyUSB3  \nignored\n";
  EXPECT_EQ(PortDevicePath(200), "/dev/ttyUSB3");
}

// COM150 has neither an entry nor a default, so the answer is empty.
TEST_F(PortsDirectoryTest, EntryOverridesTheDefaultAndOthersKeepIt) {
  std::ofstream(directory.Path() / "COM1") << "/dev/ttyUSB0\n";
  EXPECT_EQ(PortDevicePath(1), "/dev/ttyUSB0");
  EXPECT_EQ(PortDevicePath(2), "/dev/ttyS1");
  EXPECT_EQ(PortDevicePath(150), "");
}

TEST(PortsDirectoryLocationTest, VariableElseTheUsersConfiguration) {
  // Set for the whole test, so that the second half shows the variable winning over the home
  // folder.
  ScopedEnvironment home("HOME", "/home/tech");
  {
    ScopedEnvironment portsDir("STRANDIX_PORTS_DIR", std::nullopt);
    EXPECT_EQ(PortsDirectory(), "/home/tech/.config/StrandixSetup/ports");
  }
  ScopedEnvironment portsDir("STRANDIX_PORTS_DIR", "/srv/ports");
  EXPECT_EQ(PortsDirectory(), "/srv/ports");
}

// The bytes must come out at the other end of the pseudo-terminal, which proves that the number
// led through the entry to that device.
TEST_F(PortsDirectoryTest, OpenByNumberReachesTheEntrysDevice) {
  PseudoTerminal pty;
  fs::create_symlink(pty.SlavePath(), directory.Path() / "COM9");
  CSerialPort port;
  OpenEightNoneOne(port, 9, 9600);
  port.SetTimeouts(kJobTimeouts);
  port.WriteEx("?\r", 2);
  EXPECT_EQ(pty.Receive(), "?\r");
}

TEST_F(PortsDirectoryTest, ProbeOfAFreePortSucceedsAndLeavesItClosed) {
  PseudoTerminal pty;
  fs::create_symlink(pty.SlavePath(), directory.Path() / "COM12");
  EXPECT_EQ(ProbePort(12), 1);
  const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  // The lock would be refused if the probe had left its own locked descriptor open.
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

TEST_F(PortsDirectoryTest, ProbeOfAMissingOrHeldPortFails) {
  fs::create_symlink("/dev/strandix-missing", directory.Path() / "COM3");
  EXPECT_EQ(ProbePort(3), -1);
  EXPECT_EQ(ProbePort(250), -1);  // no entry, no default device

  PseudoTerminal pty;
  fs::create_symlink(pty.SlavePath(), directory.Path() / "COM4");
  const int holder = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  // A flock belongs to the open file and not to the process, so this lock stands in the probe's
  // way although both run in the same process.
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(ProbePort(4), -1);
  ::close(holder);
}

// The return value is -1 whatever went wrong; the trace on stderr carries the reason.
TEST_F(PortsDirectoryTest, ProbeTracesTheReason) {
  ScopedEnvironment trace("STRANDIX_TRACE", "1");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ProbePort(250), -1);
  const std::string traced = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(traced.find("Handle Exception, Message:No such file or directory\n"),
            std::string::npos);
}

TEST_F(PortsDirectoryTest, NetworkEntryNamesItsAddressAndCountsAsAvailableUnopened) {
  // Nothing listens there: the probe must not try to connect.
  std::ofstream(directory.Path() / "COM20") << "rfc2217://127.0.0.1:1\n";
  std::ofstream(directory.Path() / "COM21") << "socket://[::1]:1\n";
  EXPECT_EQ(PortDevicePath(20), "rfc2217://127.0.0.1:1");
  EXPECT_EQ(ProbePort(20), 1);
  EXPECT_EQ(ProbePort(21), 1);
}

TEST(ReadComPortNumberTest, ReadsTheRestAfterThreeCharactersAsADecimalNumber) {
  struct Case {
    const char* comPort;
    int number;
  };
  // "COM 7" gives 7 because blanks before the digits are skipped. 4294967297 is 2^32 + 1 and would
  // wrap to 1 in 32 bits; the expected result is the largest int instead.
  for (const Case& c : {Case{"COM5", 5}, Case{"COM255", 255}, Case{"COM", 0}, Case{"", 0}, Case{"COM 7", 7},
                        Case{"COMx", 0}, Case{"COM4294967297", std::numeric_limits<int>::max()}}) {
    SCOPED_TRACE(c.comPort);
    EXPECT_EQ(ReadComPortNumber(c.comPort), c.number);
  }
}

// Stricter than ReadComPortNumber: "COM 7" reads as 7 there but is no port name here. A leading
// zero passes, while lower case and a trailing blank do not.
TEST(IsComPortNameTest, TakesComAndOneToThreeDigitsOnly) {
  for (const char* name : {"COM1", "COM05", "COM255"}) EXPECT_TRUE(IsComPortName(name)) << name;
  for (const char* name : {"", "COM", "COM1234", "COM 7", "COMx", "com5", "COM5 ", "XYZ5", "/dev/ttyS0"}) {
    EXPECT_FALSE(IsComPortName(name)) << name;
  }
}

TEST(TraceTest, SilentUnlessSwitchedOn) {
  // Both the empty value and "0" count as switched off.
  for (const char* value : {"", "0"}) {
    ScopedEnvironment trace("STRANDIX_TRACE", std::string(value));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ProbePort(250), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "value '" << value << "'";
  }
}

}  // namespace
}  // namespace strandix
