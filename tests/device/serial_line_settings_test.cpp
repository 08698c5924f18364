// The line settings of Open: what each one makes of a real pseudo-terminal's termios, the full
// termios mapping (a pseudo-terminal keeps only part of it), the settings an RFC 2217 server is
// sent, and the refusal of settings outside their lists before anything is touched.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "device/NetworkSerialLink.h"
#include "device/SerialPort.h"
#include "device/TelnetCodec.h"
#include "device/TermiosLine.h"
#include "loopback_listener.h"
#include "serial_pty.h"

namespace strandix {
namespace {

using testing::DeviceIsFree;
using testing::PseudoTerminal;

template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// The terminal's settings as the far end sees them: termios calls on a pseudo-terminal's master
// act on its slave, so they work while the port holds the slave exclusively.
termios SettingsOf(const PseudoTerminal& pty) {
  termios settings{};
  EXPECT_EQ(::tcgetattr(pty.Master(), &settings), 0);
  return settings;
}

// ---- every setting of the tables on a pseudo-terminal ------------------------------------------

// The bits a pseudo-terminal keeps. It always frames 8 data bits and drops PARENB, so parity
// shows only as PARODD and CMSPAR (Even then looks like None); the full mapping, PARENB and the
// character size included, is checked on TermiosLineOf below.
constexpr tcflag_t kKeptControlBits = PARODD | CMSPAR | CSTOPB | CRTSCTS;
constexpr tcflag_t kSoftwareFlowBits = IXON | IXOFF | IXANY;

struct LineCase {
  const char* name;
  Parity parity;
  StopBits stopBits;
  FlowControl flowControl;
  tcflag_t controlBits;  // of kKeptControlBits
  tcflag_t inputBits;    // of kSoftwareFlowBits
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineSettingsOnATerminalTest : public ::testing::TestWithParam<LineCase> {
 protected:
  PseudoTerminal pty;
  CSerialPort port;
};

TEST_P(LineSettingsOnATerminalTest, OpenPutsTheSettingIntoTheTerminal) {
  const LineCase& c = GetParam();
  port.Open(pty.SlavePath(), 9600, c.parity, 8, c.stopBits, c.flowControl, false);
  ASSERT_TRUE(port.IsPortOpen());
  const termios settings = SettingsOf(pty);
  EXPECT_EQ(settings.c_cflag & kKeptControlBits, c.controlBits);
  EXPECT_EQ(settings.c_iflag & kSoftwareFlowBits, c.inputBits);
  EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(::cfgetospeed(&settings), static_cast<speed_t>(B9600));
  if (c.flowControl == FlowControl::XonXoff) {
    EXPECT_EQ(settings.c_cc[VSTART], 0x11);
    EXPECT_EQ(settings.c_cc[VSTOP], 0x13);
  }
}

constexpr auto kNoParity = Parity::None;
constexpr auto kOneStop = StopBits::One;
constexpr auto kNoFlow = FlowControl::None;

INSTANTIATE_TEST_SUITE_P(
    Tables, LineSettingsOnATerminalTest,
    ::testing::Values(
        LineCase{"EightNoneOne", kNoParity, kOneStop, kNoFlow, 0, 0},
        LineCase{"ParityOdd", Parity::Odd, kOneStop, kNoFlow, PARODD, 0},
        LineCase{"ParityEven", Parity::Even, kOneStop, kNoFlow, 0, 0},
        LineCase{"ParityMark", Parity::Mark, kOneStop, kNoFlow, PARODD | CMSPAR, 0},
        LineCase{"ParitySpace", Parity::Space, kOneStop, kNoFlow, CMSPAR, 0},
        // Linux has no one and a half stop bits; two take their place.
        LineCase{"StopBitsOneAndHalf", kNoParity, StopBits::OneAndHalf, kNoFlow, CSTOPB, 0},
        LineCase{"StopBitsTwo", kNoParity, StopBits::Two, kNoFlow, CSTOPB, 0},
        // Every hardware handshake is RTS/CTS on Linux.
        LineCase{"FlowCtsRts", kNoParity, kOneStop, FlowControl::CtsRts, CRTSCTS, 0},
        LineCase{"FlowCtsDtr", kNoParity, kOneStop, FlowControl::CtsDtr, CRTSCTS, 0},
        LineCase{"FlowDsrRts", kNoParity, kOneStop, FlowControl::DsrRts, CRTSCTS, 0},
        LineCase{"FlowDsrDtr", kNoParity, kOneStop, FlowControl::DsrDtr, CRTSCTS, 0},
        LineCase{"FlowXonXoff", kNoParity, kOneStop, FlowControl::XonXoff, 0, IXON | IXOFF}),
    CaseName<LineCase>);

TEST(LineSettingsOnATerminal, ReopeningWithTheUsualLineClearsEarlierSettings) {
  PseudoTerminal pty;
  CSerialPort port;
  port.Open(pty.SlavePath(), 9600, Parity::Mark, 8, StopBits::Two, FlowControl::XonXoff, false);
  port.Open(pty.SlavePath(), 9600, Parity::None, 8, StopBits::One, FlowControl::CtsRts, false);
  OpenEightNoneOne(port, pty.SlavePath(), 9600);
  const termios settings = SettingsOf(pty);
  EXPECT_EQ(settings.c_cflag & kKeptControlBits, 0u);
  EXPECT_EQ(settings.c_iflag & kSoftwareFlowBits, 0u);
}

// ---- the full termios mapping ------------------------------------------------------------------

TEST(TermiosLineTest, ParityAndCharacterSizeReachTheControlFlags) {
  struct ParityCase {
    Parity parity;
    tcflag_t flags;
  };
  for (const ParityCase c : {ParityCase{Parity::None, 0}, ParityCase{Parity::Odd, PARENB | PARODD},
                             ParityCase{Parity::Even, PARENB},
                             ParityCase{Parity::Mark, PARENB | PARODD | CMSPAR},
                             ParityCase{Parity::Space, PARENB | CMSPAR}}) {
    SCOPED_TRACE(static_cast<int>(c.parity));
    termios settings{};
    // Every parity bit set beforehand: what the setting does not ask for must be cleared.
    settings.c_cflag = PARENB | PARODD | CMSPAR;
    ApplyTermiosLine(settings, TermiosLineOf(9600, c.parity, 8, StopBits::One, FlowControl::None));
    EXPECT_EQ(settings.c_cflag & (PARENB | PARODD | CMSPAR), c.flags);
  }
  struct SizeCase {
    std::uint8_t dataBits;
    tcflag_t size;
  };
  for (const SizeCase c : {SizeCase{5, CS5}, SizeCase{6, CS6}, SizeCase{7, CS7}, SizeCase{8, CS8}}) {
    SCOPED_TRACE(int{c.dataBits});
    termios settings{};
    ApplyTermiosLine(settings, TermiosLineOf(9600, Parity::None, c.dataBits, StopBits::One,
                                             FlowControl::None));
    EXPECT_EQ(settings.c_cflag & CSIZE, c.size);
  }
}

// ---- settings outside their lists --------------------------------------------------------------

struct BadSettingCase {
  const char* name;
  Parity parity;
  std::uint8_t dataBits;
  StopBits stopBits;
  FlowControl flowControl;
};

void PrintTo(const BadSettingCase& c, std::ostream* os) { *os << c.name; }

class BadLineSettingTest : public ::testing::TestWithParam<BadSettingCase> {
 protected:
  void OpenBad(const std::string& device) {
    const BadSettingCase& c = GetParam();
    port.Open(device, 9600, c.parity, c.dataBits, c.stopBits, c.flowControl, false);
  }

