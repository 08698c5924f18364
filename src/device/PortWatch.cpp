#include "device/PortWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "device/PortNames.h"

namespace strandix {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What may show a device coming or going in a folder of device nodes and links. Opening,
// reading and writing nodes (every write to /dev/null) are left out: they change nothing.
constexpr std::uint32_t kDeviceFolderEvents =
    IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The ports directory also holds text files, which an editor may rewrite in place.
constexpr std::uint32_t kPortsFolderEvents = kDeviceFolderEvents | IN_CLOSE_WRITE;

constexpr const char* kDeviceFolders[] = {"/dev", "/dev/serial", "/dev/serial/by-id", "/dev/serial/by-path"};

// Waits longer than this are waits without end.
constexpr milliseconds kForever{24L * 60 * 60 * 1000};

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The first bytes of a small regular file, read without blocking; "" for anything else.
std::string ShortFileText(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    char buffer[64];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) text.assign(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  const auto end = text.find_first_of(" \t\r\n");
  return end == std::string::npos ? text : text.substr(0, end);
}

// Whether sysfs shows a device behind the terminal. A terminal that sysfs does not list (a
// pseudo-terminal) counts as one; a serial port slot without a UART (type 0) does not.
bool SysfsShowsADevice(const SystemRoot& root, const std::string& device) {
  const std::string name = BaseName(ResolveDevice(root, device));
  const std::string entry = root("/sys/class/tty/" + name);
  struct stat info {};
  if (name.empty() || ::stat(entry.c_str(), &info) != 0) return true;
  if (::stat((entry + "/device").c_str(), &info) != 0) return false;
  return ShortFileText(entry + "/type") != "0";
}

// Two looks at a port show the same device and adapter. The stable name is left out: udev may
// make it a moment after the node.
bool SameAdapter(const PortDescription& a, const PortDescription& b) {
  return a.device == b.device && a.info.vendorId == b.info.vendorId && a.info.productId == b.info.productId &&
         a.info.serial == b.info.serial && a.info.driver == b.info.driver;
}

milliseconds Until(Clock::time_point moment) {
  return std::max(milliseconds(0), std::chrono::ceil<milliseconds>(moment - Clock::now()));
}

}  // namespace

DeviceState PortDeviceState(const SystemRoot& root, const std::string& device) {
  if (device.empty()) return DeviceState::Absent;
  if (IsNetworkPortName(device)) return DeviceState::Present;
  const std::string path = root(device);
  struct stat node {};
  if (::stat(path.c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) return DeviceState::Absent;
  if (!SysfsShowsADevice(root, device)) return DeviceState::NoDevice;
  // The effective user, as an open would be checked; access lists (udev's "uaccess") count.
  if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0) return DeviceState::NoAccess;
  return DeviceState::Present;
}

PortMap FindPresentPorts(const SystemRoot& root) {
  PortMap ports;
  for (int port = 1; port <= kHighestPortNumber; ++port) {
    const std::string device = PortDevicePath(port);
    if (PortDeviceState(root, device) == DeviceState::Present) {
      ports.emplace(port, DescribePortDevice(root, device));
    }
  }
  return ports;
}

std::vector<PortChange> ComparePorts(const PortMap& before, const PortMap& after) {
  std::vector<PortChange> changes;
  auto old = before.begin();
  auto now = after.begin();
  while (old != before.end() || now != after.end()) {
    const bool oldFirst = now == after.end() || (old != before.end() && old->first < now->first);
    const bool nowFirst = old == before.end() || (now != after.end() && now->first < old->first);
    if (oldFirst) {
      changes.push_back({PortChange::Kind::Removed, old->first, old->second});
      ++old;
    } else if (nowFirst) {
      changes.push_back({PortChange::Kind::Added, now->first, now->second});
      ++now;
    } else {
      if (!SameAdapter(old->second, now->second)) {
        changes.push_back({PortChange::Kind::Removed, old->first, old->second});
        changes.push_back({PortChange::Kind::Added, now->first, now->second});
      }
      ++old;
      ++now;
    }
  }
  return changes;
}

std::string AdapterSummary(const PortDescription& description) {
  const SerialDeviceInfo& info = description.info;
  std::string text = info.manufacturer;
  if (!info.product.empty()) text += (text.empty() ? "" : " ") + info.product;
  if (!info.serial.empty()) text += (text.empty() ? "serial " : ", serial ") + info.serial;
  return text.empty() ? description.device : text;
}

