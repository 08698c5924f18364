// The transcript's password masking on any stream around a password line: whatever comes before
// and after, and however the stream is cut into writes and reads, the value after a password
// keyword never reaches the transcript.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "device/Clock.h"
#include "device/Transcript.h"
#include "model/SettingsRegistry.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The password confirmation and every setting the table marks secret.
const std::vector<std::string>& PasswordKeywords() {
  static const std::vector<std::string> keywords = [] {
    std::vector<std::string> found{"SecPassConfirm"};
    for (const strandix::Setting& setting : strandix::AllSettings()) {
      if (setting.secret) found.emplace_back(setting.keyword);
    }
    return found;
  }();
  return keywords;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::string& keyword = PasswordKeywords()[data[0] % PasswordKeywords().size()];
  const bool received = (data[1] & 1) != 0;
  const std::size_t piece = data[2] % 32u + 1;
  const std::size_t secretSize = data[3] % 40u + 4;
  std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  if (rest.size() < secretSize) return 0;

  // The secret: printable, no blank at either end (a blank-only value is nothing to hide), and
  // not the logger's own notice "Required".
  std::string secret(rest.substr(0, secretSize));
  for (char& c : secret) c = static_cast<char>(33 + static_cast<unsigned char>(c) % 94);
  rest.remove_prefix(secretSize);
  const std::size_t split = rest.size() / 2;
  const std::string before(rest.substr(0, split));
  const std::string after(rest.substr(split));
  if (received && secret == "Required") return 0;  // the logger's notice, shown on purpose

  const auto streamWith = [&](const std::string& value) {
    return before + "\r\n" + keyword + " " + value + "\r" + after;
  };
  const auto masked = [&](const std::string& stream) {
    strandix::PasswordMask mask(received);
    std::string shown;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      shown += mask.Filter(std::string_view(stream).substr(at, piece));
    }
    return shown + mask.Flush();
  };
  const auto transcribed = [&](const std::string& stream) {
    strandix::FakeClock clock;  // stands still: every entry has the same stamp
    strandix::Transcript transcript(clock);
    transcript.Begin("Fuzz");
    const auto direction =
        received ? strandix::Transcript::Direction::Received : strandix::Transcript::Direction::Sent;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      transcript.Record(direction, std::string_view(stream).substr(at, piece));
    }
    transcript.Finish(0, "");
    return transcript.Text();
  };

  // The secret is looked for only where the same stream with another value of its length does
  // not show it anyway (in the text around it, a keyword, a stamp).
  const std::string other(secret.size(), ' ');
  const std::string escaped = strandix::EscapeBytes(secret);
  if (masked(streamWith(other)).find(secret) == std::string::npos) {
    Check(masked(streamWith(secret)).find(secret) == std::string::npos);
  }
  if (transcribed(streamWith(other)).find(escaped) == std::string::npos) {
    Check(transcribed(streamWith(secret)).find(escaped) == std::string::npos);
  }
  return 0;
}
