#pragma once
// Tells the window, on the window thread, of serial ports that come and go while it runs. The
// watching itself (see device/PortWatch.h) runs on a thread of its own, so that looking at the
// system never holds up the window.

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

#include "device/PortWatch.h"

namespace strandix {

class PortMonitor : public QObject {
  Q_OBJECT
 public:
  explicit PortMonitor(QObject* parent = nullptr);
  // Stops the watching; no signal follows.
  ~PortMonitor() override;

  // Starts watching the system ($STRANDIX_SYSTEM_ROOT, else the running one); the ports present
  // at the first look are the ones later changes are told against. Once is enough.
  void Start();
  // True once the first look has been taken.
  bool Watching() const { return watching_.load(); }

  // "COM33 connected: FTDI FT232R USB UART, serial A1B2C3"; "COM33 removed"; several joined by "; ".
  static QString ChangeMessage(const std::vector<PortChange>& changes);

 signals:
  // Ports came or went; message says which, as the status bar shows it.
  void portsChanged(const QString& message);

 private:
  std::atomic<bool> watching_{false};
  std::unique_ptr<PortWatchThread> thread_;
};

}  // namespace strandix
