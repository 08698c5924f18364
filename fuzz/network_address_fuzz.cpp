// The reader of network port addresses ("rfc2217://HOST:PORT", "socket://HOST:PORT") on any text,
// of any length: it never recurses, and what it accepts is a bounded host and a port in range
// that reads back the same when written out again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "device/NetworkSerialLink.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using strandix::NetworkPortAddress;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // As typed, and behind each scheme, so that most inputs reach the host and port.
  for (const std::string& name : {std::string(text), "rfc2217://" + std::string(text), "socket://" + std::string(text)}) {
    const std::optional<NetworkPortAddress> address = strandix::ParseNetworkPortName(name);
    if (!address) continue;
    Check(!address->host.empty() && address->host.size() <= strandix::kLongestHostName);
    const long port = std::stol(address->port);
    Check(port >= 1 && port <= 65535 && std::to_string(port) == address->port);
    const bool rfc2217 = address->protocol == NetworkPortAddress::Protocol::Rfc2217;
    const bool bracketed = address->host.find(':') != std::string::npos;
    const std::string again = std::string(rfc2217 ? "rfc2217://" : "socket://") + (bracketed ? "[" : "") +
                              address->host + (bracketed ? "]" : "") + ":" + address->port;
    const std::optional<NetworkPortAddress> reread = strandix::ParseNetworkPortName(again);
    Check(reread && reread->protocol == address->protocol && reread->host == address->host &&
          reread->port == address->port);
  }
  return 0;
}
