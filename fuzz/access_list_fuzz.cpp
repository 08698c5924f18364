// The reader of a device node's access list ("system.posix_acl_access"), and the access check
// over what it read, on any bytes.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "device/DeviceAccess.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (const auto list = strandix::ParseAccessList(bytes)) {
    struct stat node {};
    node.st_uid = 0;
    node.st_gid = 20;
    node.st_mode = S_IFCHR | 0660;
    (void)strandix::AccessListAllowsReadWrite(*list, node, 1000, {1000, 20});
  }
  return 0;
}
