// The drop-downs of the pages under the mouse wheel: scrolling a page over its drop-downs
// changes nothing in the configuration and runs no pick handler.
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <sstream>

#include "model/SharedConfiguration.h"
#include "script/ScriptWriter.h"
#include "ui/AnalogView.h"
#include "ui/DropDowns.h"
#include "ui/EwsView.h"
#include "ui/OutputView.h"
#include "ui/support/EventWaits.h"
#include "ui/support/FrameFixture.h"

using namespace strandix;
using namespace strandix::test;

namespace {

// Writes the whole configuration as script text, so that two states can be compared as two
// strings.
std::string Script(SharedConfiguration& configuration) {
  std::ostringstream text;
  WriteSetupScript(*configuration.Lock(), text);
  return text.str();
}

// One notch of the wheel over the middle of a control; negative notches scroll down.
void Wheel(QWidget* widget, int notches) {
  const QPointF centre = QRectF(widget->rect()).center();
  // Qt counts 120 units of angle delta per notch, so -3 notches become -360. sendEvent delivers
  // before it returns, and a wheel event the control ignores goes on to its parents, as it does
  // when a user scrolls the page.
  QWheelEvent event(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, notches * 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

QStringList Texts(const QList<QComboBox*>& combos) {
  QStringList texts;
  for (const QComboBox* combo : combos) texts << combo->currentText();
  return texts;
}

}  // namespace

class DropDownsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { UseTemporarySettings(); }

  void wheelOverEveryDropDownChangesNothing_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("Analog") << 1;
    QTest::newRow("Digital") << 2;
    QTest::newRow("Serial") << 3;
    QTest::newRow("Internal") << 4;
    QTest::newRow("Output") << 5;
    QTest::newRow("EWS") << 6;
    QTest::newRow("System") << 7;
    QTest::newRow("Modem") << 8;
  }
  void wheelOverEveryDropDownChangesNothing() {
    QFETCH(int, page);
    FrameFixture f({Sensor("analog", "PT100", {1, 2, 3, 4})});
    {
      // The lock object lives only in this block, so it is gone before the frame and its pages
      // work with the configuration.
      auto config = f.document.Configuration().Lock();
      for (auto& channel : config->analog) channel.measure = 1;
      for (auto& channel : config->digital) channel.measure = 1;
    }
    f.frame->InitialiseAllPages();
    f.frame->SwitchPage(page);
    CPageView* view = f.frame->Page(page);
    // Storing once before the snapshot puts whatever a plain store rewrites into both scripts. A
    // difference at the end can then only come from the wheel.
    QVERIFY(view->StorePage());
    const std::string before = Script(f.document.Configuration());
    const QList<QComboBox*> combos = view->widget()->findChildren<QComboBox*>();
    QVERIFY(!combos.isEmpty());
    const QStringList shown = Texts(combos);
    // A drop-down with the focus does follow the wheel, as the next test shows, so none may hold
    // it here.
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();

    // Top to bottom and back, one gesture over every drop-down the page shows.
    view->verticalScrollBar()->setValue(0);
    // A drop-down on its first item cannot step up and one on its last cannot step down, so both
    // directions are sent.
    for (int notches : {-3, 3}) {
      for (QComboBox* combo : combos) {
        // isVisibleTo leaves out controls that are hidden within the page but keeps those merely
        // scrolled out of sight; the next line brings these into view.
        if (!combo->isVisibleTo(view)) continue;
        view->ensureWidgetVisible(combo);
        Wheel(combo, notches);
        // The line edit of an editable drop-down is a child widget that covers most of it, so a
        // real wheel event would reach that child first.
        if (combo->lineEdit()) Wheel(combo->lineEdit(), notches);
      }
    }

    // A pick handler that shows a box would leave an entry here; the texts are joined to tell
    // which one it was if the check fails.
    QVERIFY2(f.modals.seen.isEmpty(), qPrintable(f.modals.Texts().join("|")));
    QCOMPARE(Texts(combos), shown);
    QVERIFY(view->StorePage());
    QVERIFY(Script(f.document.Configuration()) == before);
  }

  void wheelChangesADropDownThatHasTheFocus() {
    FrameFixture f;
    f.frame->SwitchPage(7);
    QComboBox* baud = f.frame->Page(7)->PcCom()->pcBaud();
    QCOMPARE(baud->focusPolicy(), Qt::StrongFocus);
    baud->setFocus();
    // Focus may arrive only after the window system has activated the window, so this waits
    // instead of checking once.
    QTRY_VERIFY(baud->hasFocus());
    baud->setCurrentIndex(0);
    // One notch down moves from index 0 to index 1, the opposite of what an unfocused drop-down
    // does.
    Wheel(baud, -1);
    QCOMPARE(baud->currentIndex(), 1);
  }

