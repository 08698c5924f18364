#include "ui/DocumentAdapter.h"

#include "script/SetupDocument.h"
#include "ui/GuiJobHost.h"

namespace strandix {

DocumentAdapter::DocumentAdapter(CVantrelSetupDoc& document, GuiJobHost& host)
    : document_(document), host_(host) {}

SharedConfiguration& DocumentAdapter::Configuration() { return document_.Configuration(); }
DeviceLink& DocumentAdapter::Link() { return document_.Link(); }
bool DocumentAdapter::NewDocument() { return document_.OnNewDocument(); }

bool DocumentAdapter::OpenDocument(const std::string& path, std::string& error) {
  const FileResult result = document_.Open(path);
  error = result.error;
  // Refused while a job runs: false with no reason; the configuration is unchanged.
  return result.status == FileStatus::Done;
}

bool DocumentAdapter::SaveDocument(const std::string& path, std::string& error) {
  const FileResult result = document_.Save(path);
  error = result.error;
  if (result.status == FileStatus::RefusedBusy) {
    error = "A job is using the logger; the file was not written.";
    return false;
  }
  return result.status == FileStatus::Done;
}

void DocumentAdapter::StartJob(JobKind job) {
  switch (job) {
    case JobKind::Send: document_.StartSend(); break;
    case JobKind::Retrieve: document_.StartRetrieve(); break;
    case JobKind::SetDefault: document_.StartSetDefault(); break;
    case JobKind::DeleteMemory: document_.StartDeleteMemory(); break;
  }
}

void DocumentAdapter::StopJobs() {
  host_.Shutdown();
  document_.StopJob();
}

}  // namespace strandix
