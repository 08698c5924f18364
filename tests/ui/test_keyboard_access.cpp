// Keyboard and accessibility: the standard key sequences, the page keys, the pressed toolbar
// button of the page in front, accessible names on every page and labels as buddies; and the
// small comforts: the window's geometry kept between runs, a dropped setup file opened.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>
#include <QSettings>
#include <QtTest>

#include "ui/support/FrameFixture.h"

using namespace strandix;
using namespace strandix::test;

namespace {

// Searches children at every depth, since findChildren is recursive, and compares the whole name
// with case. The first match wins; null means no widget carries the name, so callers check the
// result before using it.
QWidget* Named(QWidget* page, const QString& name) {
  for (QWidget* widget : page->findChildren<QWidget*>()) {
    if (widget->accessibleName() == name) return widget;
  }
  return nullptr;
}

}  // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data. Each run builds
// its own FrameFixture, but stored settings can pass from one window to the next. The geometry and
// toolbar tests depend on that and put their settings back at the end.
class KeyboardAccessTest : public QObject {
  Q_OBJECT

 private slots:
  // Alt and a letter reach one item of a menu: no two items of a menu share their letter.
  void menuItemsHaveTheirOwnMnemonics() {
    FrameFixture f;
    for (QAction* menu : f.frame->menuBar()->actions()) {
      // One map per menu, so the same letter may serve in two different menus.
      QMap<QChar, QString> used;
      for (QAction* item : menu->menu()->actions()) {
        const QString text = item->text();
        const qsizetype at = text.indexOf('&');
        // The size check keeps text[at + 1] in range when the ampersand is the last character. For
        // "E&xit" at is 1 and the letter is x.
        if (item->isSeparator() || !item->isVisible() || at < 0 || at + 1 >= text.size()) continue;
        const QChar key = text[at + 1].toLower();
        QVERIFY2(!used.contains(key), qPrintable(menu->text() + ": " + used[key] + " and " + text));
        used[key] = text;
      }
    }
  }

  void fileCommandsUseTheStandardKeys() {
    FrameFixture f;
    QCOMPARE(MenuAction(f.frame.get(), "&New")->shortcut(), QKeySequence(QKeySequence::New));
    QCOMPARE(MenuAction(f.frame.get(), "&Open...")->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(MenuAction(f.frame.get(), "&Save")->shortcut(), QKeySequence(QKeySequence::Save));
    // Where the platform defines no key for Quit, the expected sequence is empty and the item must
    // have no shortcut either.
    QCOMPARE(MenuAction(f.frame.get(), "E&xit")->shortcut(), QKeySequence(QKeySequence::Quit));
  }

  void pageKeysSwitchPagesAndTheToolbarShowsTheOneInFront_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Values are streamed in the order of the columns above, and their types must match them:
    // keys, from, to.
    QTest::newRow("ctrl+pgdown") << QKeySequence(Qt::CTRL | Qt::Key_PageDown) << 1 << 2;
    QTest::newRow("ctrl+pgdown wraps") << QKeySequence(Qt::CTRL | Qt::Key_PageDown) << 10 << 1;
    QTest::newRow("ctrl+pgup wraps") << QKeySequence(Qt::CTRL | Qt::Key_PageUp) << 1 << 10;
    QTest::newRow("alt+4") << QKeySequence(Qt::ALT | Qt::Key_4) << 1 << 4;
    QTest::newRow("alt+0 is page 10") << QKeySequence(Qt::ALT | Qt::Key_0) << 3 << 10;
  }
  void pageKeysSwitchPagesAndTheToolbarShowsTheOneInFront() {
    QFETCH(QKeySequence, keys);
    QFETCH(int, from);
    QFETCH(int, to);
    FrameFixture f;
    // The start page is set explicitly, so a row such as 10 to 1 tests the wrap whatever page the
    // window opens with.
    f.frame->SwitchPage(from);
    QTest::keySequence(f.frame.get(), keys);
    QCOMPARE(f.frame->PageInFront(), f.frame->Page(to));
    auto* bar = f.frame->findChild<QToolBar*>("pageToolBar");
    // All ten buttons are checked, not just the target: for alt+4 button 4 must be pressed and the
    // other nine released, which also catches the old page's button staying down.
    for (int n = 1; n <= 10; ++n) {
      QCOMPARE(bar->findChild<QAction*>(QStringLiteral("pageButton%1").arg(n))->isChecked(), n == to);
    }
  }

