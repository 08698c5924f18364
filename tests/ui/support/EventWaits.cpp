#include "ui/support/EventWaits.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

namespace strandix::test {

bool RunPostedEvents() {
  // Posted events of one thread are handled in the order they were posted: once this call has
  // run, so has everything posted before it. Shared, as it may run after a wait that gave up.
  auto reached = std::make_shared<bool>(false);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
  return QTest::qWaitFor([&reached] { return *reached; }, kSettleTimeoutMs);
}

}  // namespace strandix::test
