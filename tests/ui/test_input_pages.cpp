// The analog, digital, serial and internal pages through their real widgets: visibility, sensor
// lists and presets, the driver lists and the bound INPUT boxes.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "model/SharedConfiguration.h"
#include "ui/AnalogView.h"
#include "ui/DigitalView.h"
#include "ui/InternalView.h"
#include "ui/SerialView.h"
#include "ui/support/FrameFixture.h"

using namespace strandix;
using namespace strandix::test;

namespace {

// A control that a row was built without is null and counts as hidden. isVisible() is also false
// while a parent widget is hidden, so a page has to be in front before its rows can be checked.
bool Shown(QWidget* widget) { return widget && widget->isVisible(); }

// Rows in a catalogue entry count from 1 while the page's row() counts from 0: a sensor made with
// {10} turns up in row(9).
SensorEntry AnalogSensor(const std::string& name, std::vector<int> rows, std::string polarity,
                         std::string range, int ratio, int vect) {
  SensorEntry entry = Sensor("analog", name, rows);
  entry.polarity = std::move(polarity);
  entry.range = std::move(range);
  entry.ratio = ratio;
  entry.vect = vect;
  return entry;
}

// The type goes in unchecked, which lets a test offer a counting type the page does not know, such
// as "PULSE".
SensorEntry DigitalSensor(const std::string& name, std::vector<int> rows, std::string type) {
  SensorEntry entry = Sensor("digital", name, rows);
  entry.digitalType = std::move(type);
  return entry;
}

}  // namespace

// Each slot builds its own FrameFixture, so no window or document carries over from one test to
// the next. A slot ending in _data feeds the slot of the same name, which then runs once for each
// row.
class InputPagesTest : public QObject {
  Q_OBJECT

 private slots:
  void analogPageShowsRowsOneToFourAndNineToTwelve() {
    FrameFixture f;
    auto* analog = f.page<CAnalogView>(1);
    for (int n = 1; n <= kAnalogRows; ++n) {
      const CAnalogView::Row& r = analog->row(n - 1);
      const bool shown = (n <= 4) || (n >= 9 && n <= 12);
      QCOMPARE(Shown(r.label), shown);
      QCOMPARE(Shown(r.measure), shown);
      QCOMPARE(Shown(r.sensor), shown);
      QCOMPARE(Shown(r.output), shown);
      QCOMPARE(Shown(r.poly), shown);
      // The VECT box stays hidden even on a row that is shown. The row still needs it, because
      // picking a sensor sets it and the next store reads it. A row may lack any of these three
      // controls, hence the null checks.
      if (r.vect) QVERIFY(!Shown(r.vect));
      if (r.range) QCOMPARE(Shown(r.range), shown);
      if (r.rangeCaption) QCOMPARE(Shown(r.rangeCaption), shown);
    }
    QCOMPARE(analog->row(0).rangeCaption->text(), QString("2500mV"));
    QCOMPARE(analog->row(2).rangeCaption->text(), QString("3000mV"));
    QCOMPARE(analog->row(3).rangeCaption->text(), QString("3000mV"));
    QVERIFY(!analog->row(0).output->isEnabled());
    QVERIFY(!analog->row(0).poly->isEnabled());
  }

  void digitalPageShowsRowsOneToFour() {
    FrameFixture f;
    // The digital page starts behind the analog one, and without this switch every control on it
    // would count as hidden.
    f.frame->SwitchPage(2);
    auto* digital = f.page<CDigitalView>(2);
    for (int n = 1; n <= kDigitalRows; ++n) {
      const CDigitalView::Row& r = digital->row(n - 1);
      const bool shown = n <= 4;
      for (QWidget* w : std::initializer_list<QWidget*>{r.label, r.measure, r.type, r.output,
                                                        r.sensor, r.poly}) {
        QCOMPARE(Shown(w), shown);
      }
      // Read through the pointer for all rows, hidden ones included: digital rows beyond the
      // fourth are built and merely not shown, unlike analog rows 7 and 16.
      QVERIFY(r.output->isReadOnly());
      QVERIFY(r.poly->isReadOnly());
    }
    QCOMPARE(digital->row(0).output->text(), QString("O0"));
    QCOMPARE(digital->row(0).poly->text(), QString("P1"));
  }

