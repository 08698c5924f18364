#include "ui/VantrelSetupApp.h"

#include <QCoreApplication>
#include <QFile>

#include <exception>

#include "logger-sim/LoggerSim.h"
#include "script/SetupDocument.h"
#include "ui/DocumentAdapter.h"
#include "ui/MainFrame.h"
#include "ui/PageView.h"

namespace strandix {

CVantrelSetupApp::CVantrelSetupApp()
    : link_(port_, clock_),
      document_(std::make_unique<CVantrelSetupDoc>(configuration_, link_, host_)),
      adapter_(std::make_unique<DocumentAdapter>(*document_, host_)) {
  // A failed retrieve must not leave the reset tables under the title of the opened file.
  document_->SetRestoreFailedRetrieve(true);
}

CVantrelSetupApp::~CVantrelSetupApp() {
  // The window goes first: it lets the host go and stops a running job before the document,
  // the link and the emulated logger are taken down.
  frame_.reset();
  host_.Shutdown();
  document_.reset();
  if (demo_) demo_->Stop();
}

void CVantrelSetupApp::NameSettingsStore() {
  QCoreApplication::setOrganizationName("Local AppWizard-Generated Applications");
  QCoreApplication::setApplicationName("StrandixSetup");
}

bool CVantrelSetupApp::StartDemoLogger(const StartOptions& options, QString& error) {
  try {
    LoggerSimSettings settings;
    settings.password = options.demoPassword;
    demo_ = std::make_unique<LoggerSimulator>(settings);
    demo_->Start();
  } catch (const std::exception& e) {
    error = QString("The emulated logger could not start: %1").arg(e.what());
    return false;
  }
  portsDir_ = std::make_unique<QTemporaryDir>();
  const QString entry = portsDir_->filePath(QStringLiteral("COM%1").arg(kDemoComPort));
  if (!portsDir_->isValid() ||
      !QFile::link(QString::fromStdString(demo_->SlavePath()), entry)) {
    error = "The ports folder for the emulated logger could not be made.";
    return false;
  }
  // Only this process sees the demo port.
  qputenv("STRANDIX_PORTS_DIR", portsDir_->path().toLocal8Bit());
  return true;
}

bool CVantrelSetupApp::InitInstance(const StartOptions& options, QString& error) {
  if (options.demo && !StartDemoLogger(options, error)) return false;

  frame_ = std::make_unique<CMainFrame>(*adapter_);
  host_.Attach(frame_.get());
  // Save stores the page in front first.
  document_->SetStoreActivePageHook([this] {
    if (frame_ && frame_->PageInFront()) frame_->PageInFront()->StorePage();
  });
  if (options.demo) {
    frame_->SetNewDocumentHook([this] {
      configuration_.Lock()->pcLink.comPort = QStringLiteral("COM%1").arg(kDemoComPort).toStdString();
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
