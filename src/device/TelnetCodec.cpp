/*
 * Turns a telnet byte stream into data and commands, and builds the bytes that go the other way.
 * Feed is a state machine that takes one byte at a time: plain bytes go to data, while finished
 * negotiations and subnegotiations go to events in the order they arrive. Its state, the pending
 * verb and the half-built subnegotiation outlive the call. The encoding functions keep no state
 * and return a complete byte string each time.
 */
#include "device/TelnetCodec.h"

namespace strandix::telnet {

void TelnetDecoder::Feed(const unsigned char* input, std::size_t count, std::string& data,
                         std::vector<TelnetEvent>& events) {
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char c = input[i];
    switch (state_) {
      case State::Data:
        if (c == kIac) {
          state_ = State::Iac;
          break;
        }
        // With CR 00 the CR has already gone out as data, so just the NUL is swallowed here. In
        // binary mode, or after another byte, a NUL is data.
        if (c == 0 && afterCr_ && !binary_) {
          afterCr_ = false;
          break;
        }
        afterCr_ = c == '\r';
        data.push_back(static_cast<char>(c));
        break;
      case State::Iac:
        // Back to data by default; verbs and SB override this because more bytes belong to them.
        state_ = State::Data;
        switch (c) {
          case kIac:  // a doubled IAC is the data byte 255
            afterCr_ = false;
            data.push_back(static_cast<char>(c));
            break;
          case kWill: verb_ = TelnetEvent::Kind::Will; state_ = State::Option; break;
          case kWont: verb_ = TelnetEvent::Kind::Wont; state_ = State::Option; break;
          case kDo: verb_ = TelnetEvent::Kind::Do; state_ = State::Option; break;
          case kDont: verb_ = TelnetEvent::Kind::Dont; state_ = State::Option; break;
          case kSb: state_ = State::SubOption; break;
          default: break;  // NOP, GA, data mark, break, ...: nothing for the data
        }
        break;
      case State::Option:
        // Just the option byte completes a negotiation, so its payload stays empty.
        events.push_back({verb_, c, {}});
        state_ = State::Data;
        break;
      case State::SubOption:
        sub_ = {TelnetEvent::Kind::Subnegotiation, c, {}};
        state_ = State::SubData;
        break;
      case State::SubData:
        if (c == kIac) {
          state_ = State::SubIac;
        } else {
          AddToSubnegotiation(c);
        }
        break;
      case State::SubIac:
        if (c == kSe) {
          events.push_back(std::move(sub_));
          // The moved-from event is set to a known empty value before the next subnegotiation.
          sub_ = {TelnetEvent::Kind::Subnegotiation, 0, {}};
          state_ = State::Data;
        } else {
          // IAC IAC is a 255 of the value; any other command inside is taken as its byte too,
          // so that a sloppy peer cannot make the decoder lose its place.
          AddToSubnegotiation(c);
          state_ = State::SubData;
        }
        break;
    }
  }
}

void TelnetDecoder::AddToSubnegotiation(unsigned char c) {
  // Past the limit the byte is dropped but the state machine runs on, so IAC SE is still found and
  // the shortened event delivered.
  if (sub_.payload.size() < kLongestSubnegotiation) sub_.payload.push_back(static_cast<char>(c));
}

std::string EncodeData(const unsigned char* data, std::size_t count, bool binary) {
  std::string out;
  // Room for a few escapes; more of them just make the string grow.
  out.reserve(count + 8);
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(static_cast<char>(data[i]));
    if (data[i] == kIac) out.push_back(static_cast<char>(kIac));
    if (data[i] == '\r' && !binary) out.push_back('\0');
  }
  return out;
}

std::string Negotiation(unsigned char verb, unsigned char option) {
  return {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

std::string ComPortCommandBytes(unsigned char command, const std::string& value) {
  std::string out{static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(kOptionComPort)};
  // Every byte between SB and SE, the command's own included, has its IAC doubled.
  for (const char c : static_cast<char>(command) + value) {
    out.push_back(c);
    if (static_cast<unsigned char>(c) == kIac) out.push_back(c);
  }
  out.push_back(static_cast<char>(kIac));
  out.push_back(static_cast<char>(kSe));
  return out;
}

std::string BaudRateValue(std::uint32_t baud) {
  return {static_cast<char>(baud >> 24), static_cast<char>(baud >> 16), static_cast<char>(baud >> 8),
          static_cast<char>(baud)};
}

std::uint32_t BaudRateOf(const std::string& value) {
  if (value.size() != 4) return 0;
  std::uint32_t baud = 0;
  // The cast to unsigned char keeps a byte such as C2 from being sign-extended over the higher
  // bytes: 00 01 C2 00 gives 115200.
  for (const char c : value) baud = (baud << 8) | static_cast<unsigned char>(c);
  return baud;
}

}  // namespace strandix::telnet