PortWatcher::PortWatcher(SystemRoot root) : root_(std::move(root)) {
  notices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);  // without it the watcher only looks now and then
  WatchFolders();
  ports_ = FindPresentPorts(root_);
}

PortWatcher::~PortWatcher() {
  if (notices_ >= 0) ::close(notices_);
}

void PortWatcher::WatchFolders() {
  if (notices_ < 0) return;
  // Watching a folder that is watched already changes nothing; one that does not exist (yet)
  // fails harmlessly, and its parent's notice brings the watcher back here once it is made.
  for (const char* folder : kDeviceFolders) {
    ::inotify_add_watch(notices_, root_(folder).c_str(), kDeviceFolderEvents);
  }
  if (const std::string ports = PortsDirectory(); !ports.empty()) {
    ::inotify_add_watch(notices_, ports.c_str(), kPortsFolderEvents);
  }
}

bool PortWatcher::DrainNotices() {
  bool any = false;
  alignas(inotify_event) char buffer[4096];
  while (notices_ >= 0) {
    const ssize_t count = ::read(notices_, buffer, sizeof buffer);
    if (count > 0) {
      any = true;
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    break;  // EAGAIN: nothing more waiting
  }
  return any;
}

int PortWatcher::WaitForNotice(milliseconds timeout, int wake) {
  std::array<pollfd, 2> waits{pollfd{notices_, POLLIN, 0}, pollfd{wake, POLLIN, 0}};
  const int ready = ::poll(waits.data(), waits.size(), static_cast<int>(std::min(timeout, kForever).count()));
  if (ready <= 0) return 0;
  if (waits[1].revents != 0) return 2;
  return waits[0].revents != 0 ? 1 : 0;
}

std::vector<PortChange> PortWatcher::LookAgain() {
  WatchFolders();
  PortMap now = FindPresentPorts(root_);
  std::vector<PortChange> changes = ComparePorts(ports_, now);
  ports_ = std::move(now);
  return changes;
}

std::vector<PortChange> PortWatcher::WaitForChanges(milliseconds timeout, int wake) {
  const Clock::time_point deadline = Clock::now() + std::min(timeout, kForever);
  const milliseconds interval = notices_ >= 0 ? kLookAgain : kLookAgainWithoutNotices;
  Clock::time_point nextLook = Clock::now() + interval;
  while (true) {
    const int woken = WaitForNotice(std::min(Until(deadline), Until(nextLook)), wake);
    if (woken == 2) return {};
    if (woken == 1) {
      DrainNotices();
      // A plug-in is a burst of notices (node, group, mode, access list, links): look once it
      // has been quiet for a moment.
      const Clock::time_point latest = Clock::now() + kSettleAtMost;
      while (Clock::now() < latest) {
        const int more = WaitForNotice(std::min(kSettle, Until(latest)), wake);
        if (more == 2) return {};
        if (more == 0) break;
        DrainNotices();
      }
    }
    if (woken == 1 || Clock::now() >= nextLook) {
      std::vector<PortChange> changes = LookAgain();
      nextLook = Clock::now() + interval;
      if (!changes.empty()) return changes;
    }
    if (Clock::now() >= deadline) return {};
  }
}

PortWatchThread::PortWatchThread(SystemRoot root, Report report, std::function<void()> ready) {
  if (::pipe2(stop_, O_CLOEXEC) != 0) stop_[0] = stop_[1] = -1;
  thread_ = std::thread([this, root = std::move(root), report = std::move(report), ready = std::move(ready)] {
    PortWatcher watcher(root);
    if (ready) ready();
    // Without the pipe the wait ends at the watcher's next look, when the flag is seen.
    const milliseconds wait = stop_[0] >= 0 ? kForever : PortWatcher::kLookAgain;
    while (!stopping_.load()) {
      std::vector<PortChange> changes = watcher.WaitForChanges(wait, stop_[0]);
      if (!stopping_.load() && !changes.empty()) report(changes);
    }
  });
}

PortWatchThread::~PortWatchThread() {
  stopping_.store(true);
  const char byte = 1;
  if (stop_[1] >= 0) (void)!::write(stop_[1], &byte, 1);
  thread_.join();
  for (const int fd : stop_) {
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace strandix
