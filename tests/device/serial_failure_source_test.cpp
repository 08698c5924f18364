// Every link names its failures at their source: the device (a path, a COM number without one, a
// network address) and the operation that failed, beside the system's reason.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "device/NetworkSerialLink.h"
#include "device/PortLink.h"
#include "device/SerialPort.h"
#include "loopback_listener.h"
#include "serial_pty.h"

namespace strandix {
namespace {

using testing::PseudoTerminal;
using testing::ScopedEnvironment;

// The failure of a call that is expected to fail; nothing when it went through.
std::optional<CSerialException> FailureOf(const std::function<void()>& call) {
  // Catches CSerialException alone; an exception of another type passes through and fails the
  // test. The failure is returned as a copy, so it outlives the catch block and the link that
  // raised it.
  try {
    call();
  } catch (const CSerialException& failure) {
    return failure;
  }
  return std::nullopt;
}

// What one case leaves behind for the checks: the failure and the device it must name.
struct Outcome {
  std::optional<CSerialException> failure;
  // Filled in by the case itself, because pseudo-terminal paths and loopback port numbers are not
  // known until it runs.
  std::string device;
};

struct SourceCase {
  const char* name;
  // Called from the test body, not while the table is built, so terminals and sockets exist just
  // for the duration of their own case.
  std::function<Outcome()> run;
  SerialOperation operation;
  // Either an errno value or one of CSerialException's own codes, such as kPortInUse.
  std::uint32_t error;
  const char* described;  // how Describe() begins, before the device
};

void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name; }

// A link opened on an address through the routing port's own path (PortLink).
Outcome OpenName(const std::string& name) {
  PortLink link;
  return {FailureOf([&] { link.OpenName(name, 9600, Parity::None, 8, StopBits::One, FlowControl::None, false); }),
          name};
}

// A local port nobody listens on.
int ClosedPort() {
  // ListenOnLoopback stores the chosen port number in its argument. Closing the listener at once
  // leaves a number that was just valid but refuses connections.
  int port = 0;
  ::close(testing::ListenOnLoopback(port));
  return port;
}

Outcome MissingPath() { return OpenName("/dev/strandix-no-such-port"); }

// Points the port directory at an empty one, so number 250 has no device behind it. With no path
// to report, the failure must name "COM250".
Outcome ComNumberWithoutDevice() {
  const std::filesystem::path empty = std::filesystem::temp_directory_path() / "strandix-failure-source-ports";
  std::filesystem::create_directories(empty);
  // Has to stay alive until the open below has failed, as the setting is tied to this object's
  // scope.
  const ScopedEnvironment ports("STRANDIX_PORTS_DIR", empty.string());
  CSerialPort port;
  return {FailureOf([&] { OpenEightNoneOne(port, 250, 9600); }), "COM250"};
}

// A regular file can be opened but has no terminal settings, so the failure belongs to Configure
// with ENOTTY and not to Open.
Outcome NotATerminal() {
  char path[] = "/tmp/strandix-not-a-tty-XXXXXX";
  // mkstemp writes the final name into the array, which is why path is a writable buffer and is
  // read after this call.
  const int fd = ::mkstemp(path);
  Outcome outcome = OpenName(path);
  ::close(fd);
  ::unlink(path);
  return outcome;
}

// The terminal itself is fine and opens; 12345 has no termios speed constant, so the failure comes
// from the configure step.
Outcome RateWithoutTermiosForm() {
  PseudoTerminal pty;
  PortLink link;
  return {FailureOf([&] {
            link.OpenName(pty.SlavePath(), 12345, Parity::None, 8, StopBits::One, FlowControl::None, false);
          }),
          pty.SlavePath()};
}

Outcome PortInUse() {
  PseudoTerminal pty;
  // Holds the terminal until the function returns, so the second open in OpenName meets a port in
  // use.
  CSerialPort holder;
  OpenEightNoneOne(holder, pty.SlavePath(), 9600);
  return OpenName(pty.SlavePath());
}

// The port must be open before the master closes, so that the hang-up strikes the read and not the
// open. It has to surface as kDeviceGone, not as a read that merely timed out.
Outcome TerminalHungUpWhileReading() {
  PseudoTerminal pty;
  CSerialPort port;
  OpenEightNoneOne(port, pty.SlavePath(), 9600);
  port.SetTimeouts(kJobTimeouts);
  pty.CloseMaster();
  char buffer[16];
  return {FailureOf([&] { port.ReadEx(buffer, sizeof buffer); }), pty.SlavePath()};
}

Outcome TerminalHungUpWhileWriting() {
  PseudoTerminal pty;
  CSerialPort port;
  OpenEightNoneOne(port, pty.SlavePath(), 9600);
  pty.CloseMaster();
  // Eight bytes: the seven letters and the carriage return.
  return {FailureOf([&] { port.WriteEx("Service\r", 8); }), pty.SlavePath()};
}

// For a network link the device is the whole address including its scheme, not just host and port.
Outcome RefusedConnection() { return OpenName("rfc2217://127.0.0.1:" + std::to_string(ClosedPort())); }

Outcome PeerClosesWhileReading() {
  int port = 0;
  const int listener = testing::ListenOnLoopback(port);
  const std::string name = "socket://127.0.0.1:" + std::to_string(port);
  PortLink link;
  // The kernel completes the connection from the listen queue, so this returns before accept is
  // called and the case needs no second thread.
  link.OpenName(name, 9600, Parity::None, 8, StopBits::One, FlowControl::None, false);
  link.SetTimeouts(kJobTimeouts);
  ::close(::accept(listener, nullptr, nullptr));
  char buffer[16];
  // Stored first so that the listener can be closed afterwards. The peer's close has to be
  // reported as ECONNRESET, not as an empty read.
  Outcome outcome{FailureOf([&] { link.ReadEx(buffer, sizeof buffer); }), name};
  ::close(listener);
  return outcome;
}

// The address lacks a port, so it is refused as an Open failure with EINVAL; Connect is reserved
// for addresses that could be tried.
Outcome MalformedAddress() { return OpenName("socket://logger"); }

class FailureSourceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(FailureSourceTest, NamesDeviceAndOperation) {
  const SourceCase& c = GetParam();
  const Outcome outcome = c.run();
  // Stops here when the call went through, since the next line dereferences the optional.
  ASSERT_TRUE(outcome.failure.has_value()) << "no failure";
  const CSerialException& failure = *outcome.failure;
  EXPECT_EQ(failure.m_dwError, c.error);
  EXPECT_EQ(failure.Device(), outcome.device);
  EXPECT_EQ(failure.Operation(), c.operation);
  // For MissingPath this gives "could not open /dev/strandix-no-such-port: " followed by the
  // reason.
  EXPECT_EQ(failure.Describe(), c.described + outcome.device + ": " + failure.Reason());
  // The reason never repeats the device: a network link's text has its address in front once.
  EXPECT_EQ(failure.Reason().find(outcome.device), std::string::npos) << failure.Reason();
}

// The errno constants are int while the expected code is unsigned; converting here keeps the table
// free of casts.
constexpr std::uint32_t Errno(int error) { return static_cast<std::uint32_t>(error); }

INSTANTIATE_TEST_SUITE_P(
    Links, FailureSourceTest,
    ::testing::Values(
        SourceCase{"MissingPath", MissingPath, SerialOperation::Open, Errno(ENOENT), "could not open "},
        SourceCase{"ComNumberWithoutDevice", ComNumberWithoutDevice, SerialOperation::Open, Errno(ENOENT),
                   "could not open "},
        SourceCase{"NotATerminal", NotATerminal, SerialOperation::Configure, Errno(ENOTTY), "could not configure "},
        SourceCase{"RateWithoutTermiosForm", RateWithoutTermiosForm, SerialOperation::Configure, Errno(EINVAL),
                   "could not configure "},
        SourceCase{"PortInUse", PortInUse, SerialOperation::Open, CSerialException::kPortInUse, "could not open "},
        SourceCase{"TerminalHungUpWhileReading", TerminalHungUpWhileReading, SerialOperation::Read,
                   CSerialException::kDeviceGone, "read failed on "},
        SourceCase{"TerminalHungUpWhileWriting", TerminalHungUpWhileWriting, SerialOperation::Write,
                   CSerialException::kDeviceGone, "write failed on "},
        SourceCase{"RefusedConnection", RefusedConnection, SerialOperation::Connect, Errno(ECONNREFUSED),
                   "could not connect to "},
        SourceCase{"PeerClosesWhileReading", PeerClosesWhileReading, SerialOperation::Read, Errno(ECONNRESET),
                   "read failed on "},
        SourceCase{"MalformedAddress", MalformedAddress, SerialOperation::Open, Errno(EINVAL), "could not open "}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

// TEST builds on the plain ::testing::Test and not on the fixture of the same name. The
// parameterized runs are registered under "Links/FailureSourceTest", so the two do not clash.
TEST(FailureSourceTest, AFailureWithoutSourceDescribesItsReasonAlone) {
  EXPECT_EQ(CSerialException(7, "custom").Describe(), "custom");
  // Built from a code alone, an exception has an empty device and operation None, which is how a
  // missing source is recognised.
  EXPECT_EQ(CSerialException(EACCES).Device(), "");
  EXPECT_EQ(CSerialException(EACCES).Operation(), SerialOperation::None);
}

TEST(FailureSourceTest, TheTextsUsersSeeKeepTheirForm) {
  // The detail the window and the command line show is the system's reason, as before; the
  // device and the operation travel beside it.
  const CSerialException local(EACCES, "/dev/ttyUSB0", SerialOperation::Open);
  EXPECT_EQ(local.ErrorText(), "Permission denied");
  EXPECT_EQ(local.Describe(), "could not open /dev/ttyUSB0: Permission denied");
  const CSerialException network(ECONNRESET, "socket://host:4001: connection closed by the server",
                                 "socket://host:4001", SerialOperation::Read);
  EXPECT_EQ(network.ErrorText(), "socket://host:4001: connection closed by the server");
  EXPECT_EQ(network.Reason(), "connection closed by the server");
  EXPECT_EQ(network.Describe(), "read failed on socket://host:4001: connection closed by the server");
}

}  // namespace
}  // namespace strandix
