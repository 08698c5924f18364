// The network serial links without a server: addresses, and the failures of connecting.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "device/NetworkSerialLink.h"
#include "loopback_listener.h"
#include "shared/FreePort.h"
#include "device/PortLink.h"

namespace strandix {
namespace {

using Protocol = NetworkPortAddress::Protocol;

struct AddressCase {
  const char* label;
  const char* name;
  bool valid;
  // The defaults let a case for a refused name stop after its valid flag.
  Protocol protocol = Protocol::Rfc2217;
  const char* host = "";
  const char* port = "";
};
// How a case is named in test listings and failure reports.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.label; }

class NetworkPortNameTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(NetworkPortNameTest, ParsesOnlyTheExactForm) {
  const AddressCase& c = GetParam();
  const std::optional<NetworkPortAddress> address = ParseNetworkPortName(c.name);
  // Must be fatal: if a name expected to be valid were refused, the lines below would dereference
  // an empty optional.
  ASSERT_EQ(address.has_value(), c.valid);
  if (!c.valid) return;
  EXPECT_EQ(address->protocol, c.protocol);
  EXPECT_EQ(address->host, c.host);
  EXPECT_EQ(address->port, c.port);
}

// Brackets keep an IPv6 address apart from the port and are not part of the host. Leading zeros
// are dropped, so 00080 becomes 80. Ports 0 and 65536 lie just outside the range 1 to 65535, and
// anything after the port, a blank or another scheme makes the name invalid.
INSTANTIATE_TEST_SUITE_P(
    Names, NetworkPortNameTest,
    ::testing::Values(
        AddressCase{"Rfc2217", "rfc2217://station-7.example.org:4001", true, Protocol::Rfc2217,
                    "station-7.example.org", "4001"},
        AddressCase{"RawTcp", "socket://192.168.1.20:2000", true, Protocol::RawTcp, "192.168.1.20", "2000"},
        AddressCase{"Ipv6", "rfc2217://[fe80::1]:7000", true, Protocol::Rfc2217, "fe80::1", "7000"},
        AddressCase{"LeadingZeros", "socket://host:00080", true, Protocol::RawTcp, "host", "80"},
        AddressCase{"NoPort", "rfc2217://host", false},
        AddressCase{"PortZero", "rfc2217://host:0", false},
        AddressCase{"PortTooHigh", "socket://host:65536", false},
        AddressCase{"Options", "rfc2217://host:4001?logging=debug", false},
        AddressCase{"Path", "socket://host:4001/x", false},
        AddressCase{"Blank", "socket:// host:4001", false},
        AddressCase{"OtherScheme", "telnet://host:23", false}),
    [](const auto& info) { return std::string(info.param.label); });

// A local port nobody listens on.
int ClosedPort() { return testing_support::FreeLoopbackPort(); }

TEST(NetworkSerialLinkTest, RefusedConnectionIsACommunicationErrorWithItsReason) {
  const std::string name = "rfc2217://127.0.0.1:" + std::to_string(ClosedPort());
  PortLink link;
  try {
    link.OpenName(name, 115200, Parity::None, 8, StopBits::One, FlowControl::None, false);
    FAIL() << "opened";
  } catch (const CSerialException& failure) {
    // The exception carries the system's errno value, so the caller can tell a refusal from a
    // time-out.
    EXPECT_EQ(failure.m_dwError, static_cast<std::uint32_t>(ECONNREFUSED));
    EXPECT_EQ(failure.ErrorText(), name + ": Connection refused");
  }
  EXPECT_FALSE(link.IsPortOpen());
}

TEST(NetworkSerialLinkTest, MalformedAddressIsACommunicationErrorNamingIt) {
  PortLink link;
  try {
    link.OpenName("socket://logger", 115200, Parity::None, 8, StopBits::One, FlowControl::None,
                  false);
    FAIL() << "opened";
  } catch (const CSerialException& failure) {
    EXPECT_EQ(failure.m_dwError, static_cast<std::uint32_t>(EINVAL));
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the text and leaves the rest open.
    EXPECT_EQ(failure.ErrorText().rfind("socket://logger: not a network port address", 0), 0u);
  }
  EXPECT_FALSE(link.IsPortOpen());
}

TEST(NetworkSerialLinkTest, ConnectThatDoesNotComeUpGivesUpAtItsLimit) {
  // A listener whose queue is full drops further connection requests: the connect hangs.
  int port = 0;
  // On Linux a backlog of 0 still leaves room for one finished connection, which the socket named
  // first takes up below.
  const int listener = testing::ListenOnLoopback(port, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const int first = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The kernel completes this connection without an accept, so the call returns and the queue
  // stays full for the rest of the test.
  ASSERT_EQ(::connect(first, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  NetworkLimits limits;
  limits.connect = std::chrono::milliseconds(200);
  const auto link =
      MakeNetworkSerialLink("rfc2217://127.0.0.1:" + std::to_string(port), limits);
  const auto start = std::chrono::steady_clock::now();
  try {
    OpenEightNoneOne(*link, 0, 115200);
    FAIL() << "opened";
  } catch (const CSerialException& failure) {
    EXPECT_EQ(failure.m_dwError, static_cast<std::uint32_t>(ETIMEDOUT));
  }
  // The system's own connect time-out is far longer, so returning within two seconds shows that
  // the 200 ms limit ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_FALSE(link->IsPortOpen());
  ::close(first);
  ::close(listener);
}

// A local TCP listener standing in for a raw TCP server.
class Listener {
 public:
  // The socket listens from here on, so a client can connect before Accept() is called and waits
  // in the queue.
  Listener() { fd_ = testing::ListenOnLoopback(port_); }
  ~Listener() {
    // The peer is -1 before Accept() and after Hangup(), and there is nothing to close then.
    if (peer_ >= 0) ::close(peer_);
    ::close(fd_);
  }
  std::string Url() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  // Blocks until a client is waiting, so the connection has to be made first when one thread does
  // both.
  void Accept() { peer_ = ::accept(fd_, nullptr, nullptr); }
  // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
  // would end the test program.
  void Send(const std::string& bytes) { ::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Makes a single read of up to 256 bytes, and returns an empty string when the connection is
  // closed or the read fails.
  std::string Receive() {
    char buffer[256];
    const ssize_t got = ::recv(peer_, buffer, sizeof buffer, 0);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
  }
  void Hangup() {
    ::close(peer_);
    // Keeps the destructor from closing the same number again, which the system may have given to
    // another descriptor by then.
    peer_ = -1;
  }

 private:
  int fd_ = -1;
  int peer_ = -1;
  int port_ = 0;
};

class RawTcpLinkTest : public ::testing::Test {
 protected:
  // One thread can play both sides because the kernel finishes the connection from the listen
  // queue: OpenName() returns first, and Accept() then finds the connection waiting.
  void SetUp() override {
    link.OpenName(server.Url(), 115200, Parity::None, 8, StopBits::One, FlowControl::None,
                  false);
    link.SetTimeouts(kJobTimeouts);
    server.Accept();
  }
  // Declared before the link, so the link is destroyed while the server's sockets are still open.
  Listener server;
  PortLink link;
};

TEST_F(RawTcpLinkTest, BytesPassUnchangedBothWays) {
  EXPECT_TRUE(link.RateFixed());
  const std::string bytes = "Service\r\xff\x00";
  link.WriteEx(bytes.data(), bytes.size());
  link.Flush();
  // 0xff opens a command in telnet and would be doubled there as data; arriving once shows that
  // raw TCP goes without that escaping.
  EXPECT_EQ(server.Receive(), bytes);
  server.Send("OK\xff\r\n");
  char buffer[128] = {};
  // Five bytes: O, K, 0xff, carriage return and line feed.
  EXPECT_EQ(link.ReadEx(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer, 5), "OK\xff\r\n");
}

TEST_F(RawTcpLinkTest, ReadOnAnIdleLineEndsAfterTheTotalTimeout) {
  char buffer[128] = {};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(link.ReadEx(buffer, sizeof buffer), 0u);
  const auto waited = std::chrono::steady_clock::now() - start;
  // The lower limit shows that the read really waited for data; the upper one leaves room for a
  // loaded machine.
  EXPECT_GE(waited, std::chrono::milliseconds(100));
  EXPECT_LT(waited, std::chrono::milliseconds(1000));
}

TEST_F(RawTcpLinkTest, ClosedConnectionIsACommunicationError) {
  server.Hangup();
  char buffer[128] = {};
  try {
    // The close is reported as an exception and not as zero bytes, which is what an idle line
    // gives.
    link.ReadEx(buffer, sizeof buffer);
    FAIL() << "read went on";
  } catch (const CSerialException& failure) {
    EXPECT_EQ(failure.m_dwError, static_cast<std::uint32_t>(ECONNRESET));
    EXPECT_EQ(failure.ErrorText(), server.Url() + ": connection closed by the server");
  }
  EXPECT_FALSE(link.IsPortOpen());
}

TEST_F(RawTcpLinkTest, DiscardInputDropsWhatHasArrived) {
  server.Send("stale");
  // Only bytes that have already arrived can be discarded, so "stale" gets time to cross the
  // loopback first.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  link.DiscardInput();
  server.Send("OK");
  char buffer[128] = {};
  // Had the old bytes been kept, the read could have returned "staleOK", seven bytes and not two.
  EXPECT_EQ(link.ReadEx(buffer, sizeof buffer), 2u);
  EXPECT_EQ(std::string(buffer, 2), "OK");
}

}  // namespace
}  // namespace strandix
