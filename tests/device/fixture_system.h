#pragma once
// A fixture tree that stands for a machine's /dev and /sys, for everything that reads the
// system through SystemRoot ($STRANDIX_SYSTEM_ROOT): USB serial adapters are plugged in and
// pulled out by making and removing their sysfs entries, device node and /dev/serial/by-id link.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace strandix::testing {

struct UsbAdapter {
  std::string tty = "ttyUSB0";
  std::string vendorId = "0403";
  std::string productId = "6001";
  std::string manufacturer = "FTDI";
  std::string product = "FT232R USB UART";
  std::string serial = "A1B2C3";
  std::string driver = "ftdi_sio";
  unsigned major = 188;  // the usb-serial terminals
  unsigned minor = 0;

  std::string ById() const {
    std::string name = "usb-" + manufacturer + "_" + product + "_" + serial + "-if00-port0";
    for (char& c : name) {
      if (c == ' ') c = '_';
    }
    return "/dev/serial/by-id/" + name;
  }
  // "0403:6001 FTDI FT232R USB UART, serial A1B2C3, driver ftdi_sio", as the listing shows it.
  std::string Description() const {
    return vendorId + ":" + productId + " " + manufacturer + " " + product + ", serial " + serial + ", driver " +
           driver;
  }
};

class FixtureSystem {
 public:
  FixtureSystem() {
    char pattern[] = "/tmp/strandix-system-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
    root_ = pattern;
    std::filesystem::create_directories(Path("/dev"));
    std::filesystem::create_directories(Path("/sys/class/tty"));
  }
  ~FixtureSystem() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  FixtureSystem(const FixtureSystem&) = delete;
  FixtureSystem& operator=(const FixtureSystem&) = delete;

  const std::string& Root() const { return root_; }
  std::string Path(const std::string& absolute) const { return root_ + absolute; }

  void Write(const std::string& absolute, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(Path(absolute)).parent_path());
    std::ofstream(Path(absolute)) << content;
  }

  // A character device node as the kernel makes it. Where mknod is not allowed (no root), a
  // link to /dev/null stands in: it is a character device too, and it is never opened.
  void MakeNode(const std::string& absolute, unsigned major, unsigned minor) const {
    if (::mknod(Path(absolute).c_str(), S_IFCHR | 0660, ::makedev(major, minor)) == 0) return;
    std::filesystem::create_symlink("/dev/null", Path(absolute));
  }

  // What sysfs shows of the adapter: the USB device, its interface with the driver, the tty.
  void DescribeAdapter(const UsbAdapter& adapter) const {
    const std::string usb = UsbDevice(adapter);
    Write(usb + "/idVendor", adapter.vendorId + "\n");
    Write(usb + "/idProduct", adapter.productId + "\n");
    Write(usb + "/manufacturer", adapter.manufacturer + "\n");
    Write(usb + "/product", adapter.product + "\n");
    Write(usb + "/serial", adapter.serial + "\n");
    const std::string port = usb + "/1-1:1.0/" + adapter.tty;
    std::filesystem::create_directories(Path(port));
    std::filesystem::create_directories(Path("/sys/bus/usb-serial/drivers/" + adapter.driver));
    std::filesystem::create_symlink("../../../../../../bus/usb-serial/drivers/" + adapter.driver,
                                    Path(port + "/driver"));
    std::filesystem::create_directories(Path("/sys/class/tty/" + adapter.tty));
    std::filesystem::create_symlink("../../.." + port.substr(4), Path("/sys/class/tty/" + adapter.tty + "/device"));
  }

  // Plugs the adapter in: its sysfs entries, its stable link and, last, its node, so that
  // whenever a watcher looks after the node came, it sees the adapter whole.
  void Plug(const UsbAdapter& adapter) const {
    DescribeAdapter(adapter);
    std::filesystem::create_directories(Path("/dev/serial/by-id"));
    std::filesystem::create_symlink("../../" + adapter.tty, Path(adapter.ById()));
    MakeNode("/dev/" + adapter.tty, adapter.major, adapter.minor);
  }

  // Pulls it out: the node first, then the link and the sysfs entries.
  void Unplug(const UsbAdapter& adapter) const {
    std::filesystem::remove(Path("/dev/" + adapter.tty));
    std::filesystem::remove(Path(adapter.ById()));
    std::filesystem::remove_all(Path("/sys/class/tty/" + adapter.tty));
    std::filesystem::remove_all(Path(UsbDevice(adapter)));
  }

 private:
  static std::string UsbDevice(const UsbAdapter& adapter) {
    return "/sys/devices/pci0000:00/usb1/1-" + adapter.tty;
  }

  std::string root_;
};

}  // namespace strandix::testing
