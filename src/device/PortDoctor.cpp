/*
 * Works out what would keep this user from using a serial port and reports it as a list of
 * findings. DiagnosePort passes network names on to the network check; for a local device it names
 * the port, looks at its node and then runs the access, holder, exclusive mode, service and
 * adapter checks, which append to one vector, so their order is the order of the report. Access is
 * judged from Credentials, which keep the groups of the running login apart from those of the
 * account. TalkToLogger works separately: it opens the port itself and tries a short dialogue at
 * one rate after another.
 */
#include "device/PortDoctor.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>

#include "device/DeviceAccess.h"
#include "device/DeviceLink.h"
#include "device/NetworkDoctor.h"
#include "device/PortNames.h"
#include "device/SystemFiles.h"

namespace strandix {

namespace {

Finding Ok(std::string text) { return {FindingLevel::Ok, std::move(text)}; }
Finding Warn(std::string text) { return {FindingLevel::Warn, std::move(text)}; }
Finding Fail(std::string text) { return {FindingLevel::Fail, std::move(text)}; }

bool Contains(const std::vector<gid_t>& groups, gid_t group) {
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// A group without an entry in the system's database is shown by its number. The entry lies in
// storage that the next lookup may overwrite, so the name is copied out at once.
std::string GroupName(gid_t group) {
  if (const struct group* entry = ::getgrgid(group)) return entry->gr_name;
  return std::to_string(group);
}

std::string UserName(uid_t user) {
  if (const struct passwd* entry = ::getpwuid(user)) return entry->pw_name;
  return std::to_string(user);
}

// The mask keeps the permission, set-id and sticky bits and drops the file type: 020660 becomes
// "0660". That is at most four octal digits, which fit the buffer.
std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Where access fails for an adapter the udev rule covers: whether the rule is there, and what
// to do about it.
void CheckUdevRule(const SystemRoot& root, const SerialDeviceInfo& info, std::vector<Finding>& findings) {
  // For a driver outside the rule, a USB adapter gets a hint and any other port gets no finding.
  // "The group above" in the text refers to the finding CheckAccess adds before it calls this.
  if (!UdevRuleCoversDriver(info.driver)) {
    if (info.IsUsb()) {
      findings.push_back(Warn(std::string("the udev rule ") + kUdevRuleName + " does not cover this adapter (driver " +
                              (info.driver.empty() ? "unknown" : info.driver) + "): use the group above"));
    }
    return;
  }
  const std::optional<UdevRuleInstallation> rule = FindUdevRule(root);
  if (!rule) {
    findings.push_back(Warn(std::string("the udev rule ") + kUdevRuleName +
                            " is not installed; with it the user at this computer's own screen and keyboard (the "
                            "local seat) may open USB serial adapters without a group change or a new login. It "
                            "comes with the strandix-cli package (README: \"Access without a new login\")"));
  } else if (rule->switchedOff) {
    findings.push_back(Warn("the udev rule " + rule->path + " switches the rule " + kUdevRuleName +
                            " off: remove it to let the user at the local seat open USB serial adapters"));
  } else {
    // The rule is in effect and access failed all the same, so the text names what can still be
    // missing: a session at the local seat, or a device node made before the rule was loaded.
    findings.push_back(Warn("the udev rule " + rule->path +
                            " gives USB serial adapters to the user at this computer's own screen and keyboard (the "
                            "local seat), not to remote logins such as SSH; at the seat, plug the adapter in again "
                            "(or: sudo udevadm control --reload-rules && sudo udevadm trigger --subsystem-match=tty)"));
  }
}

void CheckAccess(const SystemRoot& root, const std::string& device, const struct stat& node,
                 const SerialDeviceInfo& info, const Credentials& who, std::vector<Finding>& findings) {
  // The mode bits are tested against the groups this login runs with, since those count when the
  // device is opened; groups the account gained later do not help yet.
  if (ModeAllowsReadWrite(node, who.uid, who.loginGroups)) {
    findings.push_back(Ok("you may read and write " + device));
    return;
  }
  // The access list udev's "uaccess" gives the user at the local seat.
  const std::optional<AccessList> list = ReadAccessList(root(device));
  if (list && AccessListAllowsReadWrite(*list, node, who.uid, who.loginGroups)) {
    findings.push_back(Ok("you may read and write " + device + " (its access list lets you)"));
    return;
  }
  const std::string group = GroupName(node.st_gid);
  findings.push_back(Fail("you may not read and write " + device + " (owner " + UserName(node.st_uid) +
                          ", group " + group + ", mode " + ModeText(node.st_mode) + ")"));
  // Both group bits are needed: mode 0640 leaves 0040 here, so joining the group would not be
  // enough, while 0660 leaves 0060 and the advice turns to membership.
  if ((node.st_mode & 0060) != 0060) {
    findings.push_back(Fail("group " + group + " may not read and write it either: a udev rule must give access "
                            "(on desktops often \"uaccess\" or group plugdev)"));
  } else if (Contains(who.accountGroups, node.st_gid)) {
    // The account lists the group, yet the test with the login's groups failed. A process keeps
    // the groups it was given at login, so a change reaches only a new login.
    findings.push_back(Fail("you are in group " + group +
                            ", but this login is older than that: log out and in again (a new login is needed)"));
  } else {
    findings.push_back(Fail("you are not in group " + group + ": sudo usermod -aG " + group + " " + who.user +
                            ", then log out and in again (a new login is needed)"));
  }
  CheckUdevRule(root, info, findings);
}

// Each holder becomes a failure of its own. The good finding appears only when the search found
// none, and it admits when some processes could not be read, because an empty result is then no
// proof.
void CheckHolders(const SystemRoot& root, const std::string& device, std::vector<Finding>& findings) {
  const HolderSearch search = FindDeviceHolders(root, device);
  for (const DeviceHolder& holder : search.holders) {
    const std::string name = holder.name.empty() ? std::string() : " (" + holder.name + ")";
    findings.push_back(Fail(device + " is held by process " + std::to_string(holder.pid) + name + ", " + holder.how +
                            ": close that program first"));
  }
  if (search.holders.empty()) {
    findings.push_back(Ok("no other process holds " + device +
                          (search.someUnreadable ? " (processes of other users could not be looked at)" : "")));
  }
}

// A terminal left in exclusive mode by a program that was killed turns every ordinary user away
// while no program holds it. Only the terminal itself tells, so it is opened for a moment, without
// any setting, when nobody holds its lock and either some process has it open (an open then
// changes none of its lines) or no hardware is behind it.
void CheckExclusiveMode(const SystemRoot& root, const std::string& device, const SerialDeviceInfo& info,
                        std::vector<Finding>& findings) {
  bool openElsewhere = false;
  for (const DeviceHolder& holder : FindDeviceHolders(root, device).holders) {
    if (holder.how.rfind("lock", 0) == 0) return;  // a program that is alive holds it
    openElsewhere |= holder.how == "open";
  }
  // With no other process on the port, a device that has a driver is left alone: a first open
  // could change its modem lines, which a connected logger may notice.
  if (!openElsewhere && !info.driver.empty()) return;
  // O_NOCTTY keeps the port from becoming this process's controlling terminal, and O_NONBLOCK
  // keeps the open from waiting for a carrier signal.
  const int fd = ::open(root(device).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // errno is read directly after the open, before another call can change it. EBUSY is how the
  // system refuses an ordinary user on a terminal in exclusive mode; other failures to open add no
  // finding here.
  const bool refused = fd < 0 && errno == EBUSY;
  int exclusive = 0;
  if (fd >= 0) {
    // A privileged process can open the terminal in spite of exclusive mode, so a successful open
    // does not settle the matter and the flag itself is asked for. If it cannot be read, it counts
    // as not set.
    if (::ioctl(fd, TIOCGEXCL, &exclusive) != 0) exclusive = 0;
    ::close(fd);
  }
  if (!refused && exclusive == 0) return;
  findings.push_back(Fail(device + ": " + CSerialException(CSerialException::kLeftExclusive).ErrorText()));
}

// An id that is not known stays as a placeholder for the user to fill in: vendor 0403 without a
// product gives idVendor 0403 and idProduct PPPP.
std::string UdevIds(const SerialDeviceInfo& info) {
  const std::string vendor = info.vendorId.empty() ? "VVVV" : info.vendorId;
  const std::string product = info.productId.empty() ? "PPPP" : info.productId;
  return "ATTRS{idVendor}==\"" + vendor + "\", ATTRS{idProduct}==\"" + product + "\"";
}

void CheckServices(const SystemRoot& root, const std::string& device, const SerialDeviceInfo& info,
                   std::vector<Finding>& findings) {
  // "/dev/ttyUSB0" gives "ttyUSB0". Without a slash the search returns npos, and adding 1 wraps to
  // 0, so the whole name is kept.
  const std::string name = device.substr(device.find_last_of('/') + 1);
  // The name counts as well as the device information, because DiagnosePort also calls this for a
  // device that is not there.
  const bool usb = info.IsUsb() || name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
  bool quiet = true;
  const std::optional<UdevRuleInstallation> rule = FindUdevRule(root);
  // A rule file that is switched off, or one that does not cover this driver, does not keep
  // ModemManager away, so the warning below still applies.
  const bool ruleCovers = rule && !rule->switchedOff && UdevRuleCoversDriver(info.driver);
  if (const auto modemManager = FindProcesses(root, "ModemManager"); !modemManager.empty() && usb && ruleCovers) {
    quiet = false;
    findings.push_back(Ok("ModemManager runs (process " + std::to_string(modemManager.front()) +
                          ") but leaves this adapter alone, as the udev rule " + rule->path + " tells it"));
  } else if (!modemManager.empty() && usb) {
    quiet = false;
    findings.push_back(Warn("ModemManager runs (process " + std::to_string(modemManager.front()) +
                            ") and probes new USB serial ports for 10 to 20 s after they appear; wait, or add "
                            "the udev rule " + UdevIds(info) + ", ENV{ID_MM_DEVICE_IGNORE}=\"1\""));
  }
  if (const auto brltty = FindProcesses(root, "brltty"); !brltty.empty() && usb) {
    quiet = false;
    findings.push_back(Warn("brltty runs (process " + std::to_string(brltty.front()) +
                            ") and grabs USB serial adapters such as CH340 and CP210x; without a braille "
                            "display: sudo apt remove brltty"));
  }
  // This also holds when either service runs beside a port that is not USB, as both tests above
  // require a USB port.
  if (quiet) findings.push_back(Ok("no ModemManager or brltty in the way"));
}

void DescribeAdapter(const SerialDeviceInfo& info, std::vector<Finding>& findings) {
  if (info.IsUsb()) {
    findings.push_back(Ok("USB adapter " + info.Description()));
  } else if (!info.driver.empty()) {
    findings.push_back(Ok("driver " + info.driver));
  }
  if (info.latencyTimerMs) {
    const std::string text = "FTDI latency timer " + std::to_string(*info.latencyTimerMs) + " ms";
    // 16 ms still passes; 17 ms is the first value that warns.
    findings.push_back(*info.latencyTimerMs > 16 ? Warn(text + ": replies arrive late; 1 to 16 ms is usual")
                                                 : Ok(text));
  }
}

}  // namespace

std::string FormatFinding(const Finding& finding) {
  // Findings carry names, process names and descriptor strings from the system: one line each,
  // never a control byte that a terminal would obey.
  const std::string text = DisplayableText(finding.text);
  // The tags are padded to five characters so that the texts line up below each other.
  switch (finding.level) {
    case FindingLevel::Ok: return "OK   " + text;
    case FindingLevel::Warn: return "WARN " + text;
    case FindingLevel::Fail: return "FAIL " + text;
  }
  // Reached only by a level that matches none of the cases; its text then goes out without a tag.
  return text;
}

bool AnyFailed(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& finding) { return finding.level == FindingLevel::Fail; });
}

// Collects two views of the user's groups: those this process runs with and those the account
// database lists now. CheckAccess compares them to tell a missing membership from an outdated
// login. A user without a passwd entry keeps an empty account list.
Credentials Credentials::OfThisProcess() {
  Credentials who;
  who.uid = ::geteuid();
  who.user = UserName(who.uid);
  // A size of 0 only asks for the number of groups; the second call fills the list and its result
  // trims it, with a failure of -1 turned into an empty list.
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    who.loginGroups.resize(static_cast<std::size_t>(count));
    who.loginGroups.resize(static_cast<std::size_t>(std::max(0, ::getgroups(count, who.loginGroups.data()))));
  }
  // getgroups need not include the effective group, so it is added here; a duplicate does no harm
  // in a membership test.
  who.loginGroups.push_back(::getegid());
  if (const struct passwd* entry = ::getpwuid(who.uid)) {
    int groups = 64;
    who.accountGroups.resize(static_cast<std::size_t>(groups));
    // When 64 entries are too few the call fails and stores the number needed in groups, so with
    // 80 groups the list grows to 80 and the second call fills it. The resize afterwards cuts the
    // list to the entries in use.
    if (::getgrouplist(entry->pw_name, entry->pw_gid, who.accountGroups.data(), &groups) < 0) {
      who.accountGroups.resize(static_cast<std::size_t>(groups));
      ::getgrouplist(entry->pw_name, entry->pw_gid, who.accountGroups.data(), &groups);
    }
    who.accountGroups.resize(static_cast<std::size_t>(groups));
  }
  return who;
}

