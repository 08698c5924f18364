#include "device/NetworkSerialLink.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <type_traits>

#include "device/TimedRead.h"
#include "device/Trace.h"

namespace strandix {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string ErrnoText(int error) {
  char buffer[256];
  return ::strerror_r(error, buffer, sizeof buffer);
}

}  // namespace

namespace {

bool IsHostNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

bool IsIpv6Character(char c) {
  return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}

// Read by hand, character by character: an address is outside input (a command line, a ports
// directory entry) and may be of any length.
std::optional<std::string> HostOf(std::string_view text) {
  const bool bracketed = text.size() >= 2 && text.front() == '[' && text.back() == ']';
  if (bracketed) text = text.substr(1, text.size() - 2);
  if (text.empty() || text.size() > kLongestHostName) return std::nullopt;
  for (const char c : text) {
    if (bracketed ? !IsIpv6Character(c) : !IsHostNameCharacter(c)) return std::nullopt;
  }
  return std::string(text);
}

// 1..65535 from up to five digits (leading zeros allowed).
std::optional<std::string> PortOf(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  long port = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return std::to_string(port);
}

struct AddressInfoDeleter {
  void operator()(addrinfo* found) const { ::freeaddrinfo(found); }
};
using AddressList = std::unique_ptr<addrinfo, AddressInfoDeleter>;

// The addresses of the host for TCP; empty, with the reason, when there are none.
AddressList LookUp(const NetworkPortAddress& address, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int status = ::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found); status != 0) {
    error = status == EAI_SYSTEM ? ErrnoText(errno) : ::gai_strerror(status);
    return nullptr;
  }
  return AddressList(found);
}

}  // namespace

std::optional<NetworkPortAddress> ParseNetworkPortName(std::string_view name) {
  NetworkPortAddress::Protocol protocol{};
  if (name.rfind("rfc2217://", 0) == 0) {
    protocol = NetworkPortAddress::Protocol::Rfc2217;
    name.remove_prefix(10);
  } else if (name.rfind("socket://", 0) == 0) {
    protocol = NetworkPortAddress::Protocol::RawTcp;
    name.remove_prefix(9);
  } else {
    return std::nullopt;
  }
  const std::size_t colon = name.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::optional<std::string> host = HostOf(name.substr(0, colon));
  std::optional<std::string> port = PortOf(name.substr(colon + 1));
  if (!host || !port) return std::nullopt;
  return NetworkPortAddress{protocol, std::move(*host), std::move(*port)};
}

std::vector<std::string> ResolveNetworkHost(const NetworkPortAddress& address, std::string& error) {
  std::vector<std::string> texts;
  const AddressList found = LookUp(address, error);
  for (const addrinfo* candidate = found.get(); candidate != nullptr; candidate = candidate->ai_next) {
    char text[INET6_ADDRSTRLEN] = "";
    const void* raw = candidate->ai_family == AF_INET6
                          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(candidate->ai_addr)->sin6_addr)
                          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(candidate->ai_addr)->sin_addr);
    if (::inet_ntop(candidate->ai_family, raw, text, sizeof text) == nullptr) continue;
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.emplace_back(text);
  }
  return texts;
}

std::unique_ptr<NetworkSerialLink> MakeNetworkSerialLink(const std::string& name, NetworkLimits limits) {
  const std::optional<NetworkPortAddress> address = ParseNetworkPortName(name);
  if (!address) {
    Trace("NetworkSerialLink::Open, Not a network port address, Error:%d\n", EINVAL);
    throw CSerialException(EINVAL, name + ": not a network port address (rfc2217://HOST:PORT or socket://HOST:PORT)",
                           name, SerialOperation::Open);
  }
  if (address->protocol == NetworkPortAddress::Protocol::Rfc2217) {
    return std::make_unique<Rfc2217SerialLink>(name, *address, limits);
  }
  return std::make_unique<RawTcpSerialLink>(name, *address, limits);
}

// ---- NetworkSerialLink ----

