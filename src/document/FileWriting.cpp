#include "document/FileWriting.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "device/InterruptCleanup.h"

namespace strandix {

namespace {

std::string SystemError(int error) { return std::strerror(error); }

// A failure with the system's reason, kept both as text and as its number.
FileResult Failure(int error) { return {FileStatus::Failed, SystemError(error), error}; }

// Writes all of text to fd; false with errno set on failure.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Makes the directory entry of a rename durable. Failure here loses nothing already written.
void SyncDirectory(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// How a save reaches its target.
enum class SaveWay {
  Replace,  // a regular file or a new name: temporary file in the same folder, then rename
  Stream,   // a character device, FIFO or socket: written directly, never replaced
  Refused,  // a directory or any other kind of node
};

struct SaveTarget {
  SaveWay way = SaveWay::Replace;
  std::filesystem::path path;  // where the bytes go: links resolved for Replace
  bool exists = false;         // Replace over an existing file: keep its owner and mode
  struct stat info {};
  std::string problem;  // why the target cannot be used, when not empty
};

// The name a chain of symbolic links ends at when its last target does not exist yet, so that
// saving through a dangling link creates the file it names.
std::optional<std::filesystem::path> DanglingLinkTarget(const std::filesystem::path& link,
                                                        std::string& problem) {
  constexpr int kMaxLinks = 40;  // as the kernel's own limit
  std::filesystem::path current = link;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    std::error_code error;
    std::filesystem::path next = std::filesystem::read_symlink(current, error);
    if (error) {
      problem = error.message();
      return std::nullopt;
    }
    if (next.is_relative()) next = current.parent_path() / next;
    struct stat info {};
    if (::lstat(next.c_str(), &info) != 0) {
      if (errno == ENOENT) return next;
      problem = SystemError(errno);
      return std::nullopt;
    }
    if (!S_ISLNK(info.st_mode)) {
      problem = SystemError(ENOENT);
      return std::nullopt;
    }
    current = std::move(next);
  }
  problem = SystemError(ELOOP);
  return std::nullopt;
}

SaveTarget ResolveSaveTarget(const std::filesystem::path& requested) {
  SaveTarget target;
  target.path = requested;
  if (::stat(requested.c_str(), &target.info) != 0) {
    const int error = errno;
    struct stat link {};
    if (error != ENOENT) {
      target.problem = SystemError(error);
    } else if (::lstat(requested.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      if (auto created = DanglingLinkTarget(requested, target.problem)) target.path = *created;
    }
    return target;
  }
  const mode_t type = target.info.st_mode & S_IFMT;
  if (type == S_IFREG) {
    // Saving through a symbolic link replaces the file it points to, not the link.
    char resolved[PATH_MAX];
    if (::realpath(requested.c_str(), resolved) == nullptr) {
      target.problem = SystemError(errno);
    } else if (::faccessat(AT_FDCWD, resolved, W_OK, AT_EACCESS) != 0) {
      // Replacing needs only the folder's permission, so the file's own is asked here: what this
      // user may not write in place is not replaced either.
      target.problem = SystemError(errno);
    } else {
      target.path = resolved;
      target.exists = true;
    }
  } else if (type == S_IFCHR || type == S_IFIFO || type == S_IFSOCK) {
    target.way = SaveWay::Stream;
  } else {
    target.way = SaveWay::Refused;
    target.problem = type == S_IFDIR ? SystemError(EISDIR)
                                     : "Not a regular file, character device, FIFO or socket";
  }
  return target;
}

// Opens a socket node by connecting to it (open() refuses sockets); -1 with errno set.
int ConnectSocket(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// Writes into a device, FIFO or socket as it is: no temporary file, nothing created or renamed.
FileResult WriteToStream(const SaveTarget& target, std::string_view text) {
  const bool socket = S_ISSOCK(target.info.st_mode);
  const int fd = socket ? ConnectSocket(target.path)
                        : ::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Failure(errno);
  const bool written = WriteAll(fd, text);
  const int error = errno;
  if (::close(fd) != 0 && written) return Failure(errno);
  if (!written) return Failure(error);
  return {};
}

// Gives the new file the owner and group of the one it replaces and its permissions as mode
// says. The owner and group are kept where the system allows it (root, or a group the writer
// belongs to); where it does not, the file is the writer's, as any newly written file. An
// owner-only file keeps the temporary file's 0600.
bool TakeOverOwnerAndMode(int fd, const struct stat& existing, ReplacedMode mode) {
  if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
    // The group alone may still be kept; if not, the file is the writer's.
    [[maybe_unused]] const int groupKept = ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
  }
  return mode == ReplacedMode::OwnerOnly || ::fchmod(fd, existing.st_mode & 07777) == 0;
}

// Stop signals are held back from the temporary file's creation until its removal on an
// interruption is arranged, so that no interruption can leave it behind.
class HoldStopSignals {
 public:
  HoldStopSignals() {
    sigset_t stop;
    sigemptyset(&stop);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop, signal);
    ::pthread_sigmask(SIG_BLOCK, &stop, &previous_);
  }
  ~HoldStopSignals() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  HoldStopSignals(const HoldStopSignals&) = delete;
  HoldStopSignals& operator=(const HoldStopSignals&) = delete;

 private:
  sigset_t previous_;
};

FileResult ReplaceThroughTemporaryFile(const SaveTarget& target, std::string_view text, ReplacedMode mode) {
  const std::filesystem::path folder = target.path.parent_path();
  std::string pattern = (folder / std::string(".").append(target.path.filename().string()).append(".XXXXXX")).string();
  int fd = -1;
  std::optional<InterruptCleanup> removeOnInterrupt;
  {
    const HoldStopSignals hold;
    // mkstemp creates the file readable and writable by its owner only, and it stays so until
    // every byte is written: a setup file holds passwords in the clear.
    fd = ::mkstemp(pattern.data());
    if (fd < 0) return Failure(errno);
    removeOnInterrupt.emplace(InterruptCleanup::RemoveFile(pattern));
  }
  const std::filesystem::path temporary = pattern;

  auto fail = [&](int error) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    return Failure(error);
  };
  if (!WriteAll(fd, text) || ::fsync(fd) != 0) return fail(errno);
  if (target.exists && !TakeOverOwnerAndMode(fd, target.info, mode)) return fail(errno);
  const int closing = ::close(fd);
  fd = -1;
  if (closing != 0) return fail(errno);
  if (::rename(temporary.c_str(), target.path.c_str()) != 0) return fail(errno);
  SyncDirectory(folder);
  return {};
}

}  // namespace

FileResult WriteNewFile(const std::filesystem::path& path, std::string_view text) {
  int fd = -1;
  std::optional<InterruptCleanup> removeOnInterrupt;
  {
    const HoldStopSignals hold;
    // O_EXCL with O_NOFOLLOW: neither an existing file nor a planted symbolic link is written.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return Failure(errno);
    removeOnInterrupt.emplace(InterruptCleanup::RemoveFile(path.string()));
  }
  const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  const int error = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(path.c_str());
    return Failure(written ? errno : error);
  }
  SyncDirectory(path.parent_path());
  return {};
}

FileResult ReplaceFileContent(const std::filesystem::path& requested, std::string_view text, ReplacedMode mode) {
  const SaveTarget target = ResolveSaveTarget(requested);
  if (!target.problem.empty()) return {FileStatus::Failed, target.problem, 0};
  if (target.way == SaveWay::Stream) return WriteToStream(target, text);
  return ReplaceThroughTemporaryFile(target, text, mode);
}

}  // namespace strandix