std::vector<Finding> DiagnosePort(const SystemRoot& root, const Credentials& who, const std::string& portLabel,
                                  const std::string& device) {
  if (IsNetworkPortName(device)) return DiagnoseNetworkPort(portLabel, device);
  std::vector<Finding> findings;
  if (device.empty()) {
    findings.push_back(Fail(portLabel + " names no device"));
    return findings;
  }
  const std::string stable = StableNameOf(root, device);
  const std::string resolved = ResolveDevice(root, device);
  std::string naming = portLabel + " is " + device;
  if (resolved != device) naming += " (" + resolved + ")";
  if (!stable.empty() && stable != device) naming += ", also known as " + stable;
  findings.push_back(Ok(naming));

  const SerialDeviceInfo info = ReadSerialDeviceInfo(root, device);
  struct stat node {};
  // stat follows links, so a stable name is judged by the device behind it. Without a node the
  // access, holder and exclusive mode checks have nothing to look at, and only the services are
  // still reported.
  if (::stat(root(device).c_str(), &node) != 0) {
    findings.push_back(Fail(device + " does not exist: is the adapter plugged in? (strandix-cli ports lists the ports)"));
    CheckServices(root, device, info, findings);
    return findings;
  }
  if (S_ISCHR(node.st_mode)) {
    findings.push_back(Ok(device + " is a terminal device"));
  } else {
    findings.push_back(Fail(device + " is not a terminal device, so no serial port"));
  }
  CheckAccess(root, device, node, info, who, findings);
  CheckHolders(root, device, findings);
  // This check may open the node, so it is kept to character devices; the other checks go on even
  // after the failure above.
  if (S_ISCHR(node.st_mode)) CheckExclusiveMode(root, device, info, findings);
  CheckServices(root, device, info, findings);
  DescribeAdapter(info, findings);
  return findings;
}

