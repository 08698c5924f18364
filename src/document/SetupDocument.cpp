/*
 * Carries out the document's file operations and runs its device jobs on one worker thread. New,
 * Open and Save test the busy bits, then work on the locked shared configuration. Job starts go
 * through Launch, which takes the busy bit, joins the previous thread, clears the old stop request
 * and starts the worker. The worker leaves its result under resultMutex_, where WaitForJob picks
 * it up after joining. Stopping is only a request made through the link, so whoever needs the job
 * gone must also join.
 */
#include "document/SetupDocument.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sstream>

#include "document/CatalogueFiles.h"
#include "script/ScriptParser.h"
#include "script/ScriptWriter.h"

namespace strandix {

namespace {

// Compares character ranges instead of calling isalnum, so the locale has no say and negative char
// values simply fail the tests.
bool SafeInFileName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::string BackupFileName(std::string_view serialNumber, std::time_t now) {
  constexpr std::size_t kLongestSerial = 64;
  std::string serial;
  for (const char c : serialNumber.substr(0, kLongestSerial)) serial += SafeInFileName(c) ? c : '_';
  // True for an empty serial and for one with nothing but underscores, so "///" also ends as
  // "unknown".
  if (serial.find_first_not_of('_') == std::string::npos) serial = "unknown";
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  // The stamp takes 16 characters and a terminator for a four-digit year, well within the buffer.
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
  // The first attempt uses the plain name, the second adds "-2", and so on up to "-100". Only a
  // name already taken leads to another attempt; a different error ends the loop and is the one
  // reported.
  for (int attempt = 1; attempt <= kNamesTried; ++attempt) {
    const std::filesystem::path path =
        folder / (attempt == 1 ? name : stem + "-" + std::to_string(attempt) + ".txt");
    result = WriteNewFile(path, text.str());
    if (result) return {path.string(), {}};
    if (result.systemError != EEXIST) break;
  }
  return {{}, folder.string() + ": " + result.error};
}

CVantrelSetupDoc::CVantrelSetupDoc(SharedConfiguration& configuration, DeviceLink& link, JobHost& host)
    : configuration_(configuration), link_(link), host_(host), context_{link, configuration, host} {}

// Destroying a joinable std::thread would terminate the program, and the worker still uses this
// object's members, so it is joined here.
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
  // The object returned by Lock lives until the end of the statement, so it covers the whole
  // reset.
  ResetToDefaults(*configuration_.Lock());
  return true;
}

void CVantrelSetupDoc::ProbePortsAndLoadCatalogue() {
  // Probing opens the ports: wait until a live reader that is still stopping has let go.
  std::array<Flag, kMaxComPort + 1> available{};
  {
    const PortLease lease = link_.PortOwner().Acquire();
    // The port number is the index, so entry 0 stays 0. Only an answer of exactly 1 counts as
    // available, and without a probe function every port is marked unavailable.
    for (int port = 1; port <= kMaxComPort; ++port) {
      available[port] = link_.probe && link_.probe(port) == 1 ? 1 : 0;
    }
  }
  SensorCatalogue catalogue;
  catalogueProblems_.clear();
  LoadSensorCatalogue(catalogue, SensorCatalogueSearchPaths(), &catalogueProblems_);

  // Ports and files have been dealt with in local values by now, so the configuration is locked
  // just for the two assignments.
  auto config = configuration_.Lock();
  config->pcLink.comPortAvailable = available;
  config->sensors = catalogue;
}

bool CVantrelSetupDoc::IsJobRunning() const {
  // The live reader's bit is masked out: with BusyLive alone the result is 0, while another bit
  // beside it still gives true.
  return (link_.Busy().Value() & ~static_cast<std::uint32_t>(BusyLive)) != 0;
}

bool CVantrelSetupDoc::ReadSetupScript(std::istream& in) {
  return ReadSetupLines(in, *configuration_.Lock());
}

OperationResult CVantrelSetupDoc::Open(const std::filesystem::path& path) {
  if (IsJobRunning()) return RefusedWhileBusy(path.string(), "read");
  std::string text;
  if (OperationResult read = ReadWholeFile(path, text); !read.Succeeded()) return read;
  OperationResult result = OpenText(path.string(), text);
  // Set only on success, so a failed open keeps the former file name.
  if (result.Succeeded()) path_ = path;
  return result;
}

OperationResult CVantrelSetupDoc::OpenText(const std::string& name, std::string_view text) {
  if (IsJobRunning()) return RefusedWhileBusy(name, "read");
  OperationResult result = ReadSetupText(name, text, *configuration_.Lock());
  // A serial from an earlier retrieve no longer belongs to the settings just read; after a failure
  // it is kept.
  if (result.Succeeded()) ForgetRetrievedSerial();
  return result;
}

OperationResult CVantrelSetupDoc::Save(const std::filesystem::path& path) {
  // Refused before the target is touched: its previous content stays.
  if (IsJobRunning()) return RefusedWhileBusy(path.string(), "written");
  OperationResult result = WriteSetupFile(path, *configuration_.Lock());
  if (result.Succeeded()) path_ = path;
  return result;
}

bool CVantrelSetupDoc::Launch(const JobDescription& job, JobContext context, const std::function<void()>& prepare,
                              std::function<void(const JobResult&)> finished) {
  // Holding the bit keeps other launches out during the steps below.
  if (!link_.Busy().TrySet(job.bit)) return false;
  JoinWorker();  // the previous job has cleared its bit; let its thread finish
  // A request left over from an earlier stop would otherwise end the new job too.
  link_.ClearStop();
  // Read after the clear: a StopAndRefuseJobs that this read misses comes later and stops the
  // job that starts now.
  if (refuseJobs_.load()) {
    // Made again, because the clear above may have erased the request that StopAndRefuseJobs made.
    link_.RequestStop();
    {
      std::lock_guard lock(resultMutex_);
      lastResult_ = JobResult{};
      lastResult_.status = JobStopRequested;
      lastResult_.stopped = true;
    }
    // No job will run to release the bit, so it is released here, once the result is in place.
    link_.Busy().Clear(job.bit);
    return false;
  }
  // Runs on the calling thread before the worker exists, so the job finds its preparation
  // complete.
  if (prepare) prepare();
  worker_ = std::thread([this, run = job.run, context, finished = std::move(finished)]() mutable {
    // The job runs without the result lock; holding it here would block RetrievedSerial until the
    // job ended.
    JobResult result = run(context);
    std::lock_guard lock(resultMutex_);
    // Called before the result is moved away. The callback must not lock resultMutex_ itself,
    // since a std::mutex is not recursive.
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
    // A failed or stopped job leaves the earlier serial in place.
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

// No finished callback is passed, so the serial read into the copy does not replace
// retrievedSerial_, which belongs to the main configuration.
bool CVantrelSetupDoc::StartRetrieveLoggerCopy() {
  // The copy starts as the document (port, rate, stored password), then the retrieve runs on it.
  return Launch(DescribeJob(JobKind::Retrieve), JobContext{link_, loggerCopy_, host_},
                [this] { *loggerCopy_.Lock() = *configuration_.Lock(); });
}

bool CVantrelSetupDoc::StartSendSession(SendSession session) {
  // A copy, so that the session and the logger copy do not stay in context_ and reach a later
  // StartJob.
  JobContext context = context_;
  context.send = std::move(session);
  context.loggerCopy = &loggerCopy_;
  return Launch(DescribeJob(JobKind::Send), std::move(context), {});
}

void CVantrelSetupDoc::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

JobResult CVantrelSetupDoc::WaitForJob() {
  // Joined before locking: the worker needs the same mutex to store its result, so the reverse
  // order would deadlock.
  JoinWorker();
  std::lock_guard lock(resultMutex_);
  return lastResult_;
}

void CVantrelSetupDoc::RequestStop() {
  // With only the live reader running, nothing is requested.
  if (IsJobRunning()) link_.RequestStop();
}

void CVantrelSetupDoc::StopAndRefuseJobs() {
  // Stored before the request, while Launch clears the request before it reads the flag. Either
  // Launch sees the flag, or the request comes after its clear and reaches the new job.
  refuseJobs_.store(true);
  link_.RequestStop();
}

void CVantrelSetupDoc::StopJob() {
  // The thread stays joinable after its job has ended, so the request may come too late to matter;
  // the next Launch clears it.
  if (worker_.joinable()) link_.RequestStop();
  JoinWorker();
}

}  // namespace strandix
