// The telnet stream of a network serial server: data, negotiations and COM-PORT-OPTION
// subnegotiations, in one piece and split at every byte.

#include <gtest/gtest.h>

#include "device/TelnetCodec.h"

namespace strandix::telnet {
namespace {

using Kind = TelnetEvent::Kind;

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out.push_back(static_cast<char>(v));
  return out;
}

struct Decoded {
  std::string data;
  std::vector<TelnetEvent> events;
};

// Feeds the stream in pieces of chunk bytes (0: all at once).
Decoded Decode(const std::string& stream, std::size_t chunk = 0, bool binary = true) {
  TelnetDecoder decoder;
  decoder.SetBinaryReceive(binary);
  Decoded out;
  const auto* bytes = reinterpret_cast<const unsigned char*>(stream.data());
  if (chunk == 0) chunk = stream.size();
  for (std::size_t at = 0; at < stream.size(); at += chunk) {
    decoder.Feed(bytes + at, std::min(chunk, stream.size() - at), out.data, out.events);
  }
  return out;
}

// What a server sends on connecting, a reply with a 255 in its data, a baud-rate answer whose
// value holds a 255, and more data.
const std::string kServerStream =
    Bytes({kIac, kWill, kOptionSuppressGoAhead, kIac, kDo, kOptionComPort}) + "OK" +
    Bytes({kIac, kIac}) + "\r\n" +
    Bytes({kIac, kSb, kOptionComPort, kServerReply + kSetBaudRate, 0, 1, kIac, kIac, 0, kIac, kSe}) +
    Bytes({kIac, 241}) +  // NOP
    "Service mode started\r\n";

const Decoded kExpected{
    "OK\xff\r\nService mode started\r\n",
    {{Kind::Will, kOptionSuppressGoAhead, {}},
     {Kind::Do, kOptionComPort, {}},
     {Kind::Subnegotiation, kOptionComPort, Bytes({kServerReply + kSetBaudRate, 0, 1, 255, 0})}}};

class SplitStreamTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SplitStreamTest, DecodesTheSameWhereverTheReadsSplitIt) {
  const Decoded decoded = Decode(kServerStream, GetParam());
  EXPECT_EQ(decoded.data, kExpected.data);
  EXPECT_EQ(decoded.events, kExpected.events);
}

INSTANTIATE_TEST_SUITE_P(Chunks, SplitStreamTest, ::testing::Values(0, 1, 2, 3, 5, 7),
                         [](const auto& info) {
                           return info.param == 0 ? std::string("Whole")
                                                  : "By" + std::to_string(info.param);
                         });

TEST(TelnetDecoderTest, SubnegotiationValueKeepsItsIacAndTheRateReadsBack) {
  const Decoded decoded = Decode(ComPortCommandBytes(kServerReply + kSetBaudRate, BaudRateValue(0x0001FF00)));
  ASSERT_EQ(decoded.events.size(), 1u);
  EXPECT_TRUE(decoded.data.empty());
  const std::string& payload = decoded.events[0].payload;
  EXPECT_EQ(payload[0], static_cast<char>(kServerReply + kSetBaudRate));
  EXPECT_EQ(BaudRateOf(payload.substr(1)), 0x0001FF00u);
}

TEST(TelnetDecoderTest, AHugeSubnegotiationKeepsABoundedPayloadAndTheStreamGoesOn) {
  // 2 MB of subnegotiation without end, as a hostile server sends it, then data.
  const std::string stream = Bytes({kIac, kSb, kOptionComPort}) + std::string(2 << 20, 'x') +
                             Bytes({kIac, kSe}) + "OK\r\n";
  const Decoded decoded = Decode(stream, 65536);
  ASSERT_EQ(decoded.events.size(), 1u);
  EXPECT_EQ(decoded.events[0].payload, std::string(kLongestSubnegotiation, 'x'));
  EXPECT_EQ(decoded.data, "OK\r\n");
}

TEST(TelnetDecoderTest, WithoutBinaryModeCrNulIsCr) {
  EXPECT_EQ(Decode(Bytes({'O', 'K', '\r', 0, 'x', 0}), 1, false).data, Bytes({'O', 'K', '\r', 'x', 0}));
  EXPECT_EQ(Decode(Bytes({'\r', 0}), 0, true).data, Bytes({'\r', 0}));
}

TEST(TelnetEncoderTest, DoublesEveryIac) {
  const std::string data = Bytes({'a', 255, 255, 'b'});
  EXPECT_EQ(EncodeData(reinterpret_cast<const unsigned char*>(data.data()), data.size(), true),
            Bytes({'a', 255, 255, 255, 255, 'b'}));
}

TEST(TelnetEncoderTest, WithoutBinaryModeCrGetsANul) {
  const std::string data = "Exit\r";
  EXPECT_EQ(EncodeData(reinterpret_cast<const unsigned char*>(data.data()), data.size(), false),
            Bytes({'E', 'x', 'i', 't', '\r', 0}));
}

TEST(TelnetEncoderTest, ComPortCommandsAreFramedWithTheirIacsDoubled) {
  EXPECT_EQ(ComPortCommandBytes(kSetBaudRate, BaudRateValue(57600)),
            Bytes({kIac, kSb, kOptionComPort, kSetBaudRate, 0, 0, 0xE1, 0x00, kIac, kSe}));
  EXPECT_EQ(ComPortCommandBytes(kSetBaudRate, BaudRateValue(0xFF)),
            Bytes({kIac, kSb, kOptionComPort, kSetBaudRate, 0, 0, 0, kIac, kIac, kIac, kSe}));
  EXPECT_EQ(Negotiation(kWill, kOptionComPort), Bytes({kIac, kWill, kOptionComPort}));
  // A command byte of 255 is doubled too, so that it cannot end the subnegotiation early.
  EXPECT_EQ(ComPortCommandBytes(kIac, ""), Bytes({kIac, kSb, kOptionComPort, kIac, kIac, kIac, kSe}));
  EXPECT_EQ(Decode(ComPortCommandBytes(kIac, "x")).events,
            (std::vector<TelnetEvent>{{Kind::Subnegotiation, kOptionComPort, Bytes({kIac, 'x'})}}));
}

}  // namespace
}  // namespace strandix::telnet
