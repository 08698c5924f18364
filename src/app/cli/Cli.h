#pragma once
// strandix-cli: the headless command line over the same core as the desktop application.

#include <istream>
#include <ostream>

namespace strandix {

// Exit statuses shared by every command.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitUsage = 2;  // bad usage, or a file that cannot be read or written

// Runs one command line; returns the exit status (128 + the signal's number when a stop signal
// stopped its job: see EndLikeStopSignal in StopSignals.h). Everything goes through the given streams,
// so tests drive the tool in-process.
int RunCli(int argc, const char* const* argv, std::istream& in, std::ostream& out,
           std::ostream& err);

}  // namespace strandix