NetworkSerialLink::NetworkSerialLink(std::string name, NetworkPortAddress address, NetworkLimits limits)
    : limits_(limits), name_(std::move(name)), address_(std::move(address)) {}

NetworkSerialLink::~NetworkSerialLink() { Close(); }

namespace {

// A server whose port another connection holds says so before it closes (ser2net's texts).
constexpr const char* kInUseTexts[] = {"Port already in use", "Port's device already in use"};
// Enough of what a server says as it turns a connection away to show it.
constexpr std::size_t kFarewellBytes = 4096;
constexpr std::size_t kShownFarewell = 200;
constexpr int kFloodError = EOVERFLOW;

// The printable lines of what a server said, joined by " / ", telnet commands left out.
std::string ServerWords(const std::string& said) {
  telnet::TelnetDecoder decoder;
  decoder.SetBinaryReceive(true);
  std::string data;
  std::vector<telnet::TelnetEvent> events;
  decoder.Feed(reinterpret_cast<const unsigned char*>(said.data()), said.size(), data, events);
  std::string words;
  bool lineEnd = false;
  for (const char c : data) {
    if (c == '\r' || c == '\n') {
      lineEnd = !words.empty();
      continue;
    }
    if (c < 32 || c > 126) continue;
    if (lineEnd) words += " / ";
    lineEnd = false;
    words += c;
    if (words.size() >= kShownFarewell) break;
  }
  return words;
}

}  // namespace

void NetworkSerialLink::Fail(SerialOperation operation, int error, const std::string& reason) {
  Trace("NetworkSerialLink, Failed to %s, Error:%d\n", SerialOperationName(operation), error);
  const bool inUse = static_cast<std::uint32_t>(error) == CSerialException::kPortInUse;
  const std::string text =
      name_ + ": " + (!reason.empty() ? reason : inUse ? "port used by another connection" : ErrnoText(error));
  if (opening_ && socket_ >= 0) {
    // What the server said before the connection failed names why it turned it away; the rest
    // of it may still wait in the socket.
    farewell_ = input_.substr(0, kFarewellBytes);
    char bytes[kFarewellBytes];
    const ssize_t got = ::recv(socket_, bytes, kFarewellBytes - farewell_.size(), MSG_DONTWAIT);
    if (got > 0) farewell_.append(bytes, static_cast<std::size_t>(got));
  }
  Close();
  throw CSerialException(static_cast<std::uint32_t>(error), text, name_, operation);
}

CSerialException NetworkSerialLink::RefusalOf(const std::string& said) const {
  for (const char* inUse : kInUseTexts) {
    if (said.find(inUse) != std::string::npos) {
      Trace("NetworkSerialLink::Open, The server's port is in use, Error:%d\n", EBUSY);
      return CSerialException(CSerialException::kPortInUse, name_ + ": port used by another connection", name_,
                              SerialOperation::Open);
    }
  }
  const std::string words = ServerWords(said);
  Trace("NetworkSerialLink::Open, Connection closed while opening, Error:%d\n", ECONNRESET);
  return CSerialException(ECONNRESET,
                          name_ + ": the server closed the connection" +
                              (words.empty() ? std::string(" without saying why") : ": " + words),
                          name_, SerialOperation::Open);
}

template <class Step>
auto NetworkSerialLink::WhileOpening(Step&& step) -> decltype(step()) {
  opening_ = true;
  farewell_.clear();
  try {
    if constexpr (std::is_void_v<decltype(step())>) {
      step();
      opening_ = false;
    } else {
      auto result = step();
      opening_ = false;
      return result;
    }
  } catch (const CSerialException& failure) {
    opening_ = false;
    // A server that turns the connection away closes it, maybe before our first bytes arrive:
    // what we then meet is a closed or reset connection.
    if (failure.m_dwError != ECONNRESET && failure.m_dwError != EPIPE) throw;
    throw RefusalOf(farewell_);
  }
}

