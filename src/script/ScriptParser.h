#pragma once
// Reads the setup-script language into the configuration: setup files (one line at a time) and
// the logger's replies (many lines at once). It only assigns the fields a text names; it never
// resets anything first and never reports an error: lines and keys it does not know are skipped.

#include <istream>
#include <string_view>

#include "model/LoggerConfiguration.h"

namespace strandix {

// text is 8-bit text; like a zero-terminated string it ends at its first zero byte. Only lines
// ended by CR are read; an unterminated last piece is ignored.
void ParseScript(std::string_view text, LoggerConfiguration& config);

// Reads a setup file over the configuration: each line is handed to ParseScript when its LF
// arrives (line end included), whatever its length; bytes after the last LF are ignored.
// Returns false when the stream failed while reading (not at its normal end).
bool ReadSetupLines(std::istream& in, LoggerConfiguration& config);

}  // namespace strandix
