#include "script/SetupDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "model/SensorCatalogue.h"
#include "script/ScriptParser.h"
#include "script/ScriptWriter.h"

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

}  // namespace

FileResult ReplaceFileContent(const std::filesystem::path& requested, std::string_view text) {
  std::error_code ec;
  // Saving through a symbolic link updates the file it points to, not the link.
  std::filesystem::path target = requested;
  if (std::filesystem::is_symlink(requested, ec)) {
    target = std::filesystem::weakly_canonical(requested, ec);
    if (ec) return {FileStatus::Failed, ec.message()};
  }
  const std::filesystem::path folder = target.parent_path();
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkstemp creates the file readable and writable by its owner only: right for a new setup
  // file, which holds passwords in the clear.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return {FileStatus::Failed, SystemError(errno)};
  const std::filesystem::path temporary = pattern;

  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return FileResult{FileStatus::Failed, SystemError(error)};
  };
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && ::fchmod(fd, existing.st_mode & 07777) != 0) {
    return fail(errno);
  }
  if (!WriteAll(fd, text) || ::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return {FileStatus::Failed, SystemError(error)};
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return {FileStatus::Failed, SystemError(error)};
  }
  SyncDirectory(folder);
  return {};
}

CVantrelSetupDoc::CVantrelSetupDoc(SharedConfiguration& configuration, DeviceLink& link, JobHost& host)
    : configuration_(configuration), link_(link), host_(host), context_{link, configuration, host} {}

CVantrelSetupDoc::~CVantrelSetupDoc() { StopJob(); }

bool CVantrelSetupDoc::OnNewDocument() {
  if (IsBusy()) return false;
  path_.clear();
  if (!pagesCreated_) {
    pagesCreated_ = true;
    if (createPages_) createPages_();
  }
  ResetToDefaults(*configuration_.Lock());

  // Probing opens the ports: wait until a live reader that is still stopping has let go.
  std::array<Flag, kMaxComPort + 1> available{};
  {
    const PortLease lease = link_.PortOwner().Acquire();
    for (int port = 1; port <= kMaxComPort; ++port) {
      available[port] = link_.probe && link_.probe(port) == 1 ? 1 : 0;
    }
  }
  SensorCatalogue catalogue;
  LoadSensorCatalogue(catalogue, SensorCatalogueSearchPaths());

  auto config = configuration_.Lock();
  config->pcLink.comPortAvailable = available;
  config->sensors = catalogue;
  return true;
}

bool CVantrelSetupDoc::IsJobRunning() const {
  return (link_.Busy().Value() & ~static_cast<std::uint32_t>(BusyLive)) != 0;
}

bool CVantrelSetupDoc::ReadSetupScript(std::istream& in) {
  return ReadSetupLines(in, *configuration_.Lock());
}

FileResult CVantrelSetupDoc::Open(const std::filesystem::path& path) {
  if (IsJobRunning()) return {FileStatus::RefusedBusy, {}};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {FileStatus::Failed, SystemError(errno)};
  if (!ReadSetupScript(in)) return {FileStatus::Failed, SystemError(errno)};
  path_ = path;
  return {};
}

FileResult CVantrelSetupDoc::Save(const std::filesystem::path& path) {
  // Refused before the target is touched: its previous content stays.
  if (IsJobRunning()) return {FileStatus::RefusedBusy, {}};
  if (storeActivePage_) storeActivePage_();
  std::ostringstream text;
  WriteSetupScript(*configuration_.Lock(), text);
  FileResult result = ReplaceFileContent(path, text.str());
  if (result) path_ = path;
  return result;
}

bool CVantrelSetupDoc::Launch(BusyBit bit, JobFunction job) {
  if (!link_.Busy().TrySet(bit)) return false;
  JoinWorker();  // the previous job has cleared its bit; let its thread finish
  link_.ClearStop();
  worker_ = std::thread([this, job] {
    JobResult result = job(context_);
    std::lock_guard lock(resultMutex_);
    lastResult_ = std::move(result);
  });
  return true;
}

bool CVantrelSetupDoc::StartSend() { return Launch(BusySend, RunSendJob); }
bool CVantrelSetupDoc::StartRetrieve() { return Launch(BusyRetrieve, RunRetrieveJob); }
bool CVantrelSetupDoc::StartSetDefault() { return Launch(BusySetDefault, RunSetDefaultJob); }
bool CVantrelSetupDoc::StartDeleteMemory() { return Launch(BusyDeleteMemory, RunDeleteMemoryJob); }

void CVantrelSetupDoc::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

JobResult CVantrelSetupDoc::WaitForJob() {
  JoinWorker();
  std::lock_guard lock(resultMutex_);
  return lastResult_;
}

void CVantrelSetupDoc::StopJob() {
  if (worker_.joinable()) link_.RequestStop();
  JoinWorker();
}

}  // namespace strandix
