#pragma once
// Checks of file access as an ordinary user while the tests run as root (as they do in CI): the
// calling thread's file-system user and group become another's (setfsuid/setfsgid), which takes
// root's right to override file permissions away from this thread alone, and root gets it back
// afterwards. Run as an ordinary user, nothing changes: the tests then run as that user.

#include <sys/fsuid.h>
#include <sys/types.h>
#include <unistd.h>

namespace strandix::testing {

// The user the checks run as: "nobody" under root, otherwise the user running the tests.
inline uid_t OrdinaryUid() { return ::geteuid() == 0 ? 65534 : ::geteuid(); }
inline gid_t OrdinaryGid() { return ::geteuid() == 0 ? 65534 : ::getegid(); }

class AsOrdinaryUser {
 public:
  AsOrdinaryUser() {
    if (::geteuid() != 0) return;
    previousGid_ = static_cast<gid_t>(::setfsgid(OrdinaryGid()));
    previousUid_ = static_cast<uid_t>(::setfsuid(OrdinaryUid()));
    switched_ = true;
  }
  ~AsOrdinaryUser() {
    if (!switched_) return;
    ::setfsuid(previousUid_);
    ::setfsgid(previousGid_);
  }
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

 private:
  bool switched_ = false;
  uid_t previousUid_ = 0;
  gid_t previousGid_ = 0;
};

}  // namespace strandix::testing
