#pragma once
// The developers' diagnostic trace: one line per event on standard error, only while the
// environment variable STRANDIX_TRACE is set. A trace never carries a password.

namespace strandix {

[[gnu::format(printf, 1, 2)]] void Trace(const char* format, ...);

}  // namespace strandix
