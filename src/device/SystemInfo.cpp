#include "device/SystemInfo.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "device/SystemFiles.h"

namespace strandix {

namespace {

// Files of /proc and /sys are read only when regular, without waiting and up to a limit: a FIFO
// put in their place must not hang the program, nor a link to /dev/zero fill its memory.
std::string FirstLine(const std::string& path) { return FirstLineOfRegularFile(path); }

// /proc/locks lists every lock of the system: a busy machine has many.
constexpr std::size_t kProcLocksLimit = 1 << 20;

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return {};
  return resolved;
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LinkTarget(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
  if (length < 0) return {};
  return std::string(target, static_cast<std::size_t>(length));
}

// The process id a name of /proc or a lock file stands for; nothing for any other text.
std::optional<pid_t> ProcessId(const std::string& text) {
  const std::optional<int> pid = ParseDecimal(text);
  if (!pid || *pid <= 0) return std::nullopt;
  return static_cast<pid_t>(*pid);
}

// The names in a directory (without "." and ".."); empty when it cannot be read.
std::vector<std::string> DirectoryNames(const std::string& path, bool* unreadable = nullptr) {
  std::vector<std::string> names;
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) {
    if (unreadable != nullptr && (errno == EACCES || errno == EPERM)) *unreadable = true;
    return names;
  }
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(directory);
  return names;
}

std::string ProcessName(const SystemRoot& root, pid_t pid) {
  return FirstLine(root("/proc/" + std::to_string(pid) + "/comm"));
}

bool SameFile(const struct stat& a, const struct stat& b) {
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
  return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

}  // namespace

SystemRoot SystemRoot::FromEnvironment() {
  const char* prefix = std::getenv("STRANDIX_SYSTEM_ROOT");
  return SystemRoot{prefix != nullptr ? prefix : ""};
}

std::string SerialDeviceInfo::Description() const {
  std::string text;
  auto add = [&text](const std::string& part, const char* separator) {
    if (part.empty()) return;
    if (!text.empty()) text += separator;
    text += part;
  };
  if (IsUsb()) add(vendorId + ":" + productId, " ");
  add(manufacturer, " ");
  add(product, " ");
  if (!serial.empty()) add("serial " + serial, ", ");
  if (!driver.empty()) add("driver " + driver, ", ");
  return text;
}

std::string ResolveDevice(const SystemRoot& root, const std::string& device) {
  const std::string resolved = RealPath(root(device));
  if (resolved.empty()) return device;
  if (root.prefix.empty()) return resolved;
  const std::string rootPath = RealPath(root.prefix);
  if (!rootPath.empty() && resolved.rfind(rootPath + "/", 0) == 0) return resolved.substr(rootPath.size());
  return device;
}

SerialDeviceInfo ReadSerialDeviceInfo(const SystemRoot& root, const std::string& device) {
  SerialDeviceInfo info;
  const std::string name = BaseName(ResolveDevice(root, device));
  const std::string portDirectory = RealPath(root("/sys/class/tty/" + name + "/device"));
  if (portDirectory.empty()) return info;
  info.driver = BaseName(LinkTarget(portDirectory + "/driver"));
  // The USB device is a few levels above the port: the interface, then the device.
  std::string directory = portDirectory;
  for (int level = 0; level < 4 && !directory.empty(); ++level) {
    if (::access((directory + "/idVendor").c_str(), F_OK) == 0) {
      info.vendorId = FirstLine(directory + "/idVendor");
      info.productId = FirstLine(directory + "/idProduct");
      info.manufacturer = FirstLine(directory + "/manufacturer");
      info.product = FirstLine(directory + "/product");
      info.serial = FirstLine(directory + "/serial");
      break;
    }
    directory = directory.substr(0, directory.find_last_of('/'));
  }
  if (info.driver == "ftdi_sio") {
    // A value that is not a number of milliseconds is not shown as one.
    info.latencyTimerMs = ParseDecimal(FirstLine(portDirectory + "/latency_timer"));
  }
  return info;
}

std::string StableNameOf(const SystemRoot& root, const std::string& device) {
  const std::string target = ResolveDevice(root, device);
  for (const std::string& name : DirectoryNames(root("/dev/serial/by-id"))) {
    const std::string entry = "/dev/serial/by-id/" + name;
    if (ResolveDevice(root, entry) == target) return entry;
  }
  return {};
}

PortDescription DescribePortDevice(const SystemRoot& root, const std::string& device) {
  // Everything here is for showing; names and descriptor strings may hold any bytes.
  SerialDeviceInfo info = ReadSerialDeviceInfo(root, device);
  for (std::string* text : {&info.driver, &info.vendorId, &info.productId, &info.manufacturer, &info.product,
                            &info.serial}) {
    *text = DisplayableText(*text);
  }
  return PortDescription{DisplayableText(ResolveDevice(root, device)), DisplayableText(StableNameOf(root, device)),
                         std::move(info)};
}

HolderSearch FindDeviceHolders(const SystemRoot& root, const std::string& device) {
  HolderSearch search;
  struct stat target {};
  if (::stat(root(device).c_str(), &target) != 0) return search;
  const pid_t self = ::getpid();

  for (const std::string& process : DirectoryNames(root("/proc"))) {
    const std::optional<pid_t> pid = ProcessId(process);
    if (!pid || *pid == self) continue;
    const std::string fdDirectory = root("/proc/" + process + "/fd");
    for (const std::string& fd : DirectoryNames(fdDirectory, &search.someUnreadable)) {
      struct stat open {};
      if (::stat((fdDirectory + "/" + fd).c_str(), &open) == 0 && SameFile(open, target)) {
        search.holders.push_back({*pid, ProcessName(root, *pid), "open"});
        break;
      }
    }
  }

  // flock() locks: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF".
  for (const LockEntry& lock : ParseProcLocks(ReadRegularFile(root("/proc/locks"), kProcLocksLimit).value_or(""))) {
    if (lock.inode != target.st_ino || lock.major != ::major(target.st_dev) || lock.minor != ::minor(target.st_dev)) {
      continue;
    }
    if (lock.pid == self) continue;
    search.holders.push_back({lock.pid, ProcessName(root, lock.pid), "lock"});
  }

  // UUCP lock files, kept by older terminal programs: the holder's pid as text.
  const std::string lockName = "LCK.." + BaseName(ResolveDevice(root, device));
  for (const char* directory : {"/run/lock/", "/var/lock/"}) {
    const std::string pidText = FirstLine(root(directory + lockName));
    const std::optional<pid_t> holder = ProcessId(pidText);
    if (!holder) continue;
    const pid_t pid = *holder;
    if (pid == self || ::access(root("/proc/" + pidText).c_str(), F_OK) != 0) continue;  // stale
    // /var/lock is mostly a link to /run/lock: one lock file, found twice.
    bool known = false;
    for (const DeviceHolder& holder : search.holders) known |= holder.pid == pid && holder.how.rfind("lock file", 0) == 0;
    if (known) continue;
    search.holders.push_back({pid, ProcessName(root, pid), "lock file " + std::string(directory) + lockName});
  }
  return search;
}

std::vector<pid_t> FindProcesses(const SystemRoot& root, std::string_view name) {
  std::vector<pid_t> found;
  for (const std::string& process : DirectoryNames(root("/proc"))) {
    const std::optional<pid_t> pid = ProcessId(process);
    if (pid && ProcessName(root, *pid) == name) found.push_back(*pid);
  }
  return found;
}

}  // namespace strandix
