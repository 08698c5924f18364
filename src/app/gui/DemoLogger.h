#pragma once
// The demo's logger: an emulated logger on a pseudo-terminal, mapped to a COM port through a
// temporary ports directory that only this process sees, so that "Retrieve", "Send" and the
// other job buttons work without hardware.

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

#include "logger-sim/LoggerSim.h"
#include "device/InterruptCleanup.h"

namespace strandix {

// The COM port the demo logger appears on.
inline constexpr int kDemoComPort = 200;

class DemoLogger {
 public:
  DemoLogger() = default;
  // Stops the emulated logger; the application that talked to it must be gone by then.
  ~DemoLogger();
  DemoLogger(const DemoLogger&) = delete;
  DemoLogger& operator=(const DemoLogger&) = delete;

  // Starts the emulated logger, which asks for the password unless it is empty, and maps it to
  // ComPort(). False when it failed; `error` says why.
  bool Start(const std::string& password, QString& error);

  // "COM200": the port to choose at every New.
  static QString ComPort();
  LoggerSimulator& Simulator() { return *logger_; }

 private:
  std::unique_ptr<LoggerSimulator> logger_;
  std::unique_ptr<QTemporaryDir> portsDir_;
  // The ports folder and its entry also go when SIGTERM, SIGINT or SIGHUP ends the program (the
  // desktop ends it so at logout).
  std::optional<InterruptCleanup> entryGuard_;
  std::optional<InterruptCleanup> folderGuard_;
};

}  // namespace strandix
