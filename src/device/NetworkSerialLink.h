#pragma once
// A logger behind a network serial server (a serial device server, or ser2net on a Linux box next
// to the logger), reached over TCP in one of two ways:
//   rfc2217://HOST:PORT  telnet with the COM-PORT-OPTION: the line settings travel with the data;
//   socket://HOST:PORT   raw TCP: the server's line settings are fixed.
//
// Both keep the local port's semantics for the jobs: reads under the same time-outs on a
// non-blocking socket with poll, a write and a Flush that wait at most a few seconds, a connect
// that gives up after a few seconds, failures raised as CSerialException with the system's reason
// (prefixed by the address), and a server that turns a second connection away reported as
// CSerialException::kPortInUse.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/SerialPort.h"
#include "device/TelnetCodec.h"
#include "device/TimedRead.h"

namespace strandix {

struct NetworkPortAddress {
  enum class Protocol { Rfc2217, RawTcp };
  Protocol protocol;
  std::string host;  // a name, an IPv4 address, or an IPv6 address without its brackets
  std::string port;  // 1..65535, as digits
};

// The longest host name the system resolves (RFC 1035's 253 characters).
inline constexpr std::size_t kLongestHostName = 253;

// The address of "rfc2217://HOST:PORT" or "socket://HOST:PORT" ("[v6]" for an IPv6 host), or
// nothing when name is not exactly that. HOST is letters, digits, '.', '-' and '_' (inside
// brackets hex digits, ':' and '.'), at most kLongestHostName of them; PORT is 1 to 65535.
std::optional<NetworkPortAddress> ParseNetworkPortName(std::string_view name);

// The addresses HOST resolves to, as text ("192.0.2.10", "2001:db8::1"); empty, with the
// resolver's reason in error, when it resolves to none.
std::vector<std::string> ResolveNetworkHost(const NetworkPortAddress& address, std::string& error);

// How long the network links wait, at most.
struct NetworkLimits {
  std::chrono::milliseconds connect{3000};   // connecting, and the server's answer to the settings
  std::chrono::milliseconds write{5000};     // a write the server does not take
  std::chrono::milliseconds flush{5000};     // written data the server has not taken
  // How long a raw TCP open listens for a server that closes the connection at once, as a
  // server does when the port is held by another connection.
  std::chrono::milliseconds refusalWindow{200};
  // A server that keeps sending: how long a discard reads before it gives up, and how many bytes
  // a discard or the start of a connection takes in before it does. A logger at 115200 bit/s
  // sends at most 11.5 kB a second, and a server says a few hundred bytes while it starts.
  std::chrono::milliseconds discard{1000};
  std::size_t floodBytes = 256 * 1024;
};

// The reason given when a server sends without pause.
inline constexpr const char* kServerFloods = "the server sends without pause";

// The socket side shared by both protocols.
class NetworkSerialLink : public SerialLink, private TimedReadSource {
 public:
  ~NetworkSerialLink() override;
  NetworkSerialLink(const NetworkSerialLink&) = delete;
  NetworkSerialLink& operator=(const NetworkSerialLink&) = delete;

  // Connects; the port number is not used (the address names the port).
  void Open(int port, std::uint32_t baud, Parity parity, std::uint8_t dataBits, StopBits stopBits,
            FlowControl flowControl, bool overlapped) override;
  void Close() override;
  bool IsPortOpen() const override { return socket_ >= 0; }
  void SetTimeouts(const SerialTimeouts& timeouts) override { timeouts_ = timeouts; }
  std::size_t ReadEx(void* buffer, std::size_t count) override;
  void WriteEx(const void* buffer, std::size_t count) override;
  void DiscardInput() override;
  void Flush() override;

  const std::string& Name() const { return name_; }

  // For the port doctor, which changes nothing on the server's line: connects and nothing else.
  // Raises as Open does.
  void ConnectOnly();
  // After ConnectOnly: hears out a server that turns the connection away (as Open does) and, for
  // RFC 2217, has it agree to the COM-PORT-OPTION and report the rate its port runs at (a
  // SET-BAUDRATE with the value 0 asks without setting). Closes the connection again. The rate
  // for RFC 2217, nothing for raw TCP; raises as Open does.
  std::optional<std::uint32_t> AskServer();

 protected:
  NetworkSerialLink(std::string name, NetworkPortAddress address, NetworkLimits limits);

  // After connecting: agree the line settings with the server. Raises on failure.
  virtual void Start(std::uint32_t baud, Parity parity, std::uint8_t dataBits, StopBits stopBits,
                     FlowControl flowControl) = 0;
  // Turns received bytes into data (appended to input_) and handles what else they carry.
  virtual void Receive(const unsigned char* bytes, std::size_t count) = 0;
  // What goes on the wire for the data.
  virtual std::string Encode(const unsigned char* data, std::size_t count) = 0;
  // Asks the server to drop what it has received from the logger and not yet sent.
  virtual void PurgeServerInput() {}
  // AskServer's part that differs between the protocols.
  virtual std::optional<std::uint32_t> Inspect() = 0;

