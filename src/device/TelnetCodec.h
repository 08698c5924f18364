#pragma once
// The telnet byte stream (RFC 854) as a network serial server speaks it, with the COM-PORT-OPTION
// of RFC 2217 that carries the line settings beside the data.
//
// TelnetDecoder splits what arrives into the data bytes and the telnet commands between them; it
// keeps its state between calls, so a command or a doubled IAC split across two reads is decoded
// as if it had arrived in one. The encoding functions build what goes out: data with every IAC
// doubled, option negotiations and COM-PORT-OPTION subnegotiations.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace strandix::telnet {

inline constexpr unsigned char kIac = 255;
inline constexpr unsigned char kDont = 254;
inline constexpr unsigned char kDo = 253;
inline constexpr unsigned char kWont = 252;
inline constexpr unsigned char kWill = 251;
inline constexpr unsigned char kSb = 250;  // subnegotiation begins
inline constexpr unsigned char kSe = 240;  // subnegotiation ends

inline constexpr unsigned char kOptionBinary = 0;
inline constexpr unsigned char kOptionEcho = 1;
inline constexpr unsigned char kOptionSuppressGoAhead = 3;
inline constexpr unsigned char kOptionComPort = 44;

// COM-PORT-OPTION commands, client to server; the server answers with the code + 100.
enum ComPortCommand : unsigned char {
  kSignature = 0,
  kSetBaudRate = 1,
  kSetDataSize = 2,
  kSetParity = 3,
  kSetStopSize = 4,
  kSetControl = 5,
  kNotifyLineState = 6,
  kNotifyModemState = 7,
  kFlowControlSuspend = 8,
  kFlowControlResume = 9,
  kSetLineStateMask = 10,
  kSetModemStateMask = 11,
  kPurgeData = 12,
};
inline constexpr unsigned char kServerReply = 100;

// SET-PARITY values; SET-STOPSIZE values; SET-CONTROL values; PURGE-DATA values.
inline constexpr unsigned char kParityNone = 1, kParityOdd = 2, kParityEven = 3, kParityMark = 4,
                               kParitySpace = 5;
inline constexpr unsigned char kStopOne = 1, kStopTwo = 2, kStopOneAndHalf = 3;
inline constexpr unsigned char kControlNone = 1, kControlXonXoff = 2, kControlHardware = 3;
inline constexpr unsigned char kPurgeReceive = 1;

// One telnet command found in the stream. For a subnegotiation, option is its option byte and
// payload the bytes up to IAC SE with doubled IACs made single again.
struct TelnetEvent {
  enum class Kind { Will, Wont, Do, Dont, Subnegotiation };
  Kind kind;
  unsigned char option;
  std::string payload;

  bool operator==(const TelnetEvent&) const = default;
};

// A subnegotiation keeps at most this many bytes of its payload; the rest is read and dropped
// (the COM-PORT-OPTION's longest answer, a signature, is far shorter), so a peer that never ends
// one cannot fill the memory.
inline constexpr std::size_t kLongestSubnegotiation = 1024;

class TelnetDecoder {
 public:
  // Appends the data bytes of input to data and the commands to events. Other two-byte commands
  // (NOP, GA, data mark, ...) are dropped. Without binary receive mode a CR followed by NUL
  // stands for CR alone (the NVT rule); the NUL is dropped. A subnegotiation's payload is cut
  // at kLongestSubnegotiation bytes.
  void Feed(const unsigned char* input, std::size_t count, std::string& data,
            std::vector<TelnetEvent>& events);

  void SetBinaryReceive(bool binary) { binary_ = binary; }

 private:
  void AddToSubnegotiation(unsigned char c);

  enum class State { Data, Iac, Option, SubOption, SubData, SubIac };
  State state_ = State::Data;
  TelnetEvent::Kind verb_ = TelnetEvent::Kind::Will;
  TelnetEvent sub_{TelnetEvent::Kind::Subnegotiation, 0, {}};
  bool binary_ = false;
  bool afterCr_ = false;
};

// Data as it goes on the wire: every IAC doubled; without binary transmit mode every CR also gets
// a NUL after it, which the server reads back as the CR alone.
std::string EncodeData(const unsigned char* data, std::size_t count, bool binary);
// IAC verb option.
std::string Negotiation(unsigned char verb, unsigned char option);
// IAC SB COM-PORT-OPTION command value... IAC SE, with IACs in the command and value doubled.
std::string ComPortCommandBytes(unsigned char command, const std::string& value);
// The value of SET-BAUDRATE: the rate as four bytes, most significant first.
std::string BaudRateValue(std::uint32_t baud);
// The rate of a SET-BAUDRATE value, or 0 when it is not four bytes long.
std::uint32_t BaudRateOf(const std::string& value);

}  // namespace strandix::telnet
