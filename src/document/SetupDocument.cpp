#include "document/SetupDocument.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "model/SensorCatalogue.h"
#include "script/InterruptCleanup.h"
#include "script/ScriptParser.h"
#include "script/ScriptWriter.h"
#include "script/SetupFile.h"

namespace strandix {

namespace {

std::string SystemError(int error) { return std::strerror(error); }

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
  if (fd < 0) return {FileStatus::Failed, SystemError(errno)};
  const bool written = WriteAll(fd, text);
  const int error = errno;
  if (::close(fd) != 0 && written) return {FileStatus::Failed, SystemError(errno)};
  if (!written) return {FileStatus::Failed, SystemError(error)};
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
    if (fd < 0) return {FileStatus::Failed, SystemError(errno)};
    removeOnInterrupt.emplace(InterruptCleanup::RemoveFile(pattern));
  }
  const std::filesystem::path temporary = pattern;

  auto fail = [&](int error) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    return FileResult{FileStatus::Failed, SystemError(error)};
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

namespace {

// Writes text into a file that must not exist yet, readable by its owner only, and removes what
// was written when it cannot be completed.
FileResult WriteNewFile(const std::filesystem::path& path, std::string_view text) {
  int fd = -1;
  std::optional<InterruptCleanup> removeOnInterrupt;
  {
    const HoldStopSignals hold;
    // O_EXCL with O_NOFOLLOW: neither an existing file nor a planted symbolic link is written.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return {FileStatus::Failed, SystemError(errno)};
    removeOnInterrupt.emplace(InterruptCleanup::RemoveFile(path.string()));
  }
  const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  const int error = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(path.c_str());
    return {FileStatus::Failed, SystemError(written ? errno : error)};
  }
  SyncDirectory(path.parent_path());
  return {};
}

bool SafeInFileName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::string BackupFileName(std::string_view serialNumber, std::time_t now) {
  constexpr std::size_t kLongestSerial = 64;
  std::string serial;
  for (const char c : serialNumber.substr(0, kLongestSerial)) serial += SafeInFileName(c) ? c : '_';
  if (serial.find_first_not_of('_') == std::string::npos) serial = "unknown";
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char time[32];
  std::strftime(time, sizeof time, "%Y%m%dT%H%M%SZ", &utc);
  return serial + "-" + time + ".txt";
}

BackupOutcome KeepLoggerBackup(const std::filesystem::path& folder, const LoggerConfiguration& logger,
                               std::time_t now) {
  std::ostringstream text;
  WriteSetupScript(logger, text);
  const std::string name = BackupFileName(logger.settings.serialNumber, now);
  const std::string stem = name.substr(0, name.size() - std::string_view(".txt").size());
  constexpr int kNamesTried = 100;
  FileResult result;
  for (int attempt = 1; attempt <= kNamesTried; ++attempt) {
    const std::filesystem::path path =
        folder / (attempt == 1 ? name : stem + "-" + std::to_string(attempt) + ".txt");
    result = WriteNewFile(path, text.str());
    if (result) return {path.string(), {}};
    if (result.error != SystemError(EEXIST)) break;
  }
  return {{}, folder.string() + ": " + result.error};
}

FileResult ReplaceFileContent(const std::filesystem::path& requested, std::string_view text, ReplacedMode mode) {
  const SaveTarget target = ResolveSaveTarget(requested);
  if (!target.problem.empty()) return {FileStatus::Failed, target.problem};
  if (target.way == SaveWay::Stream) return WriteToStream(target, text);
  return ReplaceThroughTemporaryFile(target, text, mode);
}

CVantrelSetupDoc::CVantrelSetupDoc(SharedConfiguration& configuration, DeviceLink& link, JobHost& host)
    : configuration_(configuration), link_(link), host_(host), context_{link, configuration, host} {}

CVantrelSetupDoc::~CVantrelSetupDoc() { StopJob(); }

bool CVantrelSetupDoc::OnNewDocument() {
  if (!OnNewDocumentWithoutProbe()) return false;
  ProbePortsAndLoadCatalogue();
  return true;
}

bool CVantrelSetupDoc::OnNewDocumentWithoutProbe() {
  if (IsBusy()) return false;
  path_.clear();
  ForgetRetrievedSerial();
  ResetToDefaults(*configuration_.Lock());
  return true;
}

void CVantrelSetupDoc::ProbePortsAndLoadCatalogue() {
  // Probing opens the ports: wait until a live reader that is still stopping has let go.
  std::array<Flag, kMaxComPort + 1> available{};
  {
    const PortLease lease = link_.PortOwner().Acquire();
    for (int port = 1; port <= kMaxComPort; ++port) {
      available[port] = link_.probe && link_.probe(port) == 1 ? 1 : 0;
    }
  }
  SensorCatalogue catalogue;
  catalogueProblems_.clear();
  LoadSensorCatalogue(catalogue, SensorCatalogueSearchPaths(), &catalogueProblems_);

  auto config = configuration_.Lock();
  config->pcLink.comPortAvailable = available;
  config->sensors = catalogue;
}

bool CVantrelSetupDoc::IsJobRunning() const {
  return (link_.Busy().Value() & ~static_cast<std::uint32_t>(BusyLive)) != 0;
}

bool CVantrelSetupDoc::ReadSetupScript(std::istream& in) {
  return ReadSetupLines(in, *configuration_.Lock());
}

FileResult CVantrelSetupDoc::Open(const std::filesystem::path& path) {
  if (IsJobRunning()) return {FileStatus::RefusedBusy, {}};
  std::string text;
  if (const std::error_code error = ReadFileBytes(path, text)) return {FileStatus::Failed, error.message()};
  // A file of which no line would be read would leave the new configuration as it is, and a send
  // would then write that into the logger.
  if (std::string reason = NoLinesReason(text); !reason.empty()) return {FileStatus::NotASetupFile, reason};
  std::istringstream in(std::move(text));
  if (!ReadSetupScript(in)) return {FileStatus::Failed, SystemError(errno)};
  path_ = path;
  ForgetRetrievedSerial();
  return {};
}

FileResult CVantrelSetupDoc::Save(const std::filesystem::path& path) {
  // Refused before the target is touched: its previous content stays.
  if (IsJobRunning()) return {FileStatus::RefusedBusy, {}};
  std::ostringstream text;
  WriteSetupScript(*configuration_.Lock(), text);
  FileResult result = ReplaceFileContent(path, text.str());
  if (result) path_ = path;
  return result;
}

bool CVantrelSetupDoc::Launch(const JobDescription& job, JobContext context, const std::function<void()>& prepare,
                              std::function<void(const JobResult&)> finished) {
  if (!link_.Busy().TrySet(job.bit)) return false;
  JoinWorker();  // the previous job has cleared its bit; let its thread finish
  link_.ClearStop();
  // Read after the clear: a StopAndRefuseJobs that this read misses comes later and stops the
  // job that starts now.
  if (refuseJobs_.load()) {
    link_.RequestStop();
    {
      std::lock_guard lock(resultMutex_);
      lastResult_ = JobResult{};
      lastResult_.status = JobStopRequested;
      lastResult_.stopped = true;
    }
    link_.Busy().Clear(job.bit);
    return false;
  }
  if (prepare) prepare();
  worker_ = std::thread([this, run = job.run, context, finished = std::move(finished)]() mutable {
    JobResult result = run(context);
    std::lock_guard lock(resultMutex_);
    if (finished) finished(result);
    lastResult_ = std::move(result);
  });
  return true;
}

bool CVantrelSetupDoc::StartJob(JobKind kind) {
  const JobDescription& job = DescribeJob(kind);
  if (!job.recordsLoggerSerial) return Launch(job, context_, {});
  // Runs under the result lock: RetrievedSerial reads it there.
  return Launch(job, context_, {}, [this](const JobResult& result) {
    if (result.status == JobOk && !result.stopped) retrievedSerial_ = result.loggerSerial;
  });
}

std::string CVantrelSetupDoc::RetrievedSerial() {
  std::lock_guard lock(resultMutex_);
  return retrievedSerial_;
}

void CVantrelSetupDoc::ForgetRetrievedSerial() {
  std::lock_guard lock(resultMutex_);
  retrievedSerial_.clear();
}

bool CVantrelSetupDoc::StartRetrieveLoggerCopy() {
  // The copy starts as the document (port, rate, stored password), then the retrieve runs on it.
  return Launch(DescribeJob(JobKind::Retrieve), JobContext{link_, loggerCopy_, host_},
                [this] { *loggerCopy_.Lock() = *configuration_.Lock(); });
}

bool CVantrelSetupDoc::StartSendSession(SendSession session) {
  JobContext context = context_;
  context.send = std::move(session);
  context.loggerCopy = &loggerCopy_;
  return Launch(DescribeJob(JobKind::Send), std::move(context), {});
}

void CVantrelSetupDoc::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

JobResult CVantrelSetupDoc::WaitForJob() {
  JoinWorker();
  std::lock_guard lock(resultMutex_);
  return lastResult_;
}

void CVantrelSetupDoc::RequestStop() {
  if (IsJobRunning()) link_.RequestStop();
}

void CVantrelSetupDoc::StopAndRefuseJobs() {
  refuseJobs_.store(true);
  link_.RequestStop();
}

void CVantrelSetupDoc::StopJob() {
  if (worker_.joinable()) link_.RequestStop();
  JoinWorker();
}

}  // namespace strandix