  PseudoTerminal pty;
  CSerialPort port;
};

TEST_P(BadLineSettingTest, RaisesInvalidArgumentAndLeavesThePortClosedAndTheDeviceUntouched) {
  OpenEightNoneOne(port, pty.SlavePath(), 2400);
  const termios before = SettingsOf(pty);
  try {
    OpenBad(pty.SlavePath());
    FAIL() << "no exception";
  } catch (const CSerialException& error) {
    EXPECT_EQ(error.m_dwError, static_cast<std::uint32_t>(EINVAL));
  }
  EXPECT_FALSE(port.IsPortOpen());  // the port open before is closed, no other opened
  EXPECT_TRUE(DeviceIsFree(pty.SlavePath()));
  const termios after = SettingsOf(pty);
  EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_P(BadLineSettingTest, IsRefusedBeforeTheDeviceIsOpened) {
  // A missing device would raise ENOENT; the setting is refused before the device is looked at.
  try {
    OpenBad("/dev/strandix-no-such-port");
    FAIL() << "no exception";
  } catch (const CSerialException& error) {
    EXPECT_EQ(error.m_dwError, static_cast<std::uint32_t>(EINVAL));
  }
  EXPECT_FALSE(port.IsPortOpen());
}

// ---- the settings an RFC 2217 server is sent ---------------------------------------------------

// A listener that takes one connection and keeps what it was sent until the other side closes.
class SilentServer {
 public:
  SilentServer() { fd_ = testing::ListenOnLoopback(port_); }
  ~SilentServer() { ::close(fd_); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

  // Everything the one connection carried; the client must have closed it.
  std::string Received() const {
    const int peer = ::accept(fd_, nullptr, nullptr);
    std::string bytes;
    char chunk[256];
    ssize_t got = 0;
    while ((got = ::recv(peer, chunk, sizeof chunk, 0)) > 0) bytes.append(chunk, static_cast<std::size_t>(got));
    ::close(peer);
    return bytes;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

std::string ComPortCommand(unsigned char command, unsigned char value) {
  return telnet::ComPortCommandBytes(command, std::string(1, static_cast<char>(value)));
}

struct Rfc2217Case {
  const char* name;
  Parity parity;
  std::uint8_t dataBits;
  StopBits stopBits;
  FlowControl flowControl;
  unsigned char parityValue;
  unsigned char stopSizeValue;
  unsigned char controlValue;
};

void PrintTo(const Rfc2217Case& c, std::ostream* os) { *os << c.name; }

class Rfc2217LineSettingsTest : public ::testing::TestWithParam<Rfc2217Case> {};

TEST_P(Rfc2217LineSettingsTest, TheServerIsSentEachSettingsValue) {
  const Rfc2217Case& c = GetParam();
  SilentServer server;
  NetworkLimits limits;
  limits.connect = std::chrono::milliseconds(200);  // the server never answers the rate
  const auto link = MakeNetworkSerialLink(server.Url(), limits);
  EXPECT_THROW(link->Open(0, 9600, c.parity, c.dataBits, c.stopBits, c.flowControl, false),
               CSerialException);
  const std::string expected = ComPortCommand(telnet::kSetDataSize, c.dataBits) +
                               ComPortCommand(telnet::kSetParity, c.parityValue) +
                               ComPortCommand(telnet::kSetStopSize, c.stopSizeValue) +
                               ComPortCommand(telnet::kSetControl, c.controlValue) +
                               telnet::ComPortCommandBytes(telnet::kSetBaudRate, telnet::BaudRateValue(9600));
  EXPECT_NE(server.Received().find(expected), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Rfc2217LineSettingsTest,
    ::testing::Values(
        Rfc2217Case{"EightNoneOne", kNoParity, 8, kOneStop, kNoFlow, telnet::kParityNone,
                    telnet::kStopOne, telnet::kControlNone},
        Rfc2217Case{"SevenOddOneAndHalfHardware", Parity::Odd, 7, StopBits::OneAndHalf,
                    FlowControl::DsrDtr, telnet::kParityOdd, telnet::kStopOneAndHalf,
                    telnet::kControlHardware},
        Rfc2217Case{"FiveMarkTwoXonXoff", Parity::Mark, 5, StopBits::Two, FlowControl::XonXoff,
                    telnet::kParityMark, telnet::kStopTwo, telnet::kControlXonXoff},
        Rfc2217Case{"SixEvenOneCtsRts", Parity::Even, 6, kOneStop, FlowControl::CtsRts,
                    telnet::kParityEven, telnet::kStopOne, telnet::kControlHardware},
        Rfc2217Case{"EightSpaceOneNone", Parity::Space, 8, kOneStop, kNoFlow, telnet::kParitySpace,
                    telnet::kStopOne, telnet::kControlNone}),
    CaseName<Rfc2217Case>);

TEST_P(BadLineSettingTest, AnRfc2217ServerIsSentNothingAndTheLinkCloses) {
  const BadSettingCase& c = GetParam();
  SilentServer server;
  const auto link = MakeNetworkSerialLink(server.Url());
  try {
    link->Open(0, 9600, c.parity, c.dataBits, c.stopBits, c.flowControl, false);
    FAIL() << "no exception";
  } catch (const CSerialException& error) {
    EXPECT_EQ(error.m_dwError, static_cast<std::uint32_t>(EINVAL));
  }
  EXPECT_FALSE(link->IsPortOpen());
  EXPECT_EQ(server.Received(), "");
}

INSTANTIATE_TEST_SUITE_P(
    OutOfRange, BadLineSettingTest,
    ::testing::Values(
        BadSettingCase{"ParityFive", static_cast<Parity>(5), 8, kOneStop, kNoFlow},
        BadSettingCase{"ParityMinusOne", static_cast<Parity>(-1), 8, kOneStop, kNoFlow},
        BadSettingCase{"StopBitsThree", kNoParity, 8, static_cast<StopBits>(3), kNoFlow},
        BadSettingCase{"FlowControlSix", kNoParity, 8, kOneStop, static_cast<FlowControl>(6)},
        BadSettingCase{"FlowControlNine", kNoParity, 8, kOneStop, static_cast<FlowControl>(9)},
        BadSettingCase{"DataBitsFour", kNoParity, 4, kOneStop, kNoFlow},
        BadSettingCase{"DataBitsNine", kNoParity, 9, kOneStop, kNoFlow},
        BadSettingCase{"DataBitsZero", kNoParity, 0, kOneStop, kNoFlow}),
    CaseName<BadSettingCase>);

}  // namespace
}  // namespace strandix