  // GCC 12 at -O3 believes the copy of a short string in `selectable = fixedRange` may read
  // uninitialised bytes; every member is initialised, so the warning is silenced here alone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
  // Index 6 is row 7 and index 15 is row 16, and neither has controls. A store that wrote defaults
  // for such rows would wipe what a setup file held for them, so both channels must come back
  // member for member.
  void analogRowsOfOtherVariantsAreNotBuiltAndKeepTheirValues() {
    FrameFixture f;
    AnalogChannel fixedRange;
    fixedRange.measure = 1;
    fixedRange.vect = 1;
    fixedRange.sensor = "Hidden";
    fixedRange.poly = "P3";
    fixedRange.output = "O7";
    AnalogChannel selectable = fixedRange;
    selectable.vect = 0;
    selectable.ratio = 1;
    selectable.polarity = "XYZ";  // values the drop-downs do not offer
    selectable.range = "1234";
    selectable.output = "O16";
    {
      // The inner block ends the lock before the frame goes back to the configuration.
      auto config = f.document.Configuration().Lock();
      config->analog[6] = fixedRange;
      config->analog[15] = selectable;
    }
    // The pages copy the configuration into their controls here. StorePage() below copies the
    // controls back, so the two calls make the full round trip that could damage a row without
    // controls.
    f.frame->InitialiseAllPages();
    auto* analog = f.page<CAnalogView>(1);
    QCOMPARE(analog->row(6).measure, nullptr);
    QCOMPARE(analog->row(15).sensor, nullptr);
    QVERIFY(analog->StorePage());
    auto config = f.document.Configuration().Lock();
    QVERIFY(config->analog[6] == fixedRange);
    QVERIFY(config->analog[15] == selectable);
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

  void hiddenDigitalRowsKeepTheirValues() {
    FrameFixture f;
    {
      auto config = f.document.Configuration().Lock();
      // Index 5 is row 6, outside the four shown rows. The members are given in the order measure,
      // type, sensor, poly and output.
      config->digital[5] = {1, "TIME", "Hidden", "P3", "O6"};
    }
    f.frame->InitialiseAllPages();
    f.frame->SwitchPage(2);
    // Leaving the digital page stores it. That store is what could overwrite the hidden row, so
    // going there and back is the actual test.
    f.frame->SwitchPage(1);
    auto config = f.document.Configuration().Lock();
    QCOMPARE(config->digital[5].measure, 1);
    QCOMPARE(config->digital[5].type, std::string("TIME"));
    QCOMPARE(config->digital[5].sensor, std::string("Hidden"));
    QCOMPARE(config->digital[5].output, std::string("O6"));
  }

  void internalPageOffersTheInputsOfTheRules() {
    FrameFixture f;
    f.frame->SwitchPage(4);
    auto* internal = f.page<CInternalView>(4);
    // Both sets hold row numbers counted from 1. Rows in the first set use two inputs, rows in the
    // second only INPUT1, and the remaining rows none: row 12 shows both boxes, row 13 one and row
    // 1 neither.
    const QSet<int> both = {12, 15, 16};
    const QSet<int> firstOnly = {13, 14, 17, 18, 19, 20, 23};
    for (int n = 1; n <= kInternalRows; ++n) {
      const CInternalView::Row& r = internal->row(n - 1);
      const bool first = both.contains(n) || firstOnly.contains(n);
      QCOMPARE(Shown(r.input1), first);
      QCOMPARE(r.input1->isEnabled(), first);
      QCOMPARE(Shown(r.input2), both.contains(n));
      if (first) QCOMPARE(r.input1->currentText(), QString("0"));
      QCOMPARE(r.output->text(), QString("O0"));
      QCOMPARE(r.poly->text(), QString("P1"));
      QVERIFY(r.output->isReadOnly());
    }
    // row(21) is row 22, and row(11) is row 12, one of the three rows with two inputs, so its hint
    // explains both.
    QCOMPARE(internal->row(21).sensor->text(), QString("ETO_PENMANN"));
    QCOMPARE(internal->row(11).hint->text(), QString("INPUT1 - A, INPUT2 - B"));
    // An unused box exists but is left empty, while the box of row 12 offers 33 entries.
    QCOMPARE(internal->row(0).input1->count(), 0);
    QCOMPARE(Items(internal->row(11).input1).size(), 33);
  }

  void internalInputsAreStoredAndHiddenOnesPassThrough() {
    FrameFixture f;
    {
      auto config = f.document.Configuration().Lock();
      // Row 21 is in neither set of rows that show an input, so the user cannot see or change this
      // value. The store on leaving the page must write it back as it was.
      config->internal[20].input1 = "O9";  // IIN21: bound but hidden
    }
    f.frame->SwitchPage(4);
    auto* internal = f.page<CInternalView>(4);
    FrameFixture::Pick(internal->row(11).input1, "O5");
    FrameFixture::Pick(internal->row(11).input2, "O7");
    f.frame->SwitchPage(1);
    auto config = f.document.Configuration().Lock();
    QCOMPARE(config->internal[11].input1, std::string("O5"));
    QCOMPARE(config->internal[11].input2, std::string("O7"));
    QCOMPARE(config->internal[20].input1, std::string("O9"));
  }

  void analogSensorListsFollowTheCatalogue() {
    // RAIN is left out because it is digital. The entry with an empty type ends the catalogue, so
    // LATE is not offered although it names row 1. The remaining names keep the catalogue's order.
    FrameFixture f({AnalogSensor("PT100", {1, 9}, "bipolar", "2500mV", 0, 0),
                    Sensor("digital", "RAIN", {1}), AnalogSensor("WIND", {1}, "", "", 0, 0),
                    Sensor("", "", {}), AnalogSensor("LATE", {1}, "", "", 0, 0)});
    auto* analog = f.page<CAnalogView>(1);
    QCOMPARE(Items(analog->row(0).sensor), (QStringList{"PT100", "WIND"}));
    QCOMPARE(Items(analog->row(8).sensor), QStringList{"PT100"});
    QCOMPARE(Items(analog->row(1).sensor), QStringList{});
    // New rebuilds the lists instead of adding to them.
    f.frame->NewDocument();
    f.frame->NewDocument();
    QCOMPARE(Items(analog->row(0).sensor), (QStringList{"PT100", "WIND"}));
  }

  void storedSensorOutsideTheListStaysShown() {
    FrameFixture f({AnalogSensor("PT100", {1}, "bipolar", "2500mV", 0, 0)});
    {
      auto config = f.document.Configuration().Lock();
      // The catalogue knows only PT100 for this row. The box has to show the stored name all the
      // same, or the user would see a different sensor from the one in the configuration.
      config->analog[0].sensor = "Custom";
    }
    f.frame->InitialiseAllPages();
    QCOMPARE(f.page<CAnalogView>(1)->row(0).sensor->currentText(), QString("Custom"));
  }

  // The first three columns describe the catalogue entry, the last two what the row shows after
  // the pick. The test puts 156 in the range box beforehand, so an expected 156 means that the
  // catalogue's text was not recognised and the range was left alone.
  void pickingAnAnalogSensorPresetsTheRow_data() {
    QTest::addColumn<QString>("polarity");
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("ratio");
    QTest::addColumn<QString>("shownPolarity");
    QTest::addColumn<QString>("shownRange");
    // The catalogue's text and the drop-down's differ here: 635mV selects 625, while 625mV in a
    // later row selects nothing.
    QTest::newRow("unipolar 635mV") << "unipolar" << "635mV" << 1 << "UNIP" << "625";
    QTest::newRow("bipolar 39mV") << "bipolar" << "39mV" << 0 << "BIP" << "39";
    QTest::newRow("625mV is no catalogue text") << "unipolar" << "625mV" << 0 << "UNIP" << "156";
    QTest::newRow("blank in the range") << "bipolar" << "2500 mV" << 0 << "BIP" << "156";
    // The polarity is compared with its case: "Unipolar" does not count as unipolar and the row
    // shows BIP. The range is matched on its own and still becomes 1250.
    QTest::newRow("capital Unipolar") << "Unipolar" << "1250mV" << 0 << "BIP" << "1250";
  }

  void pickingAnAnalogSensorPresetsTheRow() {
    QFETCH(QString, polarity);
    QFETCH(QString, range);
    QFETCH(int, ratio);
    QFETCH(QString, shownPolarity);
    QFETCH(QString, shownRange);
    FrameFixture f({AnalogSensor("S", {10}, polarity.toStdString(), range.toStdString(), ratio, 0)});
    const CAnalogView::Row& r = f.page<CAnalogView>(1)->row(9);
    r.range->setEditText("156");
    // The box starts opposite to the expected state, so a pick that failed to touch it would be
    // noticed: for ratio 1 it starts clear and must end up ticked.
    r.ratio->setChecked(!ratio);
    FrameFixture::Pick(r.sensor, "S");
    QVERIFY(r.measure->isChecked());
    QCOMPARE(r.ratio->isChecked(), ratio == 1);
    QCOMPARE(r.polarity->currentText(), shownPolarity);
    QCOMPARE(r.range->currentText(), shownRange);
    QCOMPARE(r.output->text(), QString("O0"));
    QCOMPARE(r.poly->text(), QString("P1"));
  }

  // Row 2 has a fixed range and a VECT box nobody sees. Picking V1 ticks it and picking V0 has to
  // clear it again, otherwise the value of the earlier sensor would be stored with the later one.
  void pickingOnAFixedRangeRowSetsTheHiddenVectBox() {
    FrameFixture f({AnalogSensor("V1", {2}, "bipolar", "2500mV", 0, 1),
                    AnalogSensor("V0", {2}, "bipolar", "2500mV", 0, 0)});
    const CAnalogView::Row& r = f.page<CAnalogView>(1)->row(1);
    FrameFixture::Pick(r.sensor, "V1");
    QVERIFY(r.vect->isChecked());
    FrameFixture::Pick(r.sensor, "V0");
    QVERIFY(!r.vect->isChecked());
    // Typing over the field stores the typed text; the presets stay.
    r.sensor->setEditText("Typed");
    // The analog page is already in front, and switching to it again still stores it, as the
    // checks below rely on.
    f.frame->SwitchPage(1);
    auto config = f.document.Configuration().Lock();
    QCOMPARE(config->analog[1].measure, 1);
    QCOMPARE(config->analog[1].vect, 0);
    QCOMPARE(config->analog[1].sensor, std::string("Typed"));
  }

  void digitalSensorListsAndPresets() {
    // Sensor A names rows 1 and 2 and is listed in both. Row 3 leaves out An because it is analog,
    // and Late comes after the empty entry that ends the catalogue, so row 1 offers only A.
    FrameFixture f({DigitalSensor("A", {1, 2}, "FREQ"), DigitalSensor("B", {2}, "COUNT"),
                    DigitalSensor("C", {3}, "COUNT"), DigitalSensor("D", {3}, "PULSE"),
                    AnalogSensor("An", {3}, "", "", 0, 0), Sensor("", "", {}),
                    DigitalSensor("Late", {1}, "TIME")});
    f.frame->SwitchPage(2);
    auto* digital = f.page<CDigitalView>(2);
    QCOMPARE(Items(digital->row(0).sensor), QStringList{"A"});
    QCOMPARE(Items(digital->row(1).sensor), (QStringList{"A", "B"}));
    QCOMPARE(Items(digital->row(2).sensor), (QStringList{"C", "D"}));
    const CDigitalView::Row& r = digital->row(2);
    FrameFixture::Pick(r.sensor, "C");
    QVERIFY(r.measure->isChecked());
    QCOMPARE(r.type->currentText(), QString("COUNT"));
    {
      auto config = f.document.Configuration().Lock();
      // A pick changes the controls alone. The configuration follows when the page is stored, here
      // by switching to page 1 further down.
      QCOMPARE(config->digital[2].measure, 0);  // only the next store writes it
    }
    r.type->setEditText("TIME");
    FrameFixture::Pick(r.sensor, "D");  // an unknown counting type leaves TYPE
    QCOMPARE(r.type->currentText(), QString("TIME"));
    f.frame->SwitchPage(1);
    auto config = f.document.Configuration().Lock();
    QCOMPARE(config->digital[2].measure, 1);
    QCOMPARE(config->digital[2].type, std::string("TIME"));
  }

  void driverListsTakeEachDriverOnceAndNone() {
    FrameFixture f;
    {
      auto config = f.document.Configuration().Lock();
      // A zero in the first place ends the table, so neither END nor AFTER is offered. A zero in
      // the second place leaves out just that entry, here x. Names are compared without regard to
      // case: abc repeats ABC and is dropped, abc2 is a new name. NONE comes last.
      config->serialDrivers[0] = {1, 1, "ABC"};
      config->serialDrivers[1] = {2, 0, "x"};
      config->serialDrivers[2] = {3, 1, "abc2"};
      config->serialDrivers[3] = {4, 1, "abc"};
      config->serialDrivers[4] = {0, 1, "END"};
      config->serialDrivers[5] = {6, 1, "AFTER"};
      config->serial[1].driver = "Manual";
    }
    f.frame->SwitchPage(3);
    auto* serial = f.page<CSerialView>(3);
    for (int i = 0; i < kSerialRows; ++i) {
      QCOMPARE(Items(serial->row(i).driver), (QStringList{"ABC", "abc2", "NONE"}));
    }
    // A stored driver that is not in the list stays visible in its row without being added to the
    // choices.
    QCOMPARE(serial->row(1).driver->currentText(), QString("Manual"));
  }

  void newSerialPageAndItsStores() {
    FrameFixture f;
    f.frame->SwitchPage(3);
    auto* serial = f.page<CSerialView>(3);
    const CSerialView::Row& r = serial->row(0);
    QVERIFY(!r.measure->isChecked());
    QCOMPARE(r.comPort->currentText(), QString("COM1"));
    QCOMPARE(r.baud->currentText(), QString("115200"));
    QCOMPARE(r.dataBits->currentText(), QString("8"));
    QCOMPARE(r.parity->currentText(), QString("None"));
    QCOMPARE(r.stopBits->currentText(), QString("1"));
    // With no drivers in the configuration, NONE is the only choice.
    QCOMPARE(Items(r.driver), QStringList{"NONE"});
    QCOMPARE(r.address->text(), QString());
    FrameFixture::Pick(serial->row(1).baud, "4800");
    f.frame->SwitchPage(1);
    {
      auto config = f.document.Configuration().Lock();
      QCOMPARE(config->serial[1].baud, std::string("4800"));
    }
    // Coming back loads the page from the configuration again, so 4800 has made the trip out of
    // the box and back into it.
    f.frame->SwitchPage(3);
    QCOMPARE(serial->row(1).baud->currentText(), QString("4800"));
  }
};

// The test class is declared in this source file, so its moc output has to be included after it
// for the slots to link.
QTEST_MAIN(InputPagesTest)
#include "test_input_pages.moc"
