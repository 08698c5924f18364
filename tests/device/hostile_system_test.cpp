// The port doctor and the ports listing on a hostile system tree: FIFOs and links to /dev/zero
// where /proc, /sys and /run/lock hold files, and names and descriptor strings that carry
// terminal escapes, line ends and numbers that do not fit. Each diagnosis runs in a child
// process, so that one that hangs fails the test instead of hanging it.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "device/PortDoctor.h"
#include "device/SystemFiles.h"
#include "device/SystemInfo.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Builds a small /dev, /proc, /sys and /run/lock tree in a temporary directory, makes parts of it
// hostile and checks what the diagnosis says of it. SetUp lays out a healthy tree and a test
// overwrites parts of it. Diagnose comes after that, because its forked child reads the tree as it
// then stands and sends its findings back through a pipe. The later tests need no tree and give
// text straight to the escaping and parsing functions.
constexpr const char* kUsb = "/sys/devices/pci0000:00/usb1/1-1";
constexpr const char* kPortDirectory = "/sys/devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0";

// One FTDI adapter on ttyUSB0, as sysfs shows it, and an empty /proc.
class HostileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/strandix-hostile-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array. root_ takes
    // its own copy before the array goes out of scope.
    root_ = ::mkdtemp(pattern);
    Write("/dev/ttyUSB0", "");
    Write(std::string(kUsb) + "/idVendor", "0403\n");
    Write(std::string(kUsb) + "/idProduct", "6001\n");
    Write(std::string(kUsb) + "/product", "FT232R USB UART\n");
    Write(std::string(kPortDirectory) + "/latency_timer", "16\n");
    fs::create_directories(Path("/sys/bus/usb-serial/drivers/ftdi_sio"));
    // The target is relative so that it stays inside the fixture; an absolute one would lead to
    // the real /sys. Six steps up from the ttyUSB0 directory pass 1-1:1.0, 1-1, usb1, pci0000:00
    // and devices and end at sys. The directory that holds the link exists because latency_timer
    // was written first.
    fs::create_symlink("../../../../../../bus/usb-serial/drivers/ftdi_sio", Path(std::string(kPortDirectory) + "/driver"));
    fs::create_directories(Path("/sys/class/tty/ttyUSB0"));
    fs::create_symlink("../../../devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0", Path("/sys/class/tty/ttyUSB0/device"));
    Write("/proc/locks", "");
    fs::create_directories(Path("/run/lock"));
  }
  // remove_all deletes symbolic links themselves and does not follow them, so the links to
  // /dev/zero and the relative ones are harmless here.
  void TearDown() override { fs::remove_all(root_); }

  // Joins by plain concatenation, because the / operator of fs::path drops its left side when the
  // right side is absolute, which would lead out of the fixture.
  std::string Path(const std::string& absolute) const { return root_.string() + absolute; }
  // Replaces the content of an existing file. Call it before Fifo or LinkToZero on the same path:
  // opening a FIFO for writing blocks until a reader comes, and a link would be followed.
  void Write(const std::string& absolute, const std::string& content) const {
    fs::create_directories(fs::path(Path(absolute)).parent_path());
    std::ofstream(Path(absolute)) << content;
  }
  // Nothing ever opens the FIFO for writing, so an ordinary blocking open for reading would wait
  // for ever. The old entry goes first because mkfifo fails on an existing name.
  void Fifo(const std::string& absolute) const {
    fs::create_directories(fs::path(Path(absolute)).parent_path());
    fs::remove(Path(absolute));
    ASSERT_EQ(::mkfifo(Path(absolute).c_str(), 0666), 0) << absolute;
  }
  // Here the open succeeds but the data has no end, so a reader that goes on until end of file
  // would never finish. The target is absolute on purpose, to reach the real device outside the
  // tree.
  void LinkToZero(const std::string& absolute) const {
    fs::create_directories(fs::path(Path(absolute)).parent_path());
    fs::remove(Path(absolute));
    fs::create_symlink("/dev/zero", Path(absolute));
  }

  // The doctor's lines for ttyUSB0, or nothing when it did not end within the limit.
  std::optional<std::string> Diagnose(std::chrono::milliseconds limit = 5s) const {
    int output[2];
    if (::pipe(output) != 0) return std::nullopt;
    const pid_t child = ::fork();
    // The child leaves through _exit, so it neither returns into the test runner nor runs the exit
    // handlers and stream flushes it inherited from the parent.
    if (child == 0) {
      ::close(output[0]);
      std::string text;
      // The credentials are fixed, so the diagnosis is not given those of whoever runs the test.
      for (const Finding& finding : DiagnosePort(SystemRoot{root_.string()}, Credentials{0, "root", {0}, {0}},
                                                 "COM33", "/dev/ttyUSB0")) {
        text += FormatFinding(finding) + "\n";
      }
      (void)!::write(output[1], text.data(), text.size());
      ::_exit(0);
    }
    ::close(output[1]);
    // The parent has closed its own write end, so once the child exits no writer is left and read
    // returns 0. That end of file is the sign that the diagnosis ended.
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd request{output[0], POLLIN, 0};
      // Waits in slices of 20 ms, so that the deadline is checked again even when the child never
      // writes anything.
      if (::poll(&request, 1, 20) <= 0) continue;
      char chunk[4096];
      const ssize_t got = ::read(output[0], chunk, sizeof chunk);
      if (got <= 0) {
        ended = true;
        break;
      }
      text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(output[0]);
    // Must come before waitpid, which would otherwise wait for ever on a child stuck in an open or
    // an endless read.
    if (!ended) ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (!ended) return std::nullopt;
    return text;
  }

  fs::path root_;
};