  // Sends bytes as they are, waiting at most the write limit.
  void SendRaw(const std::string& bytes);
  // Waits for bytes until the deadline and hands them to Receive. False at the deadline; raises
  // when the connection fails or closes.
  bool ReceiveUntil(std::chrono::steady_clock::time_point deadline);
  // Raises the flood error when more than the flood limit has arrived since ReceivedCount() was
  // since.
  void CheckFlood(std::size_t since, SerialOperation operation);
  std::size_t ReceivedCount() const { return received_; }
  // Listens for a server that turns the connection away within the refusal window.
  void ListenForRefusal();
  // Raises the failure of one call, with the address before the system's reason.
  [[noreturn]] void Fail(SerialOperation operation, int error, const std::string& reason = {});
  // What a failure to send or to receive is part of: opening, while the link is being opened.
  SerialOperation Sending() const { return opening_ ? SerialOperation::Open : SerialOperation::Write; }
  SerialOperation Receiving() const { return opening_ ? SerialOperation::Open : SerialOperation::Read; }

  std::string input_;  // data received and not yet read
  const NetworkLimits limits_;

 private:
  void Connect();
  // Runs a step of opening on the connected socket. A server that closes the connection
  // meanwhile turned it away; what it said before decides how (RefusalOf).
  template <class Step>
  auto WhileOpening(Step&& step) -> decltype(step());
  // The failure for a server that closed the connection while it was opened, after saying said:
  // kPortInUse when it said its port is in use (as ser2net does), else the communication error
  // with its words.
  CSerialException RefusalOf(const std::string& said) const;
  // Reads what the socket has now; false when nothing was there. Raises on failure.
  bool ReceiveAvailable();
  // The read loop's view of the connection (TimedRead.h): data comes out of input_.
  int ReadableFd() const override { return socket_; }
  std::size_t TakeArrived(unsigned char* out, std::size_t room) override;
  std::size_t ReadReady(unsigned char* out, std::size_t room, short events) override;
  [[noreturn]] void FailWait(int error) override;

  std::string name_;
  NetworkPortAddress address_;
  int socket_ = -1;
  SerialTimeouts timeouts_{};
  std::size_t received_ = 0;  // bytes received on this connection
  bool opening_ = false;      // the connection is being opened: a failure keeps what the server said
  std::string farewell_;      // what the server said before the connection failed while opening
};

// Raw TCP: the bytes are the logger's bytes; the rate is whatever the server is set to.
class RawTcpSerialLink final : public NetworkSerialLink {
 public:
  RawTcpSerialLink(std::string name, NetworkPortAddress address, NetworkLimits limits = {})
      : NetworkSerialLink(std::move(name), std::move(address), limits) {}
  bool RateFixed() const override { return true; }

 private:
  void Start(std::uint32_t baud, Parity parity, std::uint8_t dataBits, StopBits stopBits,
             FlowControl flowControl) override;
  void Receive(const unsigned char* bytes, std::size_t count) override;
  std::string Encode(const unsigned char* data, std::size_t count) override;
  std::optional<std::uint32_t> Inspect() override;
};

// RFC 2217: telnet with the COM-PORT-OPTION. Open negotiates binary mode and the option, sends
// the data size, parity, stop size, flow control and (last) the baud rate, and waits for the
// server's answer to the rate; DiscardInput also asks the server to purge its input.
class Rfc2217SerialLink final : public NetworkSerialLink {
 public:
  Rfc2217SerialLink(std::string name, NetworkPortAddress address, NetworkLimits limits = {})
      : NetworkSerialLink(std::move(name), std::move(address), limits) {}

 private:
  void Start(std::uint32_t baud, Parity parity, std::uint8_t dataBits, StopBits stopBits,
             FlowControl flowControl) override;
  void Receive(const unsigned char* bytes, std::size_t count) override;
  std::string Encode(const unsigned char* data, std::size_t count) override;
  void PurgeServerInput() override;
  std::optional<std::uint32_t> Inspect() override;
  // Forgets the options and answers of an earlier connection.
  void ResetNegotiation();
  // Waits until the server answers a SET-BAUDRATE or refuses the option, within the connect limit.
  void AwaitRateAnswer();
  void Negotiate(const telnet::TelnetEvent& event);
  void ComPortReply(const std::string& payload);

  telnet::TelnetDecoder decoder_;
  // Options in effect: ours (we do them) and the server's (it does them).
  bool ours_[256] = {};
  bool theirs_[256] = {};
  bool comPortRefused_ = false;
  std::optional<std::uint32_t> acknowledgedBaud_;
};

// The link of a network port name (ParseNetworkPortName); raises EINVAL for a malformed one.
std::unique_ptr<NetworkSerialLink> MakeNetworkSerialLink(const std::string& name,
                                                         NetworkLimits limits = {});

}  // namespace strandix