void NetworkSerialLink::Open(int /*port*/, std::uint32_t baud, Parity parity,
                             std::uint8_t dataBits, StopBits stopBits, FlowControl flowControl,
                             bool /*overlapped*/) {
  Close();
  Connect();
  WhileOpening([&] { Start(baud, parity, dataBits, stopBits, flowControl); });
}

void NetworkSerialLink::ConnectOnly() {
  Close();
  Connect();
}

std::optional<std::uint32_t> NetworkSerialLink::AskServer() {
  const std::optional<std::uint32_t> rate = WhileOpening([&] { return Inspect(); });
  Close();
  return rate;
}

void NetworkSerialLink::Connect() {
  std::string reason;
  const AddressList found = LookUp(address_, reason);
  if (!found) Fail(SerialOperation::Connect, EHOSTUNREACH, "cannot find host '" + address_.host + "': " + reason);

  // Each address the name resolves to is tried in turn, all within the one connect limit.
  const auto deadline = Clock::now() + limits_.connect;
  int lastError = ETIMEDOUT;
  for (const addrinfo* candidate = found.get(); candidate != nullptr; candidate = candidate->ai_next) {
    const int fd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            candidate->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    int error = 0;
    if (::connect(fd, candidate->ai_addr, candidate->ai_addrlen) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        pollfd request{fd, POLLOUT, 0};
        int ready = 0;
        do {
          ready = ::poll(&request, 1, MillisecondsUntil(deadline));
        } while (ready < 0 && errno == EINTR);
        socklen_t size = sizeof error;
        if (ready == 0) {
          error = ETIMEDOUT;
        } else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
          error = errno;
        }
      }
    }
    if (error == 0) {
      // Commands are short lines that wait for an answer: no Nagle delay.
      const int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      socket_ = fd;
      received_ = 0;
      break;
    }
    ::close(fd);
    lastError = error;
    if (Clock::now() >= deadline) break;
  }
  if (socket_ < 0) Fail(SerialOperation::Connect, lastError);
}

void NetworkSerialLink::Close() {
  if (socket_ < 0) return;
  const int fd = socket_;
  socket_ = -1;
  input_.clear();
  if (::close(fd) != 0) {
    Trace("NetworkSerialLink::Close, Failed to close the connection, Error:%d\n", errno);
  }
}

void NetworkSerialLink::SendRaw(const std::string& bytes) {
  const auto deadline = Clock::now() + limits_.write;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t done = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (done > 0) {
      sent += static_cast<std::size_t>(done);
      continue;
    }
    if (done < 0 && errno == EINTR) continue;
    if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The server does not take more yet: wait, but not for ever.
      pollfd request{socket_, POLLOUT, 0};
      const int ready = ::poll(&request, 1, MillisecondsUntil(deadline));
      if (ready > 0 || (ready < 0 && errno == EINTR)) continue;
      if (ready == 0) Fail(Sending(), ETIMEDOUT);
    }
    Fail(Sending(), done == 0 ? EPIPE : errno);
  }
}

bool NetworkSerialLink::ReceiveAvailable() {
  unsigned char bytes[4096];
  const ssize_t got = ::recv(socket_, bytes, sizeof bytes, 0);
  if (got > 0) {
    received_ += static_cast<std::size_t>(got);
    Receive(bytes, static_cast<std::size_t>(got));
    return true;
  }
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
  if (got == 0) Fail(Receiving(), ECONNRESET, "connection closed by the server");
  Fail(Receiving(), errno);
}

bool NetworkSerialLink::ReceiveUntil(Clock::time_point deadline) {
  pollfd request{socket_, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&request, 1, MillisecondsUntil(deadline));
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) Fail(Receiving(), errno);
  if (ready == 0) return false;
  ReceiveAvailable();
  return true;
}

void NetworkSerialLink::CheckFlood(std::size_t since, SerialOperation operation) {
  if (received_ - since > limits_.floodBytes) Fail(operation, kFloodError, kServerFloods);
}

