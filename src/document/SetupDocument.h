#pragma once
// The single document: makes a new configuration, opens and saves setup files, and launches the
// device jobs. The desktop application and strandix-cli each make one, around the one
// SharedConfiguration, the one DeviceLink and their JobHost.
//
// Threads: every member is called on the window thread (the CLI's main thread), except that the
// jobs it launches run on a worker thread of their own. Open and Save are allowed during a live
// measurement; New is refused while any busy bit is set.

#include <atomic>
#include <ctime>
#include <filesystem>
#include <functional>
#include <istream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device/DeviceLink.h"
#include "device/JobHost.h"
#include "device/Jobs.h"
#include "document/FileWriting.h"
#include "document/Operations.h"
#include "model/SharedConfiguration.h"

namespace strandix {

// The name of a backup of a logger's configuration: "<serial>-<UTC time>.txt", the serial number
// made safe for a file name (letters, digits, "-" and "_" kept, anything else "_"; "unknown"
// when there is none), the time as 20250131T235959Z.
std::string BackupFileName(std::string_view serialNumber, std::time_t now);

// Keeps a logger's configuration as a setup file in folder, named by BackupFileName (with "-2",
// "-3", ... before ".txt" when that name is taken): a new file, readable by its owner only, never
// one that replaces or follows what is there, complete on the disk before it returns. The path,
// or the reason it could not be written.
BackupOutcome KeepLoggerBackup(const std::filesystem::path& folder, const LoggerConfiguration& logger,
                               std::time_t now);

class CVantrelSetupDoc {
 public:
  CVantrelSetupDoc(SharedConfiguration& configuration, DeviceLink& link, JobHost& host);
  // Stops a running job at its next exchange or wait and joins its thread (the port is closed).
  ~CVantrelSetupDoc();
  CVantrelSetupDoc(const CVantrelSetupDoc&) = delete;
  CVantrelSetupDoc& operator=(const CVantrelSetupDoc&) = delete;

  // With restore on, a retrieve that does not succeed puts back the configuration it started
  // from (the desktop application); off, the tables keep what arrived (the command line).
  void SetRestoreFailedRetrieve(bool restore) { context_.restoreFailedRetrieve = restore; }

  // File New: false (and nothing changed) while any busy bit is set. Otherwise resets to the
  // defaults, probes COM1..COM255, reloads the sensor catalogue and forgets the file name.
  bool OnNewDocument();
  // File New in two steps, for a window that appears before the ports are probed: the reset to
  // the defaults (false, and nothing changed, while any busy bit is set), and later the probe
  // of COM1..COM255 with the reload of the sensor catalogue.
  bool OnNewDocumentWithoutProbe();
  void ProbePortsAndLoadCatalogue();

  // File Open: the setup file is read whole and then line by line into the parser over the
  // current configuration. Refused (OperationRefusedBusy) while a device job other than the live
  // reader runs, and refused before anything changes when the file cannot be read or no line of
  // it is a setup-file line (lines end in CR LF and one starts with a keyword the setup file
  // writes): opening it would leave the configuration as it is, and a later Save or Send would
  // pass that off as the file's. The message names the path as given.
  OperationResult Open(const std::filesystem::path& path);
  // The same for text already read (a pipe, standard input); name names it in the message. The
  // document's file name is left as it was.
  OperationResult OpenText(const std::string& name, std::string_view text);
  // Reads setup-script text line by line (lines end at LF and reach the parser whole, whatever
  // their length; bytes after the last LF are ignored). No busy test and no check; Open uses it,
  // and strandix-cli for the setup script its JSON form stands for. False when the stream failed
  // while reading.
  bool ReadSetupScript(std::istream& in);

  // File Save / Save As: writes the 192 lines of the configuration (the window has stored its
  // page in front into it first). Refused (OperationRefusedBusy), before the target is touched,
  // while a device job other than the live reader runs. Writes as ReplaceFileContent does, so a
  // failed save leaves the previous file intact.
  OperationResult Save(const std::filesystem::path& path);

  // The places the last New passed over when it looked for "sensor.ini" because they hold
  // something other than a regular file, each with the reason; empty when there were none.
  const std::vector<std::string>& CatalogueProblems() const { return catalogueProblems_; }

  // The file last opened or saved; empty after New.
  const std::filesystem::path& PathName() const { return path_; }

  // The job launcher: refuses silently (false) while any busy bit is set; otherwise sets the
  // job's bit and starts its runner on a new worker thread (its row of the job table), without
  // waiting for it.
  bool StartJob(JobKind kind);
  bool StartSend() { return StartJob(JobKind::Send); }
  bool StartRetrieve() { return StartJob(JobKind::Retrieve); }
  bool StartSetDefault() { return StartJob(JobKind::SetDefault); }
  bool StartDeleteMemory() { return StartJob(JobKind::DeleteMemory); }
  // A retrieve into the logger copy instead of the configuration: for comparing with the logger
  // and for verifying a send. The copy starts as the configuration (port, rate, password).
  bool StartRetrieveLoggerCopy();
  // A send that reads the logger first (and sends only what differs, or shows a preview, keeps a
  // backup, checks the serial number) and/or reads it back after, all in one job (SendSession).
  // What it reads goes into the logger copy.
  bool StartSendSession(SendSession session);
  // The configuration the last StartRetrieveLoggerCopy or send session read; read it once the
  // job has ended.
  SharedConfiguration& LoggerCopy() { return loggerCopy_; }
  // The serial number the logger reported to the last retrieve into this configuration that
  // succeeded since the last New or Open; empty when there was none.
  std::string RetrievedSerial();

  // True while any busy bit is set (a job or the live reader).
  bool IsBusy() const { return link_.Busy().Any(); }
  // True while a device job other than the live reader runs: Open and Save are refused then, and
  // pages may use it to disable their job buttons.
  bool IsJobRunning() const;

  // Blocks until the last launched job has ended and returns its result (the CLI's way to wait).
  JobResult WaitForJob();
  // Asks a running job to stop at its next step and returns at once (the desktop's Stop). The
  // job leaves service mode, closes the port and ends with JobStopRequested; it shows no message.
  void RequestStop();
  // As RequestStop, and every later launch is refused as a job stopped at once would end (its
  // result JobStopRequested): the program is ending (a stop signal to strandix-cli). Safe from
  // any thread.
  void StopAndRefuseJobs();
  // Asks a running job to stop at its next exchange or wait, and waits for it; the job closes
  // the port and shows nothing. For closing the window: the host must already answer every
  // request at once ("cancelled", "dismissed"), or a job waiting on it would never return.
  void StopJob();

  SharedConfiguration& Configuration() { return configuration_; }
  DeviceLink& Link() { return link_; }
  JobHost& Host() { return host_; }

 private:
  // prepare runs once the busy bit is taken, before the job starts; finished runs on the job's
  // thread with the result, under the result lock, as the job ends.
  bool Launch(const JobDescription& job, JobContext context, const std::function<void()>& prepare,
              std::function<void(const JobResult&)> finished = {});
  void JoinWorker();
  void ForgetRetrievedSerial();

  SharedConfiguration& configuration_;
  DeviceLink& link_;
  JobHost& host_;
  JobContext context_;
  SharedConfiguration loggerCopy_;
  std::filesystem::path path_;
  std::vector<std::string> catalogueProblems_;

  std::thread worker_;
  std::mutex resultMutex_;
  JobResult lastResult_;
  std::atomic<bool> refuseJobs_{false};
  std::string retrievedSerial_;  // guarded by resultMutex_
};

}  // namespace strandix
