// The command exchange on any reply stream: a logger (or a line with noise on it) that answers a
// command with any bytes, in any pieces. The exchange ends after its polls, keeps its reply
// buffer within bounds and printable, and reports "seen" only for an answer at a line start.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "device/Clock.h"
#include "device/DeviceLink.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// A port that answers every read with the next piece of the stream, on a virtual clock.
class StreamLink final : public strandix::SerialLink {
 public:
  StreamLink(std::string_view stream, std::size_t piece, strandix::FakeClock& clock)
      : stream_(stream), piece_(piece), clock_(clock) {}

  void Open(int, std::uint32_t, strandix::Parity, std::uint8_t, strandix::StopBits, strandix::FlowControl,
            bool) override {}
  void Close() override {}
  bool IsPortOpen() const override { return true; }
  void SetTimeouts(const strandix::SerialTimeouts&) override {}
  std::size_t ReadEx(void* buffer, std::size_t count) override {
    ++reads;
    const std::size_t n = std::min({count, piece_, stream_.size()});
    std::memcpy(buffer, stream_.data(), n);
    stream_.remove_prefix(n);
    clock_.Advance(std::chrono::milliseconds(n == 0 ? 100 : 10));
    return n;
  }
  void WriteEx(const void*, std::size_t) override { ++writes; }
  void DiscardInput() override {}
  void Flush() override {}

  int reads = 0;
  int writes = 0;

 private:
  std::string_view stream_;
  std::size_t piece_;
  strandix::FakeClock& clock_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t piece = data[0] % 128u + 1;
  const int maxPolls = data[1] % 12;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 2, size - 2);
  strandix::FakeClock clock;
  StreamLink port(stream, piece, clock);
  strandix::DeviceLink link(port, clock);

  for (const std::string_view expected : {std::string_view("OK"), std::string_view("Service mode started")}) {
    const int result = link.ExchangeCommand("Service\r", expected, maxPolls);
    Check(result == 0 || result == 1);
    Check(port.writes <= 3);
    const std::string_view reply = link.Reply().Text();
    Check(reply.size() < strandix::kReplyBufferSize);
    for (const char c : reply) Check(c == '\r' || c == '\n' || (c >= 32 && c <= 126));
    if (result == 0) {
      // Seen only where it starts a line of the reply.
      bool atLineStart = false;
      for (std::size_t at = reply.find(expected); at != std::string_view::npos; at = reply.find(expected, at + 1)) {
        atLineStart |= at == 0 || reply[at - 1] == '\r' || reply[at - 1] == '\n';
      }
      Check(atLineStart);
    }
    port.writes = 0;
  }
  // A listen-only exchange (the memory-delete counts) keeps the unfinished line and stays bounded.
  link.ExchangeCommand({}, "MemoryDelete 100", maxPolls);
  Check(link.Reply().Text().size() < strandix::kReplyBufferSize);
  return 0;
}
