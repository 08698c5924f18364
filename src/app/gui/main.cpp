// strandix-setup: the desktop configuration tool.
//   strandix-setup [FILE.txt]                    start, and open a setup file
//   strandix-setup --demo [--demo-password PW]   start on an emulated logger (no hardware)

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include "ui/VantrelSetupApp.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  strandix::CVantrelSetupApp::NameSettingsStore();
  QCoreApplication::setApplicationVersion(STRANDIX_VERSION);

  QCommandLineParser parser;
  parser.setApplicationDescription("Configuration tool for environmental data loggers");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addOption({"demo", "Start on an emulated logger on COM200 (no hardware needed)."});
  parser.addOption({"demo-password",
                    "With --demo: the emulated logger is protected by this password.",
                    "password"});
  parser.addPositionalArgument("file", "A setup file to open at start-up.", "[FILE.txt]");
  parser.process(application);

  strandix::StartOptions options;
  options.demo = parser.isSet("demo");
  options.demoPassword = parser.value("demo-password").toStdString();
  if (!parser.positionalArguments().isEmpty()) options.setupFile = parser.positionalArguments().first();

  strandix::CVantrelSetupApp app;
  QString error;
  if (!app.InitInstance(options, error)) {
    QMessageBox::critical(nullptr, "StrandixSetup", error);
    return 1;
  }
  return application.exec();
}
