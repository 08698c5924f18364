// The output page through its real widgets: the INPUT lists, tying inputs to outputs by kind,
// the automatic polynomial choice, the POLY choice and the ALIAS check.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

#include "model/SharedConfiguration.h"
#include "ui/FieldCheck.h"
#include "ui/OutputView.h"
#include "ui/support/EventWaits.h"
#include "ui/support/FrameFixture.h"

using namespace strandix;
using namespace strandix::test;

namespace {

SensorEntry Pt100() {
  SensorEntry entry = Sensor("analog", "PT100", {1, 2, 3, 4});
  entry.a0 = -245.5f;
  entry.a1 = 0.5f;
  entry.a2 = 1e-07f;
  entry.a3 = 0.0f;
  entry.vect = 1;
  return entry;
}

// Picks the item named by the input ("I3" picks "I3" or "I3_<source>").
void PickInput(QComboBox* combo, const QString& input) {
  for (int i = 0; i < combo->count(); ++i) {
    const QString item = combo->itemText(i);
    if (item == input || item.startsWith(input + "_")) return FrameFixture::Pick(combo, item);
  }
  QFAIL(qPrintable("no item for " + input));
}

}  // namespace

class OutputViewTest : public QObject {
  Q_OBJECT

  // The fixture's configuration, changed and shown on every page, with the output page in front.
  template <class Change>
  static COutputView* ShowOutputPage(FrameFixture& f, Change change) {
    {
      auto config = f.document.Configuration().Lock();
      change(*config);
    }
    f.frame->InitialiseAllPages();
    f.frame->SwitchPage(5);
    return f.page<COutputView>(5);
  }

  static void SetGridRow(COutputView* page, int p, QStringList texts) {
    for (int a = 0; a < 4; ++a) page->coefficient(p, a)->setText(texts[a]);
  }

 private slots:
  void initTestCase() { UseTemporarySettings(); }

  void inputListsOfferMeasuredInputsOnly() {
    FrameFixture f({Pt100()});
    COutputView* page = ShowOutputPage(f, [](LoggerConfiguration& c) {
      c.analog[0].measure = 1;
      c.analog[0].sensor = "PT100";
      c.analog[4].measure = 1;  // AIN5 is never offered
    });
    const QStringList items = Items(page->row(7).input);
    QCOMPARE(items.mid(0, 2), (QStringList{"0", "A1_PT100"}));
    QVERIFY(!items.contains("A5"));
    QVERIFY(items.filter(QRegularExpression("^I7(_|$)")).size() == 1);
  }

  void storedPrefixSelectsTheFirstMatchingItem() {
    FrameFixture f;
    COutputView* page = ShowOutputPage(f, [](LoggerConfiguration& c) {
      c.analog[10].measure = 1;
      c.analog[10].sensor.assign(1, 'X');  // assign(): = "X" trips a false -Wrestrict of GCC 12
      c.outputs[2].input = "A1";
    });
    // Coming to the front loads the stored text itself into the field...
    QCOMPARE(page->row(2).input->currentText(), QString("A1"));
    // ...while a refresh selects the first item that begins with it.
    f.frame->UpdateAllPages();
    QCOMPARE(page->row(2).input->currentText(), QString("A11_X"));
  }

