#include "device/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace strandix {

namespace {

// Tracing is on while STRANDIX_TRACE holds anything but nothing or "0". The variable is read at
// every call so that a developer (or a test) can switch it without restarting the program.
bool TraceEnabled() {
  const char* value = std::getenv("STRANDIX_TRACE");
  return value != nullptr && value[0] != '\0' && !(value[0] == '0' && value[1] == '\0');
}

}  // namespace

void Trace(const char* format, ...) {
  if (!TraceEnabled()) return;
  // Formatted first and written with one call, so that lines from two threads never interleave.
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fputs(line, stderr);
}

}  // namespace strandix
