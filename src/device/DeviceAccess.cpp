/*
 * Decides whether a user may both read and write a device node, and finds the udev rule file in
 * force. ReadAccessList() fetches the raw attribute and ParseAccessList() decodes it for
 * AccessListAllowsReadWrite(), while ModeAllowsReadWrite() needs only the mode bits. Both checks
 * settle on the most specific class that fits the user, so a refusal there is not overruled by a
 * wider class.
 */
#include "device/DeviceAccess.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace strandix {

namespace {

constexpr std::uint32_t kAccessListVersion = 2;
constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kEntrySize = 8;  // tag (16 bits), permissions (16 bits), id (32 bits)
constexpr unsigned kReadWrite = 4 | 2;

// The caller must keep at + size within bytes. The cast to unsigned char stops bytes from 0x80 up
// from sign-extending over the higher ones; 06 00 gives 6.
std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return value;
}

std::optional<AccessEntry::Kind> KindOfTag(std::uint32_t tag) {
  switch (tag) {
    case 0x01: return AccessEntry::Kind::Owner;
    case 0x02: return AccessEntry::Kind::User;
    case 0x04: return AccessEntry::Kind::OwningGroup;
    case 0x08: return AccessEntry::Kind::Group;
    case 0x10: return AccessEntry::Kind::Mask;
    case 0x20: return AccessEntry::Kind::Others;
  }
  return std::nullopt;
}

bool Contains(const std::vector<gid_t>& groups, gid_t group) {
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Both bits are required: 6 and 7 pass, 4 alone does not.
bool Grants(unsigned permissions) { return (permissions & kReadWrite) == kReadWrite; }

}  // namespace

std::optional<AccessList> ParseAccessList(const std::string& bytes) {
  // A valid size is 4 + 8n, so 28 bytes hold three entries. A bare header passes and gives an
  // empty list, which grants access to root only.
  if (bytes.size() < kHeaderSize || (bytes.size() - kHeaderSize) % kEntrySize != 0) return std::nullopt;
  if (LittleEndian(bytes, 0, 4) != kAccessListVersion) return std::nullopt;
  AccessList list;
  for (std::size_t at = kHeaderSize; at < bytes.size(); at += kEntrySize) {
    const std::optional<AccessEntry::Kind> kind = KindOfTag(LittleEndian(bytes, at, 2));
    if (!kind) return std::nullopt;
    list.push_back({*kind, LittleEndian(bytes, at + 2, 2), LittleEndian(bytes, at + 4, 4)});
  }
  return list;
}

std::optional<AccessList> ReadAccessList(const std::string& path) {
  // A handful of entries is usual; a list longer than this buffer is read as none.
  char buffer[1024];
  const ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", buffer, sizeof buffer);
  // Covers an absent attribute, an unreadable node and a list too big for the buffer alike.
  if (size <= 0) return std::nullopt;
  return ParseAccessList(std::string(buffer, static_cast<std::size_t>(size)));
}

bool ModeAllowsReadWrite(const struct stat& node, uid_t uid, const std::vector<gid_t>& groups) {
  if (uid == 0) return true;
  // The first matching class decides: an owner facing mode 0066 is refused even though group and
  // others could open the node.
  if (node.st_uid == uid) return (node.st_mode & 0600) == 0600;
  if (Contains(groups, node.st_gid)) return (node.st_mode & 0060) == 0060;
  return (node.st_mode & 0006) == 0006;
}

// The access check of POSIX access lists: the owner by the owner entry; a named user by that
// entry within the mask; else any matching group entry within the mask; else the others entry.
bool AccessListAllowsReadWrite(const AccessList& list, const struct stat& node, uid_t uid,
                               const std::vector<gid_t>& groups) {
  if (uid == 0) return true;
  // All bits set, so a list without a mask entry leaves permissions as they are. The mask is found
  // first because entries may come in any order.
  unsigned mask = 07;
  for (const AccessEntry& entry : list) {
    if (entry.kind == AccessEntry::Kind::Mask) mask = entry.permissions;
  }
  for (const AccessEntry& entry : list) {
    if (entry.kind == AccessEntry::Kind::Owner && node.st_uid == uid) return Grants(entry.permissions);
  }
  for (const AccessEntry& entry : list) {
    if (entry.kind == AccessEntry::Kind::User && entry.id == uid) return Grants(entry.permissions & mask);
  }
  bool groupMatched = false;
  for (const AccessEntry& entry : list) {
    const bool matches = (entry.kind == AccessEntry::Kind::OwningGroup && Contains(groups, node.st_gid)) ||
                         (entry.kind == AccessEntry::Kind::Group && Contains(groups, entry.id));
    if (!matches) continue;
    if (Grants(entry.permissions & mask)) return true;
    // Remembers a match that did not grant, since another group may still do so; if none does, the
    // others entry must not be consulted.
    groupMatched = true;
  }
  if (groupMatched) return false;
  for (const AccessEntry& entry : list) {
    if (entry.kind == AccessEntry::Kind::Others) return Grants(entry.permissions);
  }
  return false;
}

std::optional<UdevRuleInstallation> FindUdevRule(const SystemRoot& root) {
  for (const char* folder : kUdevRuleFolders) {
    const std::string path = std::string(folder) + "/" + kUdevRuleName;
    struct stat link {};
    // lstat() also finds a link whose target is missing; such a link still hides the same name in
    // later folders.
    if (::lstat(root(path).c_str(), &link) != 0) continue;
    struct stat target {};
    const bool resolves = ::stat(root(path).c_str(), &target) == 0;
    char linked[64];
    // readlink() adds no terminator, so the length bounds the comparison. A target cut off at 64
    // bytes cannot equal the short path, and -1 marks a node that is no link.
    const ssize_t length = S_ISLNK(link.st_mode) ? ::readlink(root(path).c_str(), linked, sizeof linked) : -1;
    const bool toNull = length >= 0 && std::string(linked, static_cast<std::size_t>(length)) == "/dev/null";
    const bool empty = resolves && S_ISREG(target.st_mode) && target.st_size == 0;
    return UdevRuleInstallation{path, toNull || empty || (resolves && S_ISCHR(target.st_mode))};
  }
  return std::nullopt;
}

bool UdevRuleCoversDriver(const std::string& driver) {
  std::string module = driver;
  // "ch341-uart" becomes "ch341", while "cp210x" stays whole. The size test keeps a bare "-uart"
  // from becoming an empty name.
  if (module.size() > 5 && module.compare(module.size() - 5, 5, "-uart") == 0) module.resize(module.size() - 5);
  return std::any_of(std::begin(kUdevRuleDrivers), std::end(kUdevRuleDrivers),
                     [&module](const char* name) { return module == name; });
}

}  // namespace strandix
