#pragma once
// Connects the main window to the setup document: New, Open, Save, the job launchers, and the
// stop when the window closes (the job host lets go of the window first, so the job cannot wait
// on it while the window waits for the job).

#include "ui/FrameDocument.h"

namespace strandix {

class CVantrelSetupDoc;
class GuiJobHost;

class DocumentAdapter final : public FrameDocument {
 public:
  DocumentAdapter(CVantrelSetupDoc& document, GuiJobHost& host);

  SharedConfiguration& Configuration() override;
  DeviceLink& Link() override;
  bool NewDocument() override;
  bool NewDocumentWithoutProbe() override;
  void ProbePortsAndLoadCatalogue() override;
  OperationResult OpenDocument(const std::string& path) override;
  OperationResult SaveDocument(const std::string& path) override;
  bool StartJob(JobKind job) override;
  bool JobRunning() const override;
  JobResult LastJobResult() override;
  void StopJobs() override;
  void RequestStop() override;
  bool StartRetrieveLoggerCopy() override;
  bool StartSendSession(const SendSession& session) override;
  LoggerConfiguration LoggerCopy() override;
  std::string RetrievedSerial() override;

 private:
  CVantrelSetupDoc& document_;
  GuiJobHost& host_;
};

}  // namespace strandix
