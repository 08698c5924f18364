// The telnet decoder of the RFC 2217 link on any bytes a server may send: decoding in pieces of
// any size gives what decoding at once gives, and what the encoder makes of any data, or of any
// COM-PORT-OPTION command, decodes back to it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/TelnetCodec.h"

namespace {

using namespace strandix::telnet;

struct Decoded {
  std::string data;
  std::vector<TelnetEvent> events;
};

// Feeds the bytes in pieces whose sizes cycle through sizes.
Decoded Decode(const std::string& bytes, const std::vector<std::size_t>& sizes, bool binary) {
  TelnetDecoder decoder;
  decoder.SetBinaryReceive(binary);
  Decoded out;
  const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t at = 0;
  for (std::size_t piece = 0; at < bytes.size(); ++piece) {
    const std::size_t count = std::min(sizes[piece % sizes.size()], bytes.size() - at);
    decoder.Feed(raw + at, count, out.data, out.events);
    at += count;
  }
  return out;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const bool binary = (data[0] & 1) != 0;
  // Piece sizes 1..16 from the next three bytes.
  const std::vector<std::size_t> sizes{data[1] % 16u + 1, data[2] % 16u + 1, data[3] % 16u + 1};
  const std::string bytes(reinterpret_cast<const char*>(data) + 4, size - 4);

  const Decoded whole = Decode(bytes, {bytes.size() + 1}, binary);
  const Decoded pieces = Decode(bytes, sizes, binary);
  Check(whole.data == pieces.data);
  Check(whole.events == pieces.events);
  for (const TelnetEvent& event : whole.events) Check(event.payload.size() <= kLongestSubnegotiation);

  // Data goes out and comes back unchanged, in either mode.
  const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
  const Decoded back = Decode(EncodeData(raw, bytes.size(), binary), sizes, binary);
  Check(back.data == bytes);
  Check(back.events.empty());

  // A COM-PORT-OPTION command with any value comes back as one subnegotiation.
  const std::string value = bytes.substr(0, kLongestSubnegotiation - 1);
  const Decoded command = Decode(ComPortCommandBytes(data[1], value), sizes, true);
  Check(command.data.empty());
  Check(command.events.size() == 1);
  Check(command.events[0].kind == TelnetEvent::Kind::Subnegotiation);
  Check(command.events[0].option == kOptionComPort);
  Check(command.events[0].payload == std::string(1, static_cast<char>(data[1])) + value);
  return 0;
}
