#pragma once
// Setup files on disk: whole-file reading with the operating system's reason for a failure, and
// what tells a setup file from other text. (Saving goes through ReplaceFileContent, which never
// leaves a half-written file.)

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "model/LoggerConfiguration.h"

namespace strandix {

// More than any setup file or JSON form of a configuration holds (those are kilobytes), and
// little enough to hold in memory: a bigger input is refused instead of read on without end (a
// device such as /dev/zero, a runaway pipe).
inline constexpr std::size_t kLargestInputFile = std::size_t{16} << 20;

// Reads the whole file. Returns the system's error, or an empty error_code; EFBIG ("File too
// large") for a file of more than kLargestInputFile bytes, of which bytes then holds the first
// part.
std::error_code ReadFileBytes(const std::filesystem::path& path, std::string& bytes);

// True when at least one line of the text is a line of the setup-file form: ended by CR LF and
// beginning with a keyword the setup file writes ("Name ", "MeasInterval ", ...) or with a channel
// line's table letter and row number ("a 3,"). A file without such a line is not a setup file;
// opening it would change nothing.
bool IsSetupScript(std::string_view text);

// Why nothing of the text would be read as a setup file, or empty when at least one line would:
// only lines ended by CR LF are read. "the file is empty", "its lines end in LF alone; the lines
// of a setup file end in CR LF", or "no line of it ends in CR LF, as the lines of a setup file do".
std::string NoLinesReason(std::string_view text);

// Why the text is not a setup file (IsSetupScript is false), or empty when it is one: the reason
// of NoLinesReason, or "none of its lines is a line of a setup file".
std::string NotASetupFileReason(std::string_view text);

}  // namespace strandix
