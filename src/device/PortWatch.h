#pragma once
// Serial ports that come and go while the program runs: a USB adapter plugged in or pulled out,
// an entry added to or taken from the ports directory.
//
// A port is present when the device it names (see PortNames.h) is a character device node this
// user may read and write, with a real device behind it as far as sysfs tells (a serial port
// slot without a UART is not one), or when it names a network serial server. Nothing is opened,
// so a node made with mknod in a fixture tree counts as present as well as a plugged-in adapter.
// Every system path is taken under the SystemRoot.
//
// The kernel makes the node of a new adapter at once; udev then sets its group, mode and access
// list and makes the /dev/serial links. The watcher hears of each step through inotify (on /dev,
// /dev/serial/by-id, /dev/serial/by-path and the ports directory), waits until such a burst has
// settled and then looks at every port again. It also looks every few seconds without being
// told, for what no watched folder shows (an entry naming a device elsewhere).

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "device/SystemInfo.h"

namespace strandix {

// What the system shows of a port's device right now.
enum class DeviceState {
  Absent,    // no node (the adapter is not plugged in), or not a character device
  NoDevice,  // a node without a device behind it: a serial port slot without a UART
  NoAccess,  // there, but this user may not read and write it
  Present,
};
DeviceState PortDeviceState(const SystemRoot& root, const std::string& device);

// The ports present now, by number, each with what the listing shows of it.
using PortMap = std::map<int, PortDescription>;
PortMap FindPresentPorts(const SystemRoot& root);

struct PortChange {
  enum class Kind { Added, Removed };
  Kind kind;
  int port;
  // As it is now (Added), or as it was last seen (Removed).
  PortDescription description;
};

// What came and went from before to after, in port order. A port whose device or adapter is
// another one now (a different adapter on the same number) is removed and added.
std::vector<PortChange> ComparePorts(const PortMap& before, const PortMap& after);

// "FTDI FT232R USB UART, serial A1B2C3": the adapter as a person names it; the device when
// sysfs tells nothing about it.
std::string AdapterSummary(const PortDescription& description);

class PortWatcher {
 public:
  // Starts listening, then takes the first look.
  explicit PortWatcher(SystemRoot root);
  ~PortWatcher();
  PortWatcher(const PortWatcher&) = delete;
  PortWatcher& operator=(const PortWatcher&) = delete;

  // The ports present at the last look.
  const PortMap& Ports() const { return ports_; }

  // Waits until ports came or went and returns what changed. Returns empty-handed when timeout
  // has passed or when the descriptor wake (-1: none) has become readable; wake is not read.
  std::vector<PortChange> WaitForChanges(std::chrono::milliseconds timeout, int wake = -1);

  // How long a burst of notices must have been quiet before the watcher looks.
  static constexpr std::chrono::milliseconds kSettle{150};
  // The longest it waits for a burst to end.
  static constexpr std::chrono::milliseconds kSettleAtMost{1000};
  // How often it looks without being told; more often where inotify is missing.
  static constexpr std::chrono::milliseconds kLookAgain{5000};
  static constexpr std::chrono::milliseconds kLookAgainWithoutNotices{1000};

 private:
  // Watches the folders that exist now (again after one was made or replaced).
  void WatchFolders();
  // Reads every notice waiting; true when there was one.
  bool DrainNotices();
  // Waits for the notice descriptor or wake; 1 notice, 2 wake, 0 time out.
  int WaitForNotice(std::chrono::milliseconds timeout, int wake);
  std::vector<PortChange> LookAgain();

  SystemRoot root_;
  int notices_ = -1;  // the inotify descriptor, -1 where there is none
  PortMap ports_;
};

// The watcher on a thread of its own. report is called on that thread with each batch of
// changes until the object goes; ready once, after the first look.
class PortWatchThread {
 public:
  using Report = std::function<void(const std::vector<PortChange>&)>;
  PortWatchThread(SystemRoot root, Report report, std::function<void()> ready = {});
  // Stops the thread and waits for it; no report follows.
  ~PortWatchThread();
  PortWatchThread(const PortWatchThread&) = delete;
  PortWatchThread& operator=(const PortWatchThread&) = delete;

 private:
  std::atomic<bool> stopping_{false};
  int stop_[2] = {-1, -1};  // a pipe: writing to it wakes the thread to end
  std::thread thread_;
};

}  // namespace strandix