// The name becomes the last part of the test's name, so it may hold only letters, digits and
// underscores and must be unique in the list.
struct NodeCase {
  const char* name;
  const char* path;  // under the root
  bool fifo;         // a FIFO; otherwise a link to /dev/zero
};
void PrintTo(const NodeCase& c, std::ostream* os) { *os << c.name; }

// Takes WithParamInterface, not TestWithParam, because HostileSystem already brings the
// ::testing::Test base and a second one would be ambiguous.
class HostileNodeTest : public HostileSystem, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(HostileNodeTest, TheDoctorEndsAndSkipsIt) {
  // A process 1234 that names itself, so that its name is read too.
  Write("/proc/1234/comm", "bash\n");
  // Comes after the comm file is written, since one case replaces that very file with a FIFO.
  if (GetParam().fifo) {
    Fifo(GetParam().path);
  } else {
    LinkToZero(GetParam().path);
  }
  const std::optional<std::string> lines = Diagnose();
  ASSERT_TRUE(lines.has_value()) << "the doctor did not end within 5 s";
  // Ending is not enough: the findings that do not depend on the bad entry must still be there.
  EXPECT_NE(lines->find("OK   COM33 is /dev/ttyUSB0"), std::string::npos) << *lines;
  EXPECT_NE(lines->find("OK   no other process holds /dev/ttyUSB0"), std::string::npos) << *lines;
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, HostileNodeTest,
    ::testing::Values(NodeCase{"FifoAsUucpLock", "/run/lock/LCK..ttyUSB0", true},
                      NodeCase{"FifoAsProcLocks", "/proc/locks", true},
                      NodeCase{"FifoAsProcessName", "/proc/1234/comm", true},
                      NodeCase{"FifoAsUsbProduct", "/sys/devices/pci0000:00/usb1/1-1/product", true},
                      NodeCase{"FifoAsLatencyTimer", "/sys/devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0/latency_timer",
                               true},
                      NodeCase{"ZeroAsProcLocks", "/proc/locks", false},
                      NodeCase{"ZeroAsUucpLock", "/run/lock/LCK..ttyUSB0", false},
                      NodeCase{"ZeroAsUsbProduct", "/sys/devices/pci0000:00/usb1/1-1/product", false}),
    [](const auto& info) { return std::string(info.param.name); });

// No byte below 32 (the line end of each line aside) and no DEL or C1 control in the text.
bool OnlyPrintableLines(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, a byte such as 0xFF would be negative and count as below 0x20 without
    // this cast.
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7F) return false;
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8, so C2 9B is refused while C2 A0, the no-break
    // space, passes.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return false;
  }
  return true;
}

TEST_F(HostileSystem, SystemStringsAreEscapedAndCannotForgeAFinding) {
  // A process holding the device by a lock file that calls itself a window-title sequence, a
  // stable name with a line end and a forged finding after it, descriptor strings with colours
  // and erase-line, a C1 control and bytes that are no UTF-8.
  const std::string pid = "4242";
  Write("/run/lock/LCK..ttyUSB0", pid + "\n");
  fs::create_directories(Path("/proc/" + pid));
  Write("/proc/" + pid + "/comm", "\x1b]0;owned\x07minicom\n");
  fs::create_directories(Path("/dev/serial/by-id"));
  fs::create_symlink("../../ttyUSB0", Path("/dev/serial/by-id/usb-x\nOK   injected"));
  Write(std::string(kUsb) + "/product", "\x1b[31mRED\x1b[2K\xc2\x9b\xff\n");
  Write(std::string(kPortDirectory) + "/latency_timer", "99999999999999999999\n");

  const std::optional<std::string> lines = Diagnose();
  ASSERT_TRUE(lines.has_value());
  EXPECT_TRUE(OnlyPrintableLines(*lines)) << *lines;
  // Searches with the line end in front, because the words themselves stay in the output as part
  // of the escaped link name. Only at the start of a line would they pass for a finding.
  EXPECT_EQ(lines->find("\nOK   injected"), std::string::npos) << *lines;
  EXPECT_NE(lines->find("also known as /dev/serial/by-id/usb-x\\x0aOK   injected"), std::string::npos) << *lines;
  EXPECT_NE(lines->find("(\\x1b]0;owned\\x07minicom), lock file /run/lock/LCK..ttyUSB0"), std::string::npos)
      << *lines;
  EXPECT_NE(lines->find("\\x1b[31mRED\\x1b[2K\\u009b\\xff"), std::string::npos) << *lines;
  // A latency that does not fit is not shown as a number at all.
  EXPECT_EQ(lines->find("latency timer"), std::string::npos) << *lines;

  // The listing reads the same tree in this process and must escape and drop the same values as
  // the doctor.
  const PortDescription description = DescribePortDevice(SystemRoot{root_.string()}, "/dev/ttyUSB0");
  EXPECT_EQ(description.stableName, "/dev/serial/by-id/usb-x\\x0aOK   injected");
  EXPECT_EQ(description.info.product, "\\x1b[31mRED\\x1b[2K\\u009b\\xff");
  EXPECT_FALSE(description.info.latencyTimerMs.has_value());
}