// Tries the rates in the order given and stops at the first that brings an answer. Each round
// opens the port anew and closes it again before the next one, and the port is closed on every
// return.
Finding TalkToLogger(SerialLink& port, Clock& clock, int portNumber, const std::vector<std::uint32_t>& rates) {
  DeviceLink link(port, clock);
  std::string tried;
  for (const std::uint32_t rate : rates) {
    try {
      OpenEightNoneOne(link.Port(), portNumber, rate);
      link.Port().SetTimeouts(kJobTimeouts);
      // The results of this exchange and the next are ignored; only the reply to Service decides
      // whether a logger is there.
      link.ExchangeCommand("\r", "", 0);
      link.Wait(50);
      link.ExchangeCommand("Exit\r", "", 0);
      link.Wait(3);
      const bool answered = link.ExchangeCommand("Service\r", "Service mode started", 10) == 0;
      // Taken before the Exit exchange below, while the reply at hand is still the one to Service.
      const bool protectedLogger = link.Reply().Contains("Password Required");
      const bool rateFixed = link.Port().RateFixed();
      // Sent only after the logger has reported service mode, so that the test does not leave it
      // there.
      if (answered) link.ExchangeCommand("Exit\r", "", 0);
      link.Port().Close();
      const std::string at = rateFixed ? "at the server's fixed rate" : "at " + std::to_string(rate) + " baud";
      if (answered) {
        return Ok("a logger answers " + at + (protectedLogger ? " (protected by a security password)" : ""));
      }
      // Another rate would be the same line again.
      if (rateFixed) return Fail("no logger answered " + at);
    } catch (const CSerialException& failure) {
      // The exception may come after the port was opened, so it is closed here too. The remaining
      // rates are not tried.
      link.Port().Close();
      return Fail("the port does not open: " + failure.ErrorText());
    }
    // Builds the list for the final message: after 9600 and 19200 it reads "9600, 19200".
    tried += (tried.empty() ? "" : ", ") + std::to_string(rate);
  }
  return Fail("no logger answered at " + tried + " baud");
}

}  // namespace strandix
