/*
 * Starts the simulator, links its pseudo-terminal under the demo port's name in a temporary
 * folder, and publishes that folder in the environment last, so a failed start leaves the variable
 * untouched.
 */
#include "app/gui/DemoLogger.h"

#include <QFile>

#include <exception>

namespace strandix {

DemoLogger::~DemoLogger() {
  // Null when no simulator was built; one whose own Start() threw is still held, and is stopped
  // here too.
  if (logger_) logger_->Stop();
}

QString DemoLogger::ComPort() { return QStringLiteral("COM%1").arg(kDemoComPort); }

bool DemoLogger::Start(const std::string& password, QString& error) {
  try {
    LoggerSimSettings settings;
    settings.password = password;
    logger_ = std::make_unique<LoggerSimulator>(settings);
    logger_->Start();
  } catch (const std::exception& e) {
    error = QString("The emulated logger could not start: %1").arg(e.what());
    return false;
  }
  portsDir_ = std::make_unique<QTemporaryDir>();
  const QString entry = portsDir_->filePath(ComPort());
  // Registered before the link is made, so the folder is already covered if a signal arrives
  // between the two steps.
  if (portsDir_->isValid()) folderGuard_.emplace(InterruptCleanup::RemoveFolder(portsDir_->path().toStdString()));
  if (!portsDir_->isValid() || !QFile::link(QString::fromStdString(logger_->SlavePath()), entry)) {
    error = "The ports folder for the emulated logger could not be made.";
    return false;
  }
  entryGuard_.emplace(InterruptCleanup::RemoveFile(entry.toStdString()));
  // Only this process sees the demo port.
  qputenv("STRANDIX_PORTS_DIR", portsDir_->path().toLocal8Bit());
  return true;
}

}  // namespace strandix
