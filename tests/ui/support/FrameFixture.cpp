#include "ui/support/FrameFixture.h"

#include <QAction>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QCoreApplication>
#include <QTest>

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
  frame = std::make_unique<CMainFrame>(document);
  frame->NewDocument();
  frame->show();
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
