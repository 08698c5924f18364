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
#include <memory>
#include <optional>
#include <string>

#include "device/SerialPort.h"
#include "device/TelnetCodec.h"

namespace strandix {

struct NetworkPortAddress {
  enum class Protocol { Rfc2217, RawTcp };
  Protocol protocol;
  std::string host;  // a name, an IPv4 address, or an IPv6 address without its brackets
  std::string port;  // 1..65535, as digits
};

// The address of "rfc2217://HOST:PORT" or "socket://HOST:PORT" ("[v6]" for an IPv6 host), or
// nothing when name is not exactly that.
std::optional<NetworkPortAddress> ParseNetworkPortName(const std::string& name);

// How long the network links wait, at most.
struct NetworkLimits {
  std::chrono::milliseconds connect{3000};   // connecting, and the server's answer to the settings
  std::chrono::milliseconds write{5000};     // a write the server does not take
  std::chrono::milliseconds flush{5000};     // written data the server has not taken
  // How long a raw TCP open listens for a server that closes the connection at once, as a
  // server does when the port is held by another connection.
  std::chrono::milliseconds refusalWindow{200};
};

// The socket side shared by both protocols.
class NetworkSerialLink : public SerialLink {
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

  // Sends bytes as they are, waiting at most the write limit.
  void SendRaw(const std::string& bytes);
  // Waits for bytes until the deadline and hands them to Receive. False at the deadline; raises
  // when the connection fails. A closed connection raises kPortInUse when closedMeansRefused,
  // else the communication error.
  bool ReceiveUntil(std::chrono::steady_clock::time_point deadline, bool closedMeansRefused);
  // Raises the failure of one call, with the address before the system's reason.
  [[noreturn]] void Fail(const char* operation, int error, const std::string& reason = {});

  std::string input_;  // data received and not yet read
  const NetworkLimits limits_;

 private:
  void Connect();
  // Reads what the socket has now; false when nothing was there. Raises on failure.
  bool ReceiveAvailable(bool closedMeansRefused);

  std::string name_;
  NetworkPortAddress address_;
  int socket_ = -1;
  SerialTimeouts timeouts_{};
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
