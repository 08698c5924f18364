/*
 * Turns text and files that other programs or devices control into checked values. ReadRegularFile
 * brings in the bytes; FirstLineOfRegularFile cuts one trimmed line from them, and ParseProcLocks
 * takes such text apart into fields and numbers. Numbers pass through ParseWhole, which
 * ParseDecimal narrows to plain digits. DisplayableText serves output alone: the parsers work on
 * the raw text. No state is kept between calls, and unusable input gives an empty result or a
 * skipped line.
 */
#include "device/SystemFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>

namespace strandix {

namespace {

// The result is a view into text, so it must be copied before the buffer behind it goes.
std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  // Text of blanks only has to leave here: substr with npos as its start would throw.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The whole of text as a number in base; nothing when any character is left over or it overflows.
template <typename Number>
std::optional<Number> ParseWhole(std::string_view text, int base) {
  Number value{};
  // from_chars itself takes a leading minus for a signed Number, so "-5" would pass without this.
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A run of blanks counts as one separator, so no field is ever empty. The fields are views into
// line.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = line.find_first_of(" \t", at);
    fields.push_back(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end;
  }
  return fields;
}

// The length of the valid UTF-8 sequence at the start of text (2 to 4), or 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text) {
  // Unsigned, because a plain char may be negative and would then fail the range checks below.
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The bounds check makes a sequence cut off at the end of text count as invalid.
  const auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
  // text must not be empty; DisplayableText calls this with at least one byte left.
  const unsigned char lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
    if (lead == 0xED && byte(1) > 0x9F) return 0;  // a surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;  // overlong
    if (lead == 0xF4 && byte(1) > 0x8F) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

std::string Escaped(const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;  // never opened
  // Non-blocking and checked again once open: the name may have been swapped for a FIFO meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> content;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    // Set before reading, so an empty regular file gives "" and not nothing.
    content.emplace();
    char buffer[4096];
    while (content->size() < limit) {
      // The last request shrinks to what the limit leaves: with a limit of 5000, a full first read
      // is followed by one of at most 904.
      const ssize_t count = ::read(fd, buffer, std::min(sizeof buffer, limit - content->size()));
      if (count < 0 && errno == EINTR) continue;
      // End of file and a read error both stop here and keep what has arrived.
      if (count <= 0) break;
      content->append(buffer, static_cast<std::size_t>(count));
    }
  }
  ::close(fd);
  return content;
}

std::string FirstLineOfRegularFile(const std::string& path) {
  const std::optional<std::string> content = ReadRegularFile(path);
  if (!content) return {};
  const std::string_view text(*content);
  // Without a line end, find gives npos and substr takes the whole content.
  return std::string(Trim(text.substr(0, text.find('\n'))));
}

std::string DisplayableText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      shown += Escaped("\\x%02x", byte);
      ++i;
    } else if (byte < 0x80) {
      shown += text[i++];
    } else if (const std::size_t length = Utf8SequenceLength(text.substr(i)); length == 0) {
      // Just one byte is consumed, so a valid character right after a broken lead byte is still
      // shown.
      shown += Escaped("\\x%02x", byte);
      ++i;
    } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      shown += Escaped("\\u%04x", static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else {
      shown.append(text.substr(i, length));
      i += length;
    }
  }
  return shown;
}

std::optional<int> ParseDecimal(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Empty text passes the loop above and is turned away here, as is a value too large for int.
  return ParseWhole<int>(text, 10);
}

std::vector<LockEntry> ParseProcLocks(std::string_view text) {
  std::vector<LockEntry> locks;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // The last line may lack its line end; npos + 1 would wrap to 0, remove nothing and loop
    // forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // number, kind, advisory, mode, pid, major:minor:inode, ...
    const std::vector<std::string_view> fields = Fields(line);
    // A waiting lock's line has "->" as its second field, which moves the mode to where the pid is
    // expected, so the pid check drops it.
    if (fields.size() < 6) continue;
    const std::optional<int> pid = ParseDecimal(fields[4]);
    const std::string_view file = fields[5];
    const std::size_t first = file.find(':');
    // A missing first colon carries npos over to second, so one test below covers both.
    const std::size_t second = first == std::string_view::npos ? first : file.find(':', first + 1);
    if (!pid || *pid <= 0 || second == std::string_view::npos) continue;
    // Device numbers are hexadecimal and the inode is decimal: "fd:01:5678" gives 253, 1 and 5678.
    const auto major = ParseWhole<unsigned>(file.substr(0, first), 16);
    const auto minor = ParseWhole<unsigned>(file.substr(first + 1, second - first - 1), 16);
    const auto inode = ParseWhole<unsigned long>(file.substr(second + 1), 10);
    if (!major || !minor || !inode) continue;
    locks.push_back({static_cast<pid_t>(*pid), *major, *minor, *inode});
  }
  return locks;
}

}  // namespace strandix