void NetworkSerialLink::ListenForRefusal() {
  // A server that turns the connection away closes it at once (ser2net first says "Port already
  // in use"); a connection that stays open this long was taken. What arrived meanwhile is kept,
  // up to the flood limit. The deadline is looked at on every pass: a server that keeps sending
  // never lets a wait time out.
  const auto deadline = Clock::now() + limits_.refusalWindow;
  const std::size_t since = received_;
  while (Clock::now() < deadline && ReceiveUntil(deadline)) CheckFlood(since, SerialOperation::Open);
}

std::size_t NetworkSerialLink::ReadEx(void* buffer, std::size_t count) {
  return TimedRead(*this, timeouts_, nullptr, buffer, count);
}

std::size_t NetworkSerialLink::TakeArrived(unsigned char* out, std::size_t room) {
  const std::size_t take = std::min(room, input_.size());
  std::memcpy(out, input_.data(), take);
  input_.erase(0, take);
  return take;
}

std::size_t NetworkSerialLink::ReadReady(unsigned char* /*out*/, std::size_t /*room*/, short /*events*/) {
  // The bytes go through Receive (the telnet decoder for RFC 2217) into input_; the next pass
  // takes the data from there.
  ReceiveAvailable();
  return 0;
}

void NetworkSerialLink::FailWait(int error) { Fail(SerialOperation::Read, error); }

void NetworkSerialLink::WriteEx(const void* buffer, std::size_t count) {
  SendRaw(Encode(static_cast<const unsigned char*>(buffer), count));
}

void NetworkSerialLink::DiscardInput() {
  PurgeServerInput();
  // Reads until the socket is empty for a moment, dropping what it reads. A server that never
  // lets it be empty is sending without pause: no logger does that.
  input_.clear();
  const auto deadline = Clock::now() + limits_.discard;
  const std::size_t since = received_;
  while (ReceiveAvailable()) {
    input_.clear();
    CheckFlood(since, SerialOperation::Discard);
    if (Clock::now() >= deadline) Fail(SerialOperation::Discard, kFloodError, kServerFloods);
  }
}

void NetworkSerialLink::Flush() {
  // Written data has left once the server has acknowledged every byte of it.
  const auto deadline = Clock::now() + limits_.flush;
  while (true) {
    int unsent = 0;
    if (::ioctl(socket_, SIOCOUTQ, &unsent) != 0) Fail(SerialOperation::Flush, errno);
    if (unsent == 0) return;
    if (Clock::now() >= deadline) Fail(SerialOperation::Flush, ETIMEDOUT);
    std::this_thread::sleep_for(milliseconds(1));
  }
}

// ---- RawTcpSerialLink ----

void RawTcpSerialLink::Start(std::uint32_t, Parity, std::uint8_t, StopBits, FlowControl) { ListenForRefusal(); }

std::optional<std::uint32_t> RawTcpSerialLink::Inspect() {
  ListenForRefusal();
  return std::nullopt;
}

void RawTcpSerialLink::Receive(const unsigned char* bytes, std::size_t count) {
  input_.append(reinterpret_cast<const char*>(bytes), count);
}

std::string RawTcpSerialLink::Encode(const unsigned char* data, std::size_t count) {
  return {reinterpret_cast<const char*>(data), count};
}

// ---- Rfc2217SerialLink ----

