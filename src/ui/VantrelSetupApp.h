#pragma once
// The application: names the settings store, makes the configuration, the link to the logger,
// the document and the main window, sets up the first configuration as File New does, opens the
// setup file named on the command line and shows the window.
//
// With the demo option it first starts an emulated logger on a pseudo-terminal and maps it to a
// COM port through a temporary ports directory, and chooses that port, so that "Retrieve",
// "Send" and the other job buttons work without hardware.

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "device/Clock.h"
#include "device/DeviceLink.h"
#include "device/PortLink.h"
#include "model/SharedConfiguration.h"
#include "ui/GuiJobHost.h"

namespace strandix {

class CMainFrame;
class CVantrelSetupDoc;
class DocumentAdapter;
class LoggerSimulator;

// The COM port the demo logger appears on.
inline constexpr int kDemoComPort = 200;

struct StartOptions {
  QString setupFile;          // opened after the first configuration; empty for none
  bool demo = false;          // start the emulated logger and choose its port
  std::string demoPassword;   // the emulated logger asks for this password; empty: unprotected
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
  LoggerSimulator* DemoLogger() const { return demo_.get(); }
  SharedConfiguration& Configuration() { return configuration_; }

 private:
  bool StartDemoLogger(const StartOptions& options, QString& error);

  SharedConfiguration configuration_;
  PortLink port_;  // the COM port as its name says: a device or a network serial server
  SystemClock clock_;
  DeviceLink link_;
  GuiJobHost host_;
  std::unique_ptr<CVantrelSetupDoc> document_;
  std::unique_ptr<DocumentAdapter> adapter_;
  std::unique_ptr<LoggerSimulator> demo_;
  std::unique_ptr<QTemporaryDir> portsDir_;
  std::unique_ptr<CMainFrame> frame_;
};

}  // namespace strandix
