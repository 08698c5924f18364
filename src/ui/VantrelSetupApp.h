#pragma once
// The application: names the settings store, makes the configuration, the link to the logger,
// the document and the main window, sets up the first configuration as File New does, opens the
// setup file named on the command line and shows the window.

#include <QString>

#include <memory>

#include "device/Clock.h"
#include "device/DeviceLink.h"
#include "device/PortLink.h"
#include "model/SharedConfiguration.h"
#include "ui/GuiJobHost.h"

namespace strandix {

class CMainFrame;
class CVantrelSetupDoc;
class DocumentAdapter;

struct StartOptions {
  QString setupFile;          // opened after the first configuration; empty for none
  QString comPort;            // chosen at every New (the demo logger's port); empty for none
};

class CVantrelSetupApp {
 public:
  CVantrelSetupApp();
  ~CVantrelSetupApp();
  CVantrelSetupApp(const CVantrelSetupApp&) = delete;
  CVantrelSetupApp& operator=(const CVantrelSetupApp&) = delete;

  // Names the settings store; call once before anything reads settings.
  static void NameSettingsStore();

  // Start-up. False when it failed (the program then exits); `error` says why.
  bool InitInstance(const StartOptions& options, QString& error);

  CMainFrame* MainFrame() const { return frame_.get(); }
  CVantrelSetupDoc& Document() { return *document_; }
  SharedConfiguration& Configuration() { return configuration_; }

 private:
  SharedConfiguration configuration_;
  PortLink port_;  // the COM port as its name says: a device or a network serial server
  SystemClock clock_;
  DeviceLink link_;
  GuiJobHost host_;
  std::unique_ptr<CVantrelSetupDoc> document_;
  std::unique_ptr<DocumentAdapter> adapter_;
  std::unique_ptr<CMainFrame> frame_;
};

}  // namespace strandix