  void typingAndEnterIsNotAPick_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("typed");
    QTest::newRow("warning type in other case") << 6 << "more";
    QTest::newRow("warning type exactly") << 6 << "LESS";
    QTest::newRow("sensor input of an output") << 5 << "a1_pt100";
    QTest::newRow("sensor of an analog input") << 1 << "pt100";
  }
  void typingAndEnterIsNotAPick() {
    QFETCH(int, page);
    QFETCH(QString, typed);
    SensorEntry pt100 = Sensor("analog", "PT100", {1, 2, 3, 4});
    pt100.a1 = 0.5f;
    pt100.vect = 1;
    FrameFixture f({pt100});
    {
      auto config = f.document.Configuration().Lock();
      config->analog[0].measure = 1;
      config->analog[0].sensor = "PT100";
    }
    f.frame->InitialiseAllPages();
    f.frame->SwitchPage(page);
    // Each page number selects the control under test: the type in EWS row 0, the input of output
    // row 0, or the sensor in analog row 1. Analog row 0 already holds PT100 from the setup above.
    QComboBox* combo = page == 6   ? f.page<CEwsView>(6)->row(0).type
                       : page == 5 ? f.page<COutputView>(5)->row(0).input
                                   : f.page<CAnalogView>(1)->row(1).sensor;
    QVERIFY(f.frame->Page(page)->StorePage());
    const std::string before = Script(f.document.Configuration());
    combo->setFocus();
    QTRY_VERIFY(combo->hasFocus());
    // With everything selected, the first key replaces the old text instead of adding to it.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // A handler run through a posted event would act only after this point, so the events are run
    // before the checks that nothing happened.
    QVERIFY(RunPostedEvents());
    QVERIFY2(f.modals.seen.isEmpty(), qPrintable(f.modals.Texts().join("|")));
    QCOMPARE(combo->currentText(), typed);
    // Nothing but the typed text changes, and only when the page is stored.
    QCOMPARE(Script(f.document.Configuration()), before);
    QVERIFY(f.frame->Page(page)->StorePage());
    auto config = f.document.Configuration().Lock();
    // Reads back the same row the control was taken from, hence analog[1] but ews[0] and
    // outputs[0].
    const std::string stored = page == 6   ? config->ews[0].type
                               : page == 5 ? config->outputs[0].input
                                           : config->analog[1].sensor;
    QCOMPARE(QString::fromStdString(stored), typed);
    QCOMPARE(config->analog[0].output, std::string("O0"));  // no input was tied
  }

  void typingOffersTheItemsThatBeginWithTheTypedText() {
    QWidget window;
    // Adding the drop-downs to this layout makes them children of the window, which deletes them
    // when it goes out of scope.
    auto* layout = new QVBoxLayout(&window);
    QComboBox* other = MakeDropDown({"A"});
    QComboBox* ports = MakeDropDown({"COM2", "COM10", "COM1", "USB0"}, true);
    layout->addWidget(other);
    layout->addWidget(ports);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ports->setFocus();
    QTRY_VERIFY(ports->hasFocus());
    ports->lineEdit()->clear();
    QTest::keyClicks(ports->lineEdit(), "com1");
    QCompleter* completer = ports->completer();
    QVERIFY(completer);
    QCOMPARE(completer->model(), ports->model());
    QCOMPARE(completer->completionMode(), QCompleter::PopupCompletion);
    QCOMPARE(completer->completionPrefix(), QString("com1"));
    QCOMPARE(completer->completionCount(), 2);  // COM1 and COM10, case ignored
    QTRY_VERIFY(completer->popup()->isVisible());
    QCOMPARE(ports->currentText(), QString("com1"));  // what was typed stays as it is
    // Each drop-down searches its own list.
    QTest::keyClick(completer->popup(), Qt::Key_Escape);
    // The popup had to be closed first, since an open popup takes the keyboard input.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QVERIFY(other->completer());
    QVERIFY(other->completer() != completer);
    QCOMPARE(other->completer()->model(), other->model());
  }

  void arrowKeysStillPickFromTheList() {
    FrameFixture f;
    f.frame->SwitchPage(6);
    QComboBox* type = f.page<CEwsView>(6)->row(2).type;
    type->setFocus();
    QTRY_VERIFY(type->hasFocus());
    // Setting the index from code does not emit activated(), so starting on the item before MORE
    // counts as no pick. The Down key then makes the single pick that the one expected box belongs
    // to.
    type->setCurrentIndex(type->findText("MORE") - 1);
    QTest::keyClick(type, Qt::Key_Down);
    QCOMPARE(type->currentText(), QString("MORE"));
    QTRY_COMPARE(f.modals.seen.size(), 1);
  }
};

// QTEST_MAIN supplies the QApplication that widgets need; the moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(DropDownsTest)
#include "test_drop_downs.moc"