  void routingByKind_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("detachedPoly");  // poly left on AIN7, which fed the output before
    QTest::addColumn<QString>("tiedRecord");    // which record now feeds O2
    QTest::newRow("analog") << "A3" << "P1" << "A3";
    QTest::newRow("digital") << "D2" << "P5" << "D2";
    QTest::newRow("internal") << "I3" << "P5" << "I3";
    QTest::newRow("none") << "0" << "P1" << "";
  }
  void routingByKind() {
    QFETCH(QString, item);
    QFETCH(QString, detachedPoly);
    QFETCH(QString, tiedRecord);
    FrameFixture f;
    COutputView* page = ShowOutputPage(f, [](LoggerConfiguration& c) {
      c.analog[2].measure = 1;
      c.digital[1].measure = 1;
      c.analog[6].output = "O2";
      c.analog[6].poly = "P9";
      c.outputs[1].poly = "P5";
    });
    PickInput(page->row(1).input, item);
    auto config = f.document.Configuration().Lock();
    QCOMPARE(config->analog[6].output, std::string("O0"));
    QCOMPARE(QString::fromStdString(config->analog[6].poly), detachedPoly);
    const std::string tiedAnalog = config->analog[2].output;
    const std::string tiedDigital = config->digital[1].output;
    const std::string tiedInternal = config->internal[2].output;
    QCOMPARE(tiedAnalog == "O2", tiedRecord == "A3");
    QCOMPARE(tiedDigital == "O2", tiedRecord == "D2");
    QCOMPARE(tiedInternal == "O2", tiedRecord == "I3");
    if (!tiedRecord.isEmpty()) {
      const std::string& poly = tiedRecord == "A3" ? config->analog[2].poly
                                : tiedRecord == "D2" ? config->digital[1].poly
                                                     : config->internal[2].poly;
      QCOMPARE(poly, std::string("P5"));
    }
  }

  void aSerialItemChangesNoInput() {
    FrameFixture f;
    COutputView* page = ShowOutputPage(f, [](LoggerConfiguration& c) {
      c.serial[1].driver = "WXT";
      c.serialDrivers[0] = {1, 1, "WXT"};
      c.serialDrivers[1] = {2, 0, "TEMP"};
      c.analog[3].output = "O6";
      c.analog[3].poly = "P3";
    });
    FrameFixture::Pick(page->row(5).input, "S2_TEMP");
    auto config = f.document.Configuration().Lock();
    QCOMPARE(config->analog[3].output, std::string("O6"));
    QCOMPARE(config->analog[3].poly, std::string("P3"));
  }

  void aCatalogueSensorFillsTheFirstFreeGridRow() {
    FrameFixture f({Pt100()});
    COutputView* page = ShowOutputPage(f, [](LoggerConfiguration& c) {
      c.analog[0].measure = 1;
      c.analog[0].sensor = "PT100";
      c.polynomials[0] = {1.0f, 2.0f, 0.0f, 0.0f};
      c.outputs[0].poly = "P1";
    });
    // A row whose A3 reads 0.0 holds zero, but only the exact text "0" counts as free.
    SetGridRow(page, 1, {"0", "0", "0", "0.0"});
    FrameFixture::Pick(page->row(0).input, "A1_PT100");
    QCOMPARE(page->coefficient(1, 3)->text(), QString("0.0"));
    QCOMPARE(page->coefficient(2, 0)->text(), QString("-245.5"));
    QCOMPARE(page->coefficient(2, 1)->text(), QString("0.5"));
    QCOMPARE(page->coefficient(2, 2)->text(), QString("1e-07"));
    QCOMPARE(page->coefficient(2, 3)->text(), QString("0"));
    QCOMPARE(page->row(0).poly->currentText(), QString("P3"));
    QVERIFY(page->row(0).vect->isChecked());
    // The input keeps the POLY text shown before the choice.
    QCOMPARE(f.document.Configuration().Lock()->analog[0].poly, std::string("P1"));

    // A second sensor choice takes the next free row.
    FrameFixture::Pick(page->row(1).input, "A1_PT100");
    QCOMPARE(page->row(1).poly->currentText(), QString("P4"));
  }

  void withoutAFreeRowTheRememberedRowIsSelected() {
    FrameFixture f({Pt100()});
    COutputView* page = ShowOutputPage(f, [](LoggerConfiguration& c) {
      c.analog[0].measure = 1;
      c.analog[0].sensor = "PT100";
      c.outputs[0].poly = "P7";
      c.outputs[1].poly = "P8";
      c.outputs[2].poly = "P9";
    });
    // Nothing chosen yet and no free row: the POLY drop-down keeps what it shows.
    for (int p = 0; p < kPolynomialRows; ++p) SetGridRow(page, p, {"1", "0", "0", "0"});
    FrameFixture::Pick(page->row(0).input, "A1_PT100");
    QCOMPARE(page->row(0).poly->currentText(), QString("P7"));
    // Once a row was chosen, a later choice without a free row selects that row again.
    SetGridRow(page, 5, {"0", "0", "0", "0"});
    FrameFixture::Pick(page->row(1).input, "A1_PT100");
    QCOMPARE(page->row(1).poly->currentText(), QString("P6"));
    FrameFixture::Pick(page->row(2).input, "A1_PT100");
    QCOMPARE(page->row(2).poly->currentText(), QString("P6"));
  }

  void aSensorTheCatalogueDoesNotKnowLeavesGridPolyAndVect() {
    FrameFixture f;
    COutputView* page = ShowOutputPage(f, [](LoggerConfiguration& c) {
      c.analog[0].measure = 1;
      c.analog[0].sensor = "HOMEMADE";
      c.outputs[0].poly = "P4";
      c.outputs[0].vect = 1;
    });
    FrameFixture::Pick(page->row(0).input, "A1_HOMEMADE");
    QCOMPARE(page->coefficient(0, 0)->text(), QString("0"));
    QCOMPARE(page->row(0).poly->currentText(), QString("P4"));
    QVERIFY(page->row(0).vect->isChecked());
    QCOMPARE(f.document.Configuration().Lock()->analog[0].output, std::string("O1"));
  }

  void polyChoiceFollowsTheInputsOfThatOutput() {
    FrameFixture f;
    COutputView* page = ShowOutputPage(f, [](LoggerConfiguration& c) {
      c.analog[0].output = "O3";
      c.internal[4].output = "O3";
      c.digital[0].output = "O13";
    });
    FrameFixture::Pick(page->row(2).poly, "P7");
    auto config = f.document.Configuration().Lock();
    QCOMPARE(config->analog[0].poly, std::string("P7"));
    QCOMPARE(config->internal[4].poly, std::string("P7"));
    QCOMPARE(config->digital[0].poly, std::string("P1"));
  }

  void rowsAndGridAreStoredWhenThePageIsLeft() {
    FrameFixture f;
    COutputView* page = ShowOutputPage(f, [](LoggerConfiguration&) {});
    page->row(4).min->setChecked(true);
    page->row(4).alias->setText("RAIN");
    page->coefficient(3, 1)->setText("0.25");
    page->coefficient(3, 2)->setText("abc");
    page->coefficient(3, 3)->setText("7");
    f.frame->SwitchPage(6);
    QCOMPARE(f.modals.Texts(), QStringList{"Enter a number."});
    auto config = f.document.Configuration().Lock();
    QCOMPARE(config->outputs[4].min, 1);
    QCOMPARE(config->outputs[4].alias, std::string("RAIN"));
    QCOMPARE(config->polynomials[3].a1, 0.25f);
    QCOMPARE(config->polynomials[3].a2, 0.0f);  // the failing cell keeps its value
    QCOMPARE(config->polynomials[3].a3, 7.0f);  // the cells after it are stored
  }

  void allVectBoxesAreShownAndEnabled() {
    FrameFixture f;
    COutputView* page = ShowOutputPage(f, [](LoggerConfiguration&) {});
    for (int i = 0; i < kOutputRows; ++i) {
      QVERIFY(page->row(i).vect->isVisible());
      QVERIFY(page->row(i).vect->isEnabled());
    }
  }

  void aliasIsCheckedWhenItLosesTheFocusAfterAChange() {
    FrameFixture f;
    COutputView* page = ShowOutputPage(f, [](LoggerConfiguration&) {});
    QLineEdit* alias = page->row(0).alias;
    alias->setFocus();
    QTest::keyClicks(alias, "ABCDEFGHIJKLMNOP");  // 16 characters
    QVERIFY(f.modals.seen.isEmpty());             // nothing while typing
    page->row(1).alias->setFocus();
    QTRY_COMPARE(f.modals.Texts(), QStringList{"Input too long.\r\nMaximum 15 characters allowed."});
    QCOMPARE(f.modals.seen[0].title, QString("Error Message"));
    QCOMPARE(f.modals.seen[0].icon, int(QMessageBox::Critical));
    QVERIFY(alias->property(kFieldInvalidProperty).toBool());
    QCOMPARE(alias->text(), QString("ABCDEFGHIJKLMNOP"));  // the text stays as typed

    // Correcting the text clears the mark; leaving an unchanged field shows nothing.
    alias->setFocus();
    QTest::keyClick(alias, Qt::Key_Backspace);
    QVERIFY(!alias->property(kFieldInvalidProperty).toBool());
    page->row(1).alias->setFocus();
    alias->setFocus();
    page->row(1).alias->setFocus();
    QVERIFY(RunPostedEvents());
    QCOMPARE(f.modals.seen.size(), 1);

    // An invalid alias is stored all the same.
    f.frame->SwitchPage(6);
    QCOMPARE(f.document.Configuration().Lock()->outputs[0].alias, std::string("ABCDEFGHIJKLMNO"));
  }

  void aNonBlockingMessageLeavesTheWindowUsable() {
    FrameFixture f;
    COutputView* page = ShowOutputPage(f, [](LoggerConfiguration&) {});
    QLineEdit* alias = page->row(0).alias;
    alias->setFocus();
    QTest::keyClicks(alias, "a$");
    page->row(1).alias->setFocus();
    QTRY_COMPARE(f.modals.seen.size(), 1);
    QCOMPARE(f.modals.seen[0].text,
             QString("Not allowed character.\r\nUse only letters a..z, A..Z, numbers 0..9 or \"_\"."));
    QCOMPARE(f.modals.seen[0].modality, Qt::NonModal);
  }
};

QTEST_MAIN(OutputViewTest)
#include "test_output_view.moc"
