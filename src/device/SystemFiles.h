#pragma once
// Reading what the system says about its devices, safely. /proc, /sys, /dev and /run/lock are
// written by others: any local user may put a FIFO into /run/lock (the folder is open to all),
// any process may name itself, a USB device chooses its own descriptor strings. So a file there
// is read only when it is a regular file, without blocking and only up to a limit; a number is
// taken only when it is digits that fit; and what is read is shown only with its control bytes
// escaped, so that it can neither drive the user's terminal nor forge a line of output.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace strandix {

// Enough for any attribute of sysfs or /proc/PID/comm; /proc/locks gets more.
inline constexpr std::size_t kSystemFileLimit = 4096;

// The content of path, at most limit bytes, when it is a regular file (links are followed);
// nothing for a FIFO, a device, a directory or what cannot be opened. Never waits.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit = kSystemFileLimit);

// The first line of such a file, without blanks at either end; "" when there is none.
std::string FirstLineOfRegularFile(const std::string& path);

// text as one line that is safe to show: every control byte (below 32, tab and line ends
// included, and 127), every byte that is not part of valid UTF-8 as "\xNN", and every C1 control
// character (U+0080 to U+009F, which terminals may obey too) as "\u00NN". Everything else is kept.
std::string DisplayableText(std::string_view text);

// The value of a text that is decimal digits only and fits an int: "16" -> 16. Nothing for a
// sign, a blank, any other character, no digits at all or a value beyond the int range.
std::optional<int> ParseDecimal(std::string_view text);

// One flock() lock of /proc/locks: the holder and the file it locks.
struct LockEntry {
  pid_t pid = 0;
  unsigned major = 0;
  unsigned minor = 0;
  unsigned long inode = 0;
};

// The locks of /proc/locks text ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"); lines that
// do not read so, or whose numbers do not fit, are skipped.
std::vector<LockEntry> ParseProcLocks(std::string_view text);

}  // namespace strandix