// Twenty nines exceed even 64 bits. The number stands both in the lock file and as a directory
// under /proc, so neither place may wrap or clamp it into some real process id.
TEST_F(HostileSystem, ProcessIdsThatDoNotFitAreSkipped) {
  Write("/run/lock/LCK..ttyUSB0", "99999999999999999999\n");
  fs::create_directories(Path("/proc/99999999999999999999"));
  Write("/proc/99999999999999999999/comm", "ModemManager\n");
  const std::optional<std::string> lines = Diagnose();
  ASSERT_TRUE(lines.has_value());
  EXPECT_NE(lines->find("OK   no other process holds /dev/ttyUSB0"), std::string::npos) << *lines;
  EXPECT_EQ(lines->find("ModemManager runs"), std::string::npos) << *lines;
}

struct TextCase {
  const char* name;
  std::string raw;
  std::string shown;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class DisplayableTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DisplayableTextTest, EscapesWhatATerminalWouldObey) {
  EXPECT_EQ(DisplayableText(GetParam().raw), GetParam().shown);
}

// The C1 literal is split in two because a hex escape takes in every hex digit that follows, so
// \x9b31 would be one escape. In InvalidUtf8 the C3 lacks its continuation byte, so it alone is
// escaped and the bracket after it stays. The overlong forms of the slash and the surrogate U+D800
// are escaped byte by byte.
INSTANTIATE_TEST_SUITE_P(
    Texts, DisplayableTextTest,
    ::testing::Values(TextCase{"Plain", "FT232R USB UART", "FT232R USB UART"},
                      TextCase{"Utf8Kept", "M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x94\x8c", "M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x94\x8c"},
                      TextCase{"LineEndsAndTab", "a\r\nb\tc", "a\\x0d\\x0ab\\x09c"},
                      TextCase{"EscapeAndDelete", "\x1b[2K\x7f", "\\x1b[2K\\x7f"},
                      TextCase{"C1Control", "\xc2\x9b" "31m", "\\u009b31m"},
                      TextCase{"InvalidUtf8", "\xff\xc3(\xe2\x82", "\\xff\\xc3(\\xe2\\x82"},
                      TextCase{"Overlong", "\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
                      TextCase{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseDecimalTest, TakesOnlyDigitsThatFit) {
  EXPECT_EQ(ParseDecimal("16"), 16);
  EXPECT_EQ(ParseDecimal("2147483647"), 2147483647);
  // 2147483648 is one above the largest 32-bit int. Signs, blanks and other notations are refused
  // whole, not read up to the first bad character.
  for (const char* text : {"", "2147483648", "99999999999999999999", "-1", "+1", " 1", "1 ", "0x10", "1e3"}) {
    EXPECT_FALSE(ParseDecimal(text).has_value()) << text;
  }
}

TEST(ParseProcLocksTest, ReadsFlockLinesAndSkipsTheRest) {
  const std::vector<LockEntry> locks = ParseProcLocks(
      "1: FLOCK  ADVISORY  WRITE 800 08:01:5678 0 EOF\n"
      "2: -> FLOCK  ADVISORY  WRITE 801 08:01:5678 0 EOF\n"
      "3: FLOCK  ADVISORY  WRITE 99999999999999999999 08:01:5678 0 EOF\n"
      "4: FLOCK  ADVISORY  WRITE 802 08:01:99999999999999999999999 0 EOF\n"
      "5: POSIX  ADVISORY  READ 803 fd:00:42 0 EOF");
  ASSERT_EQ(locks.size(), 2u);
  EXPECT_EQ(locks[0].pid, 800);
  EXPECT_EQ(locks[0].major, 8u);
  EXPECT_EQ(locks[0].minor, 1u);
  EXPECT_EQ(locks[0].inode, 5678u);
  EXPECT_EQ(locks[1].pid, 803);
  // Device numbers are hexadecimal: fd is 253. The 08:01 of the first line would read the same in
  // decimal.
  EXPECT_EQ(locks[1].major, 0xFDu);
}

}  // namespace
}  // namespace strandix
