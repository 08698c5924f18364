#include "ui/PortMonitor.h"

#include <QMetaObject>
#include <QStringList>

namespace strandix {

PortMonitor::PortMonitor(QObject* parent) : QObject(parent) { setObjectName("portMonitor"); }

// The thread goes first: after that no report can be under way, and a report already posted
// to this object is dropped with it.
PortMonitor::~PortMonitor() { thread_.reset(); }

void PortMonitor::Start() {
  if (thread_) return;
  thread_ = std::make_unique<PortWatchThread>(
      SystemRoot::FromEnvironment(),
      [this](const std::vector<PortChange>& changes) {
        // On the watch thread: the message is made and shown on the window thread.
        QMetaObject::invokeMethod(
            this, [this, changes] { emit portsChanged(ChangeMessage(changes)); }, Qt::QueuedConnection);
      },
      [this] { watching_.store(true); });
}

QString PortMonitor::ChangeMessage(const std::vector<PortChange>& changes) {
  QStringList parts;
  for (const PortChange& change : changes) {
    const QString port = QStringLiteral("COM%1").arg(change.port);
    if (change.kind == PortChange::Kind::Added) {
      parts << tr("%1 connected: %2").arg(port, QString::fromStdString(AdapterSummary(change.description)));
    } else {
      parts << tr("%1 removed").arg(port);
    }
  }
  return parts.join(QStringLiteral("; "));
}

}  // namespace strandix
