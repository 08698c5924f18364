#include "device/PortNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "device/SystemFiles.h"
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
  // Read only when a regular file, without waiting: a FIFO or a device in the ports directory
  // must not hold the program up.
  return FirstLineOfRegularFile(entry);
}

}  // namespace

int ReadComPortNumber(std::string_view comPort) {
  return ReadInteger(comPort.size() > 3 ? comPort.substr(3) : std::string_view());
}

bool IsComPortName(std::string_view text) {
  if (text.size() < 4 || text.size() > 6 || text.substr(0, 3) != "COM") return false;
  return std::all_of(text.begin() + 3, text.end(), [](char c) { return c >= '0' && c <= '9'; });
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
