// The port doctor's readers of /proc and /sys text on any content: the lines of /proc/locks, the
// numbers of lock files, process ids and the latency timer, and the escaping of what is shown.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "device/SystemFiles.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const strandix::LockEntry& lock : strandix::ParseProcLocks(text)) Check(lock.pid > 0);

  if (const std::optional<int> number = strandix::ParseDecimal(text)) {
    // Digits only, and the same number once leading zeros are gone.
    Check(*number >= 0 && text.find_first_not_of("0123456789") == std::string_view::npos);
    std::string_view digits = text.substr(std::min(text.find_first_not_of('0'), text.size() - 1));
    Check(std::to_string(*number) == digits);
  }

  const std::string shown = strandix::DisplayableText(text);
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    Check(byte >= 0x20 && byte != 0x7F);
  }
  // Escaping what is already escaped changes nothing: it is printable text.
  Check(strandix::DisplayableText(shown) == shown);
  return 0;
}
