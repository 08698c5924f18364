#include "script/SetupFile.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <set>
#include <unistd.h>

#include "script/ScriptWriter.h"

namespace strandix {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

// Closes the descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::error_code ReadFileBytes(const std::filesystem::path& path, std::string& bytes) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return LastError();
  bytes.clear();
  char chunk[65536];
  while (true) {
    const ssize_t count = ::read(file.get(), chunk, sizeof chunk);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    bytes.append(chunk, static_cast<std::size_t>(count));
    if (bytes.size() > kLargestInputFile) return std::make_error_code(std::errc::file_too_large);
  }
  return {};
}

namespace {

// The first word of a line: the text before its first blank.
std::string_view FirstWord(std::string_view line) { return line.substr(0, line.find(' ')); }

// The first words of the lines the setup file writes, taken from the writer itself.
const std::set<std::string, std::less<>>& SetupFileWords() {
  static const std::set<std::string, std::less<>> words = [] {
    std::set<std::string, std::less<>> found;
    auto defaults = std::make_unique<LoggerConfiguration>();
    ResetToDefaults(*defaults);
    for (const Text& line : SetupScriptLines(*defaults)) found.emplace(FirstWord(line));
    return found;
  }();
  return words;
}

bool IsSetupLine(std::string_view line) {
  const std::string_view word = FirstWord(line);
  if (word.size() == line.size() || !SetupFileWords().contains(word)) return false;
  if (word.size() != 1) return true;
  // A channel line: the table letter, a blank, the row number and a comma.
  std::string_view rest = line.substr(2);
  const std::size_t digits = rest.find_first_not_of("0123456789");
  return digits > 0 && digits != std::string_view::npos && rest[digits] == ',';
}

}  // namespace

bool IsSetupScript(std::string_view text) {
  for (std::size_t end = text.find("\r\n"); end != std::string_view::npos; end = text.find("\r\n")) {
    if (IsSetupLine(text.substr(0, end))) return true;
    text.remove_prefix(end + 2);
  }
  return false;
}

std::string NoLinesReason(std::string_view text) {
  // A line reaches the parser when its CR comes before an LF: the bytes after the last LF are
  // never read.
  const std::size_t lastLineEnd = text.rfind('\n');
  if (lastLineEnd != std::string_view::npos && text.substr(0, lastLineEnd).find('\r') != std::string_view::npos) {
    return {};
  }
  if (text.empty()) return "the file is empty";
  if (lastLineEnd != std::string_view::npos && text.find('\r') == std::string_view::npos) {
    return "its lines end in LF alone; the lines of a setup file end in CR LF";
  }
  return "no line of it ends in CR LF, as the lines of a setup file do";
}

std::string NotASetupFileReason(std::string_view text) {
  if (IsSetupScript(text)) return {};
  std::string reason = NoLinesReason(text);
  return reason.empty() ? "none of its lines is a line of a setup file" : reason;
}

}  // namespace strandix
