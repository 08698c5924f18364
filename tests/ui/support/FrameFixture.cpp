#include "ui/support/FrameFixture.h"

#include <QAction>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QCoreApplication>
#include <QSettings>
#include <QTest>

#include "ui/WindowPlacement.h"

namespace strandix::test {

QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

QAction* MenuAction(QMainWindow* window, const QString& text) {
  for (QAction* menu : window->menuBar()->actions()) {
    for (QAction* item : menu->menu()->actions()) {
      if (item->text() == text) return item;
    }
  }
  return nullptr;
}

void UseTemporarySettings() {
  static QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
  QCoreApplication::setOrganizationName("Local AppWizard-Generated Applications");
  QCoreApplication::setApplicationName("StrandixSetup");
}

FrameFixture::FrameFixture(std::vector<SensorEntry> sensors) {
  UseTemporarySettings();
  document.sensors = std::move(sensors);
  const bool sizeKept = QSettings().contains(QStringLiteral("Main Window/geometry"));
  frame = std::make_unique<CMainFrame>(document);
  frame->NewDocument();
  frame->show();
  // The pages as on a 1024 x 600 window, whatever the size of the offscreen screen (the program
  // fits its first window into the screen); a size kept from an earlier window is the test's own.
  if (!sizeKept) frame->resize(kFirstWindowSize);
  frame->activateWindow();
  (void)QTest::qWaitForWindowActive(frame.get());
}

FrameFixture::~FrameFixture() { frame.reset(); }

void FrameFixture::Pick(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  QVERIFY2(index >= 0, qPrintable("no item " + text));
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

}  // namespace strandix::test