namespace {

// The switches list every enumerator and have no default, so that the compiler names one that is
// added and not handled here; a value outside the list (converted from a number) gives nothing.

std::optional<unsigned char> ParityValue(Parity parity) {
  switch (parity) {
    case Parity::None: return telnet::kParityNone;
    case Parity::Odd: return telnet::kParityOdd;
    case Parity::Even: return telnet::kParityEven;
    case Parity::Mark: return telnet::kParityMark;
    case Parity::Space: return telnet::kParitySpace;
  }
  return std::nullopt;
}

std::optional<unsigned char> StopSizeValue(StopBits stopBits) {
  switch (stopBits) {
    case StopBits::One: return telnet::kStopOne;
    case StopBits::OneAndHalf: return telnet::kStopOneAndHalf;
    case StopBits::Two: return telnet::kStopTwo;
  }
  return std::nullopt;
}

// The option knows one hardware handshake; every CTS/DSR form asks for it.
std::optional<unsigned char> ControlValue(FlowControl flowControl) {
  switch (flowControl) {
    case FlowControl::None: return telnet::kControlNone;
    case FlowControl::CtsRts:
    case FlowControl::CtsDtr:
    case FlowControl::DsrRts:
    case FlowControl::DsrDtr: return telnet::kControlHardware;
    case FlowControl::XonXoff: return telnet::kControlXonXoff;
  }
  return std::nullopt;
}

// The COM-PORT-OPTION commands for the frame and the flow control, or nothing when one of the
// settings has no value in the option (data sizes are 5 to 8).
std::optional<std::string> FrameCommands(Parity parity, std::uint8_t dataBits, StopBits stopBits,
                                         FlowControl flowControl) {
  const auto parityValue = ParityValue(parity);
  const auto stopSize = StopSizeValue(stopBits);
  const auto control = ControlValue(flowControl);
  if (dataBits < 5 || dataBits > 8 || !parityValue || !stopSize || !control) return std::nullopt;
  using namespace telnet;
  return ComPortCommandBytes(kSetDataSize, std::string(1, static_cast<char>(dataBits))) +
         ComPortCommandBytes(kSetParity, std::string(1, static_cast<char>(*parityValue))) +
         ComPortCommandBytes(kSetStopSize, std::string(1, static_cast<char>(*stopSize))) +
         ComPortCommandBytes(kSetControl, std::string(1, static_cast<char>(*control)));
}

// The options this side does, and the ones it lets the server do. Echo stays off: the logger's
// own echo is all the exchange expects.
bool WeDo(unsigned char option) {
  return option == telnet::kOptionBinary || option == telnet::kOptionSuppressGoAhead ||
         option == telnet::kOptionComPort;
}
bool TheyMayDo(unsigned char option) {
  return option == telnet::kOptionBinary || option == telnet::kOptionSuppressGoAhead;
}

}  // namespace

void Rfc2217SerialLink::ResetNegotiation() {
  decoder_ = telnet::TelnetDecoder();
  std::fill(std::begin(ours_), std::end(ours_), false);
  std::fill(std::begin(theirs_), std::end(theirs_), false);
  comPortRefused_ = false;
  acknowledgedBaud_.reset();
}

void Rfc2217SerialLink::AwaitRateAnswer() {
  // The deadline and the amount received are looked at on every pass: a server that keeps
  // sending never lets a wait time out.
  const auto deadline = Clock::now() + limits_.connect;
  const std::size_t since = ReceivedCount();
  while (!acknowledgedBaud_ && !comPortRefused_) {
    if (Clock::now() >= deadline || !ReceiveUntil(deadline)) {
      Fail(SerialOperation::Configure, ETIMEDOUT,
           "the server did not answer the line settings (is it an RFC 2217 server?)");
    }
    CheckFlood(since, SerialOperation::Open);
  }
  if (comPortRefused_) {
    Fail(SerialOperation::Configure, EPROTONOSUPPORT,
         "the server does not take line settings (RFC 2217); use socket://");
  }
}

void Rfc2217SerialLink::Start(std::uint32_t baud, Parity parity, std::uint8_t dataBits,
                              StopBits stopBits, FlowControl flowControl) {
  // Checked before anything is sent, so that the server never sees a setting it cannot take.
  const std::optional<std::string> frame = FrameCommands(parity, dataBits, stopBits, flowControl);
  if (!frame) Fail(SerialOperation::Configure, EINVAL, "a line setting outside its list");

  ResetNegotiation();
  using namespace telnet;
  // Our requests count as in effect from now on, so that the server's agreement is not answered
  // again; a refusal turns them off.
  ours_[kOptionComPort] = ours_[kOptionBinary] = ours_[kOptionSuppressGoAhead] = true;
  theirs_[kOptionBinary] = theirs_[kOptionSuppressGoAhead] = true;
  decoder_.SetBinaryReceive(true);
  SendRaw(Negotiation(kWill, kOptionComPort) + Negotiation(kWill, kOptionBinary) +
          Negotiation(kDo, kOptionBinary) + Negotiation(kWill, kOptionSuppressGoAhead) +
          Negotiation(kDo, kOptionSuppressGoAhead));
  // The rate goes last: the server's answer to it means every setting before it is in effect.
  SendRaw(*frame + ComPortCommandBytes(kSetBaudRate, BaudRateValue(baud)));
  AwaitRateAnswer();
  // The server answers with the rate the device took.
  if (*acknowledgedBaud_ != baud) {
    Fail(SerialOperation::Configure, EINVAL, "the server's device refused " + std::to_string(baud) + " bit/s");
  }
}

