// The output page's rules without widgets: the INPUT items, the selection of a stored input,
// tying inputs to outputs by kind, the POLY choice and the free polynomial row.
#include <QtTest>

#include "ui/OutputRouting.h"

using namespace strandix;

namespace {

// Starts from a value-initialised configuration and gives every analog, digital and internal input
// the output "O0" and the polynomial "P1". "O0" is also what a detached input is left with, so no
// input feeds an output until a test sets one, and a "P1" found afterwards means untouched or
// reset.
LoggerConfiguration Blank() {
  LoggerConfiguration config{};
  for (auto& r : config.analog) r = {0, 0, 0, "", "", "", "P1", "O0"};
  for (auto& r : config.digital) r = {0, "", "", "P1", "O0"};
  for (auto& r : config.internal) r = {"", "P1", "O0", "0", "0"};
  for (auto& r : config.serial) r.driver = "NONE";
  return config;
}

// Converts to Qt strings so that QCOMPARE can check the whole list against a QStringList literal,
// order included.
QStringList ToList(const std::vector<std::string>& items) {
  QStringList list;
  for (const auto& item : items) list << QString::fromStdString(item);
  return list;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. Every test builds its own input data, so none depends on the order in which they run.
class OutputRoutingTest : public QObject {
  Q_OBJECT

 private slots:
  // The expected list fixes the order: "0", analog, digital, internal, serial. All seven internal
  // inputs appear, with or without a source, while analog and digital ones need measure set.
  void inputItemsOfferMeasuredInputsInternalsAndSerialValues() {
    LoggerConfiguration config = Blank();
    config.analog[0] = {1, 0, 0, "", "", "PT100", "P1", "O0"};
    config.analog[4].measure = 1;   // AIN5 is never offered
    config.analog[10].measure = 1;  // AIN11 without a sensor
    config.digital[1] = {1, "COUNT", "RAIN", "P1", "O0"};
    config.digital[5].measure = 1;  // DIN6 is never offered
    config.internal[2].source = "VBAT";
    config.serial[1].driver = "WXT";
    config.serial[3].driver = "UNKNOWN";
    // In these entries the second number marks a driver's heading and 0 marks a value below it.
    // serial[1] uses WXT, so the items come from the entries after that heading, TEMP and HUM, and
    // stop at OTHER; X is not offered. The driver of serial[3] has no heading here and adds
    // nothing.
    config.serialDrivers[0] = {1, 1, "GMX"};
    config.serialDrivers[1] = {2, 0, "WIND"};
    config.serialDrivers[2] = {3, 1, "WXT"};
    config.serialDrivers[3] = {4, 0, "TEMP"};
    config.serialDrivers[4] = {5, 0, "HUM"};
    config.serialDrivers[5] = {6, 1, "OTHER"};
    config.serialDrivers[6] = {7, 0, "X"};
    QCOMPARE(ToList(BuildOutputInputItems(config)),
             QStringList({"0", "A1_PT100", "A11", "D2_RAIN", "I1", "I2", "I3_VBAT", "I4", "I5", "I6", "I7",
                          "S2_TEMP", "S2_HUM"}));
  }

  void storedInputSelectsFirstItemBeginningWithIt_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    // items: 0, A11_X, A12, D1_RAIN, I1
    QTest::newRow("prefix A1 finds A11_X") << "A1" << 1;
    QTest::newRow("case ignored") << "d1" << 3;
    QTest::newRow("full text") << "A12" << 2;
    QTest::newRow("no match gives 0") << "S3_TEMP" << 0;
    QTest::newRow("0 itself") << "0" << 0;
    // Any text begins with the empty text, so the first match and the fallback are both index 0.
    QTest::newRow("empty gives 0") << "" << 0;
  }
  void storedInputSelectsFirstItemBeginningWithIt() {
    QFETCH(QString, stored);
    QFETCH(int, index);
    const std::vector<std::string> items{"0", "A11_X", "A12", "D1_RAIN", "I1"};
    QCOMPARE(static_cast<int>(SelectStoredInputItem(items, stored.toStdString())), index);
  }

  // Output and item numbers count from 1 and the arrays from 0: "A3" is analog[2]. An analog
  // choice resets the input that fed O2 to "P1", and choosing "0" detaches the same way without
  // tying another input.
  void choosingAnAnalogInputMovesTheOutput() {
    LoggerConfiguration config = Blank();
    config.analog[6].output = "O2";
    config.analog[6].poly = "P4";
    TieInputToOutput(config, 2, "A3", "P6");
    QCOMPARE(config.analog[6].output, std::string("O0"));
    QCOMPARE(config.analog[6].poly, std::string("P1"));
    QCOMPARE(config.analog[2].output, std::string("O2"));
    QCOMPARE(config.analog[2].poly, std::string("P6"));
    TieInputToOutput(config, 2, "0", "P6");
    QCOMPARE(config.analog[2].output, std::string("O0"));
    QCOMPARE(config.analog[2].poly, std::string("P1"));
  }

  // Unlike an analog choice, a digital one leaves the detached input with the polynomial passed
  // in, here "P5", and not "P1".
  void choosingADigitalInputCarriesThePolyToTheDetachedInput() {
    LoggerConfiguration config = Blank();
    config.analog[0].output = "O4";
    TieInputToOutput(config, 4, "D2_RAIN", "P5");
    QCOMPARE(config.analog[0].output, std::string("O0"));
    QCOMPARE(config.analog[0].poly, std::string("P5"));
    QCOMPARE(config.digital[1].output, std::string("O4"));
    QCOMPARE(config.digital[1].poly, std::string("P5"));
  }

  // Both inputs feeding O1 are detached, but the digital one takes the new "P2" while the internal
  // one keeps its own "P9".
  void choosingAnInternalInputKeepsDetachedInternalPolys() {
    LoggerConfiguration config = Blank();
    config.internal[5] = {"", "P9", "O1", "0", "0"};
    config.digital[0].output = "O1";
    TieInputToOutput(config, 1, "I3", "P2");
    QCOMPARE(config.internal[5].output, std::string("O0"));
    QCOMPARE(config.internal[5].poly, std::string("P9"));
    QCOMPARE(config.digital[0].output, std::string("O0"));
    QCOMPARE(config.digital[0].poly, std::string("P2"));
    QCOMPARE(config.internal[2].output, std::string("O1"));
    QCOMPARE(config.internal[2].poly, std::string("P2"));
  }

  // Output 6 is already fed by analog[3], which shows that a serial choice does not even detach
  // the previous input.
  void aSerialItemChangesNoInput() {
    LoggerConfiguration config = Blank();
    config.analog[3].output = "O6";
    config.analog[3].poly = "P3";
    TieInputToOutput(config, 6, "S2_TEMP", "P7");
    QCOMPARE(config.analog[3].output, std::string("O6"));
    QCOMPARE(config.analog[3].poly, std::string("P3"));
  }

  // Output names compare exactly: O1 must not catch O10..O19.
  void outputNamesCompareExactly() {
    LoggerConfiguration config = Blank();
    config.analog[0].output = "O10";
    TieInputToOutput(config, 1, "A2", "P1");
    QCOMPARE(config.analog[0].output, std::string("O10"));
  }

  // "O13" ends in the same digit as "O3" and must not match, and analog[1], still on "O0", keeps
  // "P1" too.
  void polyChoiceFollowsOnlyInputsOfThatOutput() {
    LoggerConfiguration config = Blank();
    config.analog[0].output = "O3";
    config.internal[4].output = "O3";
    config.digital[0].output = "O13";
    SetPolynomialOfOutput(config, 3, "P7");
    QCOMPARE(config.analog[0].poly, std::string("P7"));
    QCOMPARE(config.internal[4].poly, std::string("P7"));
    QCOMPARE(config.digital[0].poly, std::string("P1"));
    QCOMPARE(config.analog[1].poly, std::string("P1"));
  }

  // Row 2 is zero in value, but its last text "0.0" keeps it from being free. Rows 5 and 9 both
  // qualify and the lower one wins; the result is an index counted from 0.
  void onlyExactZeroTextsMakeAFreeRow() {
    PolynomialGridTexts grid;
    for (auto& row : grid) row = {"1", "0", "0", "0"};
    QVERIFY(!FindFreePolynomialRow(grid).has_value());
    grid[2] = {"0", "0", "0", "0.0"};
    QVERIFY(!FindFreePolynomialRow(grid).has_value());
    grid[5] = {"0", "0", "0", "0"};
    grid[9] = {"0", "0", "0", "0"};
    QCOMPARE(FindFreePolynomialRow(grid).value(), 5);
  }

  // The sensor name is the part after the underscore, so "A3" alone finds nothing. "I3_PT100"
  // finds nothing although PT100 is in the catalogue, because the item is an internal input.
  void catalogueSensorOfAnalogAndDigitalItems() {
    LoggerConfiguration config = Blank();
    config.sensors[0].name = "PT100";
    config.sensors[0].a1 = 0.5f;
    config.sensors[1].name = "RAIN";
    QCOMPARE(CatalogueSensorOfItem(config, "A3_PT100")->a1, 0.5f);
    QCOMPARE(CatalogueSensorOfItem(config, "D2_RAIN")->name, std::string("RAIN"));
    QVERIFY(!CatalogueSensorOfItem(config, "A3_pt100").has_value());  // case-sensitive
    QVERIFY(!CatalogueSensorOfItem(config, "A3").has_value());
    QVERIFY(!CatalogueSensorOfItem(config, "I3_PT100").has_value());
  }

  // Unnamed entries must not end the search: RAIN sits at index 7 behind a gap, and WIND in the
  // very last entry guards the upper bound.
  void catalogueLookupSearchesAllEntriesPastEmptyOnes() {
    LoggerConfiguration config = Blank();
    config.sensors[0].name = "PT100";
    config.sensors[7].name = "RAIN";  // entries 2..7 have no name
    config.sensors[7].a0 = 0.2f;
    config.sensors[kSensorEntries - 1].name = "WIND";
    config.sensors[kSensorEntries - 1].a1 = 0.1f;
    QCOMPARE(CatalogueSensorOfItem(config, "D2_RAIN")->a0, 0.2f);
    QCOMPARE(CatalogueSensorOfItem(config, "A1_WIND")->a1, 0.1f);
    // The name after the underscore is empty here and must not match one of the unnamed entries.
    QVERIFY(!CatalogueSensorOfItem(config, "A1_").has_value());
  }

  // The texts have no trailing zeros, and the exponent has two digits, so 1e-7f becomes "1e-07".
  void coefficientsWrittenAsPercentG() {
    QCOMPARE(FormatCoefficient(1.0f), std::string("1"));
    QCOMPARE(FormatCoefficient(0.5f), std::string("0.5"));
    QCOMPARE(FormatCoefficient(1e-7f), std::string("1e-07"));
    QCOMPARE(FormatCoefficient(-245.5f), std::string("-245.5"));
  }
};

// Runs with a QCoreApplication, so the test needs no display; a test that creates widgets would
// need QTEST_MAIN.
QTEST_GUILESS_MAIN(OutputRoutingTest)
#include "test_output_routing.moc"
