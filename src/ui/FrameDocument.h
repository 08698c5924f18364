#pragma once
// What the main window needs from the document: the configuration, New / Open / Save, the job
// launchers and the stop at exit. DocumentAdapter.h connects it to CVantrelSetupDoc; tests may
// put a small fake in its place.

#include <string>

#include "device/Jobs.h"
#include "document/Operations.h"
#include "ui/PageHost.h"

namespace strandix {

class DeviceLink;
class SharedConfiguration;

// The file dialogs' filter for setup files.
inline constexpr const char* kSetupFileFilter = "SetupFiles (*.txt)";

class FrameDocument {
 public:
  virtual ~FrameDocument() = default;

  virtual SharedConfiguration& Configuration() = 0;
  virtual DeviceLink& Link() = 0;

  // A new configuration with default values, the COM probe and the sensor catalogue; false
  // (and nothing changed) while a job or the live measurement runs.
  virtual bool NewDocument() = 0;
  // New in two steps, for the start-up: the defaults at once, and the COM probe with the sensor
  // catalogue once the window is on screen. The first is refused as New is.
  virtual bool NewDocumentWithoutProbe() = 0;
  virtual void ProbePortsAndLoadCatalogue() = 0;
  // File Open and File Save of the document (CVantrelSetupDoc::Open and Save): what they came
  // to, OperationRefusedBusy (nothing read or written) while a device job runs.
  virtual OperationResult OpenDocument(const std::string& path) = 0;
  virtual OperationResult SaveDocument(const std::string& path) = 0;

  // Starts a device job unless a busy flag is set; false (and nothing shown) when refused.
  virtual bool StartJob(JobKind job) = 0;
  // True while a device job other than the live reader runs.
  virtual bool JobRunning() const = 0;
  // What the last started job ended with; call once JobRunning() is false (waits for its thread).
  virtual JobResult LastJobResult() = 0;
  // Stops a running job at its next exchange and waits until its port is closed.
  virtual void StopJobs() = 0;
  // Asks a running job to stop at its next step and returns at once; the job then ends with
  // JobStopRequested (its end is noticed as any job's end).
  virtual void RequestStop() {}

  // The Logger menu's jobs: a retrieve into a copy of the configuration (never into it), and a
  // send that reads the logger first and/or reads it back after, in one job (SendSession). A
  // document without a logger refuses them.
  virtual bool StartRetrieveLoggerCopy() { return false; }
  virtual bool StartSendSession(const SendSession& /*session*/) { return false; }
  // What the last StartRetrieveLoggerCopy read; call once JobRunning() is false.
  virtual LoggerConfiguration LoggerCopy() { return {}; }
  // The serial number of the last retrieve into this document since New or Open, or empty.
  virtual std::string RetrievedSerial() { return {}; }
};

}  // namespace strandix
