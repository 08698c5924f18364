#include "device/PortNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "model/Numbers.h"

namespace strandix {

namespace {

struct DefaultRange {
  int firstPort;
  const char* devicePrefix;
};
// Each range covers 32 consecutive port numbers.
constexpr DefaultRange kDefaultRanges[] = {
    {1, "/dev/ttyS"}, {33, "/dev/ttyUSB"}, {65, "/dev/ttyACM"}};
constexpr int kPortsPerRange = 32;

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// The first line of a regular file, opened without blocking; "" for anything else (a FIFO or a
// device in the ports directory must not hold the program up) or when it cannot be read.
std::string FirstLineOfRegularFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};  // never opened
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    char buffer[4096];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) text.assign(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return text.substr(0, text.find('\n'));
}

// What a directory entry names: a symlink its target (relative targets are taken from the
// directory), a regular file the path on its first line.
std::string DeviceOfEntry(const std::string& directory, const std::string& entry) {
  char target[4096];
  const ssize_t length = ::readlink(entry.c_str(), target, sizeof target - 1);
  if (length >= 0) {
    std::string path(target, static_cast<std::size_t>(length));
    if (!path.empty() && path.front() != '/') path = directory + "/" + path;
    return path;
  }
  return Trim(FirstLineOfRegularFile(entry));
}

}  // namespace

int ReadComPortNumber(std::string_view comPort) {
  return ReadInteger(comPort.size() > 3 ? comPort.substr(3) : std::string_view());
}

std::uint32_t ReadBaudRate(std::string_view pcBaud) {
  return static_cast<std::uint32_t>(ReadInteger(pcBaud));
}

std::string PortsDirectory() {
  if (const char* directory = std::getenv("STRANDIX_PORTS_DIR"); directory && *directory) {
    return directory;
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::string(home) + "/.config/StrandixSetup/ports";
  }
  return {};
}

std::string DefaultPortDevice(int port) {
  for (const auto& range : kDefaultRanges) {
    if (port >= range.firstPort && port < range.firstPort + kPortsPerRange) {
      return range.devicePrefix + std::to_string(port - range.firstPort);
    }
  }
  return {};
}

std::string PortDevicePath(int port) {
  const std::string directory = PortsDirectory();
  if (!directory.empty()) {
    const std::string entry = directory + "/COM" + std::to_string(port);
    struct stat info {};
    if (::lstat(entry.c_str(), &info) == 0) return DeviceOfEntry(directory, entry);
  }
  return DefaultPortDevice(port);
}

bool IsNetworkPortName(const std::string& name) {
  return name.rfind("rfc2217://", 0) == 0 || name.rfind("socket://", 0) == 0;
}

}  // namespace strandix
