#include "ui/VantrelSetupApp.h"

#include <QCoreApplication>

#include "document/SetupDocument.h"
#include "ui/DocumentAdapter.h"
#include "ui/MainFrame.h"

namespace strandix {

CVantrelSetupApp::CVantrelSetupApp()
    : link_(port_, clock_),
      document_(std::make_unique<CVantrelSetupDoc>(configuration_, link_, host_)),
      adapter_(std::make_unique<DocumentAdapter>(*document_, host_)) {
  // A failed retrieve must not leave the reset tables under the title of the opened file.
  document_->SetRestoreFailedRetrieve(true);
}

CVantrelSetupApp::~CVantrelSetupApp() {
  // The window goes first: it lets the host go and stops a running job before the document
  // and the link are taken down.
  frame_.reset();
  host_.Shutdown();
  document_.reset();
}

void CVantrelSetupApp::NameSettingsStore() {
  QCoreApplication::setOrganizationName("Local AppWizard-Generated Applications");
  QCoreApplication::setApplicationName("StrandixSetup");
}

bool CVantrelSetupApp::InitInstance(const StartOptions& options, QString& error) {
  frame_ = std::make_unique<CMainFrame>(*adapter_);
  host_.Attach(frame_.get());
  if (!options.comPort.isEmpty()) {
    frame_->SetNewDocumentHook([this, port = options.comPort.toStdString()] {
      configuration_.Lock()->pcLink.comPort = port;
    });
  }
  if (!frame_->StartDocument()) {
    error = "The first configuration could not be set up.";
    return false;
  }
  if (!options.setupFile.isEmpty()) frame_->OpenDocument(options.setupFile);
  frame_->show();
  return true;
}

}  // namespace strandix
