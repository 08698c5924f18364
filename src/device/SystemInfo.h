#pragma once
// What the system says about serial devices, read from /dev, sysfs and /proc without opening a
// port: the USB adapter behind a tty, its stable /dev/serial/by-id name, the processes that hold
// a device, the services known to grab serial adapters.
//
// Every path goes through one SystemRoot, so that tests point all of it at a fixture tree.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace strandix {

// The root under which /dev, /sys, /proc and /run are read: "" is the running system.
struct SystemRoot {
  std::string prefix;

  // $STRANDIX_SYSTEM_ROOT, else the running system.
  static SystemRoot FromEnvironment();
  std::string operator()(std::string_view absolutePath) const { return prefix + std::string(absolutePath); }
};

// What sysfs says about a tty device. Empty texts where it says nothing.
struct SerialDeviceInfo {
  std::string driver;        // "ftdi_sio", "cp210x", "ch341", "cdc_acm", ...
  std::string vendorId;      // USB idVendor, "0403"
  std::string productId;     // USB idProduct, "6001"
  std::string manufacturer;
  std::string product;
  std::string serial;
  std::optional<int> latencyTimerMs;  // FTDI adapters only

  bool IsUsb() const { return !vendorId.empty(); }
  // "0403:6001 FTDI FT232R USB UART, serial A1B2C3, driver ftdi_sio", or "" when nothing is known.
  std::string Description() const;
};

// Reads sysfs for device ("/dev/ttyUSB0", a link to it is followed first).
SerialDeviceInfo ReadSerialDeviceInfo(const SystemRoot& root, const std::string& device);

// The device a path names once its links are followed, as seen under the root ("/dev/ttyUSB0").
std::string ResolveDevice(const SystemRoot& root, const std::string& device);

// The /dev/serial/by-id entry that points at device, or "".
std::string StableNameOf(const SystemRoot& root, const std::string& device);

// What the ports listing shows of a port's device: the device itself once links are followed,
// its /dev/serial/by-id name and what sysfs says, all without opening it, each made displayable
// (DisplayableText of SystemFiles.h).
struct PortDescription {
  std::string device;
  std::string stableName;
  SerialDeviceInfo info;
};
PortDescription DescribePortDevice(const SystemRoot& root, const std::string& device);

// A process that has the device open or locked.
struct DeviceHolder {
  pid_t pid = 0;
  std::string name;  // its command name ("minicom"), or "" when unknown
  std::string how;   // "open", "lock file", "flock"
};

struct HolderSearch {
  std::vector<DeviceHolder> holders;
  bool someUnreadable = false;  // processes whose descriptors this user may not look at
};

// Other processes (never this one) that hold device: through /proc/*/fd, /proc/locks and the
// UUCP lock files in /run/lock and /var/lock.
HolderSearch FindDeviceHolders(const SystemRoot& root, const std::string& device);

// The process ids whose command name is name ("ModemManager").
std::vector<pid_t> FindProcesses(const SystemRoot& root, std::string_view name);

}  // namespace strandix
