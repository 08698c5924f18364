// The drop-downs of the pages under the mouse wheel: scrolling a page over its drop-downs
// changes nothing in the configuration and runs no pick handler.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

#include <sstream>

#include "model/SharedConfiguration.h"
#include "script/ScriptWriter.h"
#include "ui/support/FrameFixture.h"

using namespace strandix;
using namespace strandix::test;

namespace {

std::string Script(SharedConfiguration& configuration) {
  std::ostringstream text;
  WriteSetupScript(*configuration.Lock(), text);
  return text.str();
}

// One notch of the wheel over the middle of a control; negative notches scroll down.
void Wheel(QWidget* widget, int notches) {
  const QPointF centre = QRectF(widget->rect()).center();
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
      auto config = f.document.Configuration().Lock();
      for (auto& channel : config->analog) channel.measure = 1;
      for (auto& channel : config->digital) channel.measure = 1;
    }
    f.frame->InitialiseAllPages();
    f.frame->SwitchPage(page);
    CPageView* view = f.frame->Page(page);
    QVERIFY(view->StorePage());
    const std::string before = Script(f.document.Configuration());
    const QList<QComboBox*> combos = view->widget()->findChildren<QComboBox*>();
    QVERIFY(!combos.isEmpty());
    const QStringList shown = Texts(combos);
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();

    // Top to bottom and back, one gesture over every drop-down the page shows.
    view->verticalScrollBar()->setValue(0);
    for (int notches : {-3, 3}) {
      for (QComboBox* combo : combos) {
        if (!combo->isVisibleTo(view)) continue;
        view->ensureWidgetVisible(combo);
        Wheel(combo, notches);
        if (combo->lineEdit()) Wheel(combo->lineEdit(), notches);
      }
    }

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
    QTRY_VERIFY(baud->hasFocus());
    baud->setCurrentIndex(0);
    Wheel(baud, -1);
    QCOMPARE(baud->currentIndex(), 1);
  }
};

QTEST_MAIN(DropDownsTest)
#include "test_drop_downs.moc"