  void everyPageNamesItsControls_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("names");
    // The names are samples of each page and must match the accessible names exactly, so renaming
    // a control means changing its row too.
    QTest::newRow("analog") << 1 << QStringList{"AIN3 MEASURE", "AIN9 RANGE", "AIN1 SENSOR", "COM port"};
    QTest::newRow("digital") << 2 << QStringList{"DIN2 TYPE", "DIN1 MEASURE"};
    QTest::newRow("serial") << 3 << QStringList{"SIN1 MEASURE"};
    QTest::newRow("internal") << 4 << QStringList{"IIN12 INPUT2"};
    QTest::newRow("output") << 5 << QStringList{"OUT12 INPUT", "OUT1 ALIAS"};
    QTest::newRow("ews") << 6 << QStringList{"EWS4 ALARM"};
    QTest::newRow("system") << 7 << QStringList{"MeasInterval", "PC bit rate"};
    QTest::newRow("modem") << 8 << QStringList{"SMS Center", "ModemOnTime", "ModemInterval"};
    QTest::newRow("extra") << 10 << QStringList{"Latitude", "SecurityPassword", "ReportFile"};
  }
  void everyPageNamesItsControls() {
    QFETCH(int, page);
    QFETCH(QStringList, names);
    FrameFixture f;
    for (const QString& name : names) {
      // The page is fetched without switching to it, so its controls must exist and be named even
      // when it is not in front.
      QWidget* control = Named(f.frame->Page(page), name);
      QVERIFY2(control, qPrintable(name));
    }
  }

  void labelsAreBuddiesOfTheirFields() {
    FrameFixture f;
    QWidget* latitude = Named(f.frame->Page(10), "Latitude");
    QVERIFY(latitude);
    bool found = false;
    for (QLabel* label : f.frame->Page(10)->findChildren<QLabel*>()) {
      // A missing label leaves found false, so the test fails then as well as when the buddy is
      // another widget.
      if (label->text() == "Latitude") found = label->buddy() == latitude;
    }
    QVERIFY(found);
  }

  void geometryIsKeptBetweenRuns() {
    {
      FrameFixture f;
      f.frame->resize(700, 560);  // within the offscreen screen: a larger window is fitted into it
      // The block ends the first window's life before the second is built, so the size can only
      // come back through what was stored.
      QVERIFY(f.frame->close());
    }
    FrameFixture again;
    QCOMPARE(again.frame->size(), QSize(700, 560));
    // Closed before the key is removed: a close that stores the geometry would otherwise write it
    // again.
    QVERIFY(again.frame->close());
    QSettings().remove(QStringLiteral("Main Window/geometry"));  // the next window opens at its first size
  }

  void toolbarPlaceIsKeptBetweenRuns() {
    {
      FrameFixture f;
      auto* bar = f.frame->findChild<QToolBar*>("pageToolBar");
      QVERIFY(bar);
      // For a toolbar the window already holds, addToolBar moves it to the given area.
      f.frame->addToolBar(Qt::LeftToolBarArea, bar);
      QVERIFY(f.frame->close());
    }
    {
      FrameFixture again;
      auto* bar = again.frame->findChild<QToolBar*>("pageToolBar");
      QCOMPARE(again.frame->toolBarArea(bar), Qt::LeftToolBarArea);
      // Moving the bar back checks the other direction through the third window, and leaves the
      // stored place at the top for later tests.
      again.frame->addToolBar(Qt::TopToolBarArea, bar);
      QVERIFY(again.frame->close());
    }
    FrameFixture back;
    QCOMPARE(back.frame->toolBarArea(back.frame->findChild<QToolBar*>("pageToolBar")), Qt::TopToolBarArea);
  }

  // The file is only read: the drop is always a copy, so a file manager never removes its file
  // after a drag it proposed as a move.
  void droppedSetupFileIsOpened_data() {
    QTest::addColumn<int>("possible");
    QTest::addColumn<int>("modifiers");  // Shift proposes a move, Alt a link
    QTest::newRow("copy") << int(Qt::CopyAction) << int(Qt::NoModifier);
    // Copy and move are both allowed here, and Shift makes the event propose the move. Accepting
    // the proposed action as it stands would therefore fail the CopyAction checks below.
    QTest::newRow("move proposed") << int(Qt::CopyAction | Qt::MoveAction) << int(Qt::ShiftModifier);
    QTest::newRow("link proposed") << int(Qt::CopyAction | Qt::LinkAction) << int(Qt::AltModifier);
  }
  void droppedSetupFileIsOpened() {
    QFETCH(int, possible);
    QFETCH(int, modifiers);
    FrameFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath("dropped.txt");
    {
      // The inner block closes the file, which flushes the line to disk before the window reads
      // it.
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("Name Dropped\r\n");
    }
    // The events keep only a pointer to this object, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const auto actions = Qt::DropActions(possible);
    const auto keys = Qt::KeyboardModifiers(modifiers);
    QDragEnterEvent enter(QPoint(10, 10), actions, &data, Qt::LeftButton, keys);
    // sendEvent returns after the handler has run, so the event's answer can be read at once.
    QApplication::sendEvent(f.frame.get(), &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(10, 10), actions, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(f.frame.get(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QVERIFY(QFile::exists(path));
    // windowTitle() returns the text with Qt's [*] placeholder still in it; the placeholder
    // becomes a modified mark only on display.
    QCOMPARE(f.frame->windowTitle(), QString("StrandixSetup - dropped.txt[*]"));
    // The title shows which path was taken; the name shows that the file's contents reached the
    // document.
    QCOMPARE(f.document.Configuration().Lock()->settings.name, std::string("Dropped"));
  }
};

// Supplies main with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(KeyboardAccessTest)
#include "test_keyboard_access.moc"
