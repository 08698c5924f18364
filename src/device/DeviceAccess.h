#pragma once
// Who may open a device node: its mode bits and its POSIX access list (which udev's "uaccess"
// sets for the user at the local seat), and where the udev rule that gives USB serial adapters
// to that user is installed.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/SystemInfo.h"

namespace strandix {

// One entry of a POSIX access list: kind, permission bits (4 read, 2 write, 1 execute), and the
// user or group id of a named entry.
struct AccessEntry {
  enum class Kind { Owner, User, OwningGroup, Group, Mask, Others };
  Kind kind;
  unsigned permissions;
  std::uint32_t id = 0;
};
using AccessList = std::vector<AccessEntry>;

// The kernel's form of an access list ("system.posix_acl_access"); nothing when it is not one.
std::optional<AccessList> ParseAccessList(const std::string& bytes);
// The access list of the node at path; nothing when it has none beyond its mode.
std::optional<AccessList> ReadAccessList(const std::string& path);

// Whether a user (uid, with these groups) may read and write the node, by its mode or, when it
// has one, by its access list. Root may always.
bool AccessListAllowsReadWrite(const AccessList& list, const struct stat& node, uid_t uid,
                               const std::vector<gid_t>& groups);
bool ModeAllowsReadWrite(const struct stat& node, uid_t uid, const std::vector<gid_t>& groups);

// The udev rule installed with the programs.
inline constexpr const char* kUdevRuleName = "60-strandix-serial.rules";

// Where udev finds the rule: the file that counts (a file of the same name in an earlier folder
// replaces one in a later), and whether it switches the rule off (a link to /dev/null, empty).
struct UdevRuleInstallation {
  std::string path;
  bool switchedOff = false;
};
// The folders udev reads rules from, the one that counts first.
inline constexpr const char* kUdevRuleFolders[] = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                                   "/usr/local/lib/udev/rules.d", "/usr/lib/udev/rules.d",
                                                   "/lib/udev/rules.d"};
std::optional<UdevRuleInstallation> FindUdevRule(const SystemRoot& root);

// The kernel drivers of the adapters the rule gives to the user at the local seat. The rule
// file matches the same names.
inline constexpr const char* kUdevRuleDrivers[] = {"cdc_acm", "ftdi_sio", "cp210x", "ch341", "pl2303"};
// Whether the rule covers an adapter of this driver, as sysfs names the port's driver
// ("ch341-uart" is the CH34x port driver of the "ch341" module).
bool UdevRuleCoversDriver(const std::string& driver);

}  // namespace strandix
