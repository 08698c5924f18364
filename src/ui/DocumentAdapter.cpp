/*
 * Passes the window's calls on to the setup document and keeps no state besides two references.
 * Apart from StopJobs, which also involves the job host, each method is a single call on the
 * document.
 */
#include "ui/DocumentAdapter.h"

#include "document/SetupDocument.h"
#include "ui/GuiJobHost.h"

namespace strandix {

// Both objects are held by reference and not owned, so they must outlive the adapter.
DocumentAdapter::DocumentAdapter(CVantrelSetupDoc& document, GuiJobHost& host)
    : document_(document), host_(host) {}

SharedConfiguration& DocumentAdapter::Configuration() { return document_.Configuration(); }
DeviceLink& DocumentAdapter::Link() { return document_.Link(); }
bool DocumentAdapter::NewDocument() { return document_.OnNewDocument(); }
bool DocumentAdapter::NewDocumentWithoutProbe() { return document_.OnNewDocumentWithoutProbe(); }
void DocumentAdapter::ProbePortsAndLoadCatalogue() { document_.ProbePortsAndLoadCatalogue(); }

OperationResult DocumentAdapter::OpenDocument(const std::string& path) { return document_.Open(path); }
OperationResult DocumentAdapter::SaveDocument(const std::string& path) { return document_.Save(path); }

bool DocumentAdapter::StartJob(JobKind job) { return document_.StartJob(job); }

bool DocumentAdapter::JobRunning() const { return document_.IsJobRunning(); }
JobResult DocumentAdapter::LastJobResult() { return document_.WaitForJob(); }

bool DocumentAdapter::StartRetrieveLoggerCopy() { return document_.StartRetrieveLoggerCopy(); }
bool DocumentAdapter::StartSendSession(const SendSession& session) { return document_.StartSendSession(session); }
// The handle from Lock() lasts until the return value has been made, so the copy is taken under it
// and the caller gets a configuration of its own.
LoggerConfiguration DocumentAdapter::LoggerCopy() { return *document_.LoggerCopy().Lock(); }
std::string DocumentAdapter::RetrievedSerial() { return document_.RetrievedSerial(); }

void DocumentAdapter::RequestStop() { document_.RequestStop(); }

// Unlike RequestStop, this also shuts the host down, and that has to stay the first step.
void DocumentAdapter::StopJobs() {
  host_.Shutdown();
  document_.StopJob();
}

}  // namespace strandix