std::optional<std::uint32_t> Rfc2217SerialLink::Inspect() {
  ResetNegotiation();
  using namespace telnet;
  // Only the option and a question: SET-BAUDRATE with the value 0 asks for the rate in force.
  ours_[kOptionComPort] = true;
  SendRaw(Negotiation(kWill, kOptionComPort) + ComPortCommandBytes(kSetBaudRate, BaudRateValue(0)));
  AwaitRateAnswer();
  return *acknowledgedBaud_;
}

void Rfc2217SerialLink::Receive(const unsigned char* bytes, std::size_t count) {
  std::vector<telnet::TelnetEvent> events;
  decoder_.Feed(bytes, count, input_, events);
  for (const telnet::TelnetEvent& event : events) Negotiate(event);
  decoder_.SetBinaryReceive(theirs_[telnet::kOptionBinary]);
}

void Rfc2217SerialLink::Negotiate(const telnet::TelnetEvent& event) {
  using namespace telnet;
  using Kind = TelnetEvent::Kind;
  const unsigned char option = event.option;
  // A request for the state an option is already in is not answered (RFC 854), which keeps the
  // two sides from answering each other for ever.
  switch (event.kind) {
    case Kind::Do:
      if (ours_[option]) break;
      if (WeDo(option)) {
        ours_[option] = true;
        SendRaw(Negotiation(kWill, option));
      } else {
        SendRaw(Negotiation(kWont, option));
      }
      break;
    case Kind::Dont:
      if (option == kOptionComPort) comPortRefused_ = true;
      if (!ours_[option]) break;
      ours_[option] = false;
      SendRaw(Negotiation(kWont, option));
      break;
    case Kind::Will:
      if (theirs_[option]) break;
      if (TheyMayDo(option)) {
        theirs_[option] = true;
        SendRaw(Negotiation(kDo, option));
      } else {
        SendRaw(Negotiation(kDont, option));
      }
      break;
    case Kind::Wont:
      if (!theirs_[option]) break;
      theirs_[option] = false;
      SendRaw(Negotiation(kDont, option));
      break;
    case Kind::Subnegotiation:
      if (option == kOptionComPort && !event.payload.empty()) ComPortReply(event.payload);
      break;
  }
}

void Rfc2217SerialLink::ComPortReply(const std::string& payload) {
  using namespace telnet;
  const auto command = static_cast<unsigned char>(payload[0]);
  const std::string value = payload.substr(1);
  if (command == kServerReply + kSetBaudRate) {
    acknowledgedBaud_ = BaudRateOf(value);
  } else if (command == kServerReply + kSignature && value.empty()) {
    // The server asks who we are.
    SendRaw(ComPortCommandBytes(kSignature, "StrandixSetup"));
  }
  // The other answers and the server's line-state, modem-state and flow-control notices change
  // nothing for the jobs; RFC 2217 lets a client ignore them.
}

std::string Rfc2217SerialLink::Encode(const unsigned char* data, std::size_t count) {
  return telnet::EncodeData(data, count, ours_[telnet::kOptionBinary]);
}

void Rfc2217SerialLink::PurgeServerInput() {
  SendRaw(telnet::ComPortCommandBytes(telnet::kPurgeData, std::string(1, static_cast<char>(telnet::kPurgeReceive))));
}

}  // namespace strandix
