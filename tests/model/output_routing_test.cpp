// The output page's rules without widgets: the INPUT items, the selection of a stored input,
// tying inputs to outputs by kind, the POLY choice and the free polynomial row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/OutputRouting.h"

namespace strandix {
namespace {

// Gives the tests a neutral start: analog, digital and internal inputs sit on output O0 with
// polynomial P1, and no serial port has a driver. A test then sets just the fields it is about, so
// an O2 or P6 found later comes either from its own setup or from the call it checks.
LoggerConfiguration Blank() {
  LoggerConfiguration config{};
  for (auto& r : config.analog) r = {0, 0, 0, "", "", "", "P1", "O0"};
  for (auto& r : config.digital) r = {0, "", "", "P1", "O0"};
  for (auto& r : config.internal) r = {"", "P1", "O0", "0", "0"};
  for (auto& r : config.serial) r.driver = "NONE";
  return config;
}

// One stored text and the zero-based position it must select in the test's item list; the name is
// printed when the check fails.
struct StoredInputCase {
  const char* name;
  const char* stored;
  int index;
};

// An item is a letter, the one-based number and, if a sensor is named, an underscore with that
// name: analog[0] with PT100 gives A1_PT100, analog[10] without one gives A11. The leading 0 and
// the seven internal inputs are offered without being switched on, while analog and digital inputs
// need their measure flag.
TEST(OutputRoutingTest, InputItemsOfferMeasuredInputsInternalsAndSerialValues) {
  LoggerConfiguration config = Blank();
  config.analog[0] = {1, 0, 0, "", "", "PT100", "P1", "O0"};
  config.analog[4].measure = 1;   // AIN5 is never offered
  config.analog[10].measure = 1;  // AIN11 without a sensor
  config.digital[1] = {1, "COUNT", "RAIN", "P1", "O0"};
  config.digital[5].measure = 1;  // DIN6 is never offered
  config.internal[2].source = "VBAT";
  config.serial[1].driver = "WXT";
  config.serial[3].driver = "UNKNOWN";
  // A 1 in the second field starts a driver, and the entries after it up to the next 1 are its
  // values. Port 2 uses WXT, so TEMP and HUM become S2 items; WIND belongs to GMX and X to OTHER,
  // which no port uses. Port 4 names a driver that is not in the list and adds nothing.
  config.serialDrivers[0] = {1, 1, "GMX"};
  config.serialDrivers[1] = {2, 0, "WIND"};
  config.serialDrivers[2] = {3, 1, "WXT"};
  config.serialDrivers[3] = {4, 0, "TEMP"};
  config.serialDrivers[4] = {5, 0, "HUM"};
  config.serialDrivers[5] = {6, 1, "OTHER"};
  config.serialDrivers[6] = {7, 0, "X"};
  EXPECT_EQ(BuildOutputInputItems(config),
            (std::vector<std::string>{"0", "A1_PT100", "A11", "D2_RAIN", "I1", "I2", "I3_VBAT", "I4", "I5",
                                      "I6", "I7", "S2_TEMP", "S2_HUM"}));
}

// The stored text has to be a prefix of the item, compared without regard to case, and the first
// hit wins: A1 stops at A11_X, position 1. Position 0 is both the item 0 and the answer for an
// empty or unmatched text, so a caller can't tell these apart by the result.
TEST(OutputRoutingTest, StoredInputSelectsFirstItemBeginningWithIt) {
  // items: 0, A11_X, A12, D1_RAIN, I1
  const StoredInputCase cases[] = {
      {"prefix A1 finds A11_X", "A1", 1}, {"case ignored", "d1", 3},
      {"full text", "A12", 2},            {"no match gives 0", "S3_TEMP", 0},
      {"0 itself", "0", 0},               {"empty gives 0", "", 0},
  };
  const std::vector<std::string> items{"0", "A11_X", "A12", "D1_RAIN", "I1"};
  for (const StoredInputCase& c : cases) {
    EXPECT_EQ(static_cast<int>(SelectStoredInputItem(items, c.stored)), c.index) << c.name;
  }
}

// An output has one source at a time. Output 2 starts on A7; choosing A3 first puts A7 back to O0
// and P1, then gives A3 the output and the passed P6. Choosing the item 0 does the detaching
// alone, and the passed P6 is dropped in favour of P1.
TEST(OutputRoutingTest, ChoosingAnAnalogInputMovesTheOutput) {
  LoggerConfiguration config = Blank();
  config.analog[6].output = "O2";
  config.analog[6].poly = "P4";
  TieInputToOutput(config, 2, "A3", "P6");
  EXPECT_EQ(config.analog[6].output, std::string("O0"));
  EXPECT_EQ(config.analog[6].poly, std::string("P1"));
  EXPECT_EQ(config.analog[2].output, std::string("O2"));
  EXPECT_EQ(config.analog[2].poly, std::string("P6"));
  TieInputToOutput(config, 2, "0", "P6");
  EXPECT_EQ(config.analog[2].output, std::string("O0"));
  EXPECT_EQ(config.analog[2].poly, std::string("P1"));
}

// Here the detached analog input ends with the passed P5, not with P1 as it does when an analog
// item is chosen. The two cases have to stay distinct.
TEST(OutputRoutingTest, ChoosingADigitalInputCarriesThePolyToTheDetachedInput) {
  LoggerConfiguration config = Blank();
  config.analog[0].output = "O4";
  TieInputToOutput(config, 4, "D2_RAIN", "P5");
  EXPECT_EQ(config.analog[0].output, std::string("O0"));
  EXPECT_EQ(config.analog[0].poly, std::string("P5"));
  EXPECT_EQ(config.digital[1].output, std::string("O4"));
  EXPECT_EQ(config.digital[1].poly, std::string("P5"));
}

// With an internal item chosen, the kind of the detached input decides: I6 loses O1 but keeps its
// own P9, while D1 loses O1 and takes the passed P2. Both were tied to output 1, so one call has
// to release inputs of several kinds.
TEST(OutputRoutingTest, ChoosingAnInternalInputKeepsDetachedInternalPolys) {
  LoggerConfiguration config = Blank();
  config.internal[5] = {"", "P9", "O1", "0", "0"};
  config.digital[0].output = "O1";
  TieInputToOutput(config, 1, "I3", "P2");
  EXPECT_EQ(config.internal[5].output, std::string("O0"));
  EXPECT_EQ(config.internal[5].poly, std::string("P9"));
  EXPECT_EQ(config.digital[0].output, std::string("O0"));
  EXPECT_EQ(config.digital[0].poly, std::string("P2"));
  EXPECT_EQ(config.internal[2].output, std::string("O1"));
  EXPECT_EQ(config.internal[2].poly, std::string("P2"));
}

// A serial item is no analog, digital or internal input, so the call returns without detaching A4,
// which keeps O6 and P3.
TEST(OutputRoutingTest, ASerialItemChangesNoInput) {
  LoggerConfiguration config = Blank();
  config.analog[3].output = "O6";
  config.analog[3].poly = "P3";
  TieInputToOutput(config, 6, "S2_TEMP", "P7");
  EXPECT_EQ(config.analog[3].output, std::string("O6"));
  EXPECT_EQ(config.analog[3].poly, std::string("P3"));
}

// Output names compare exactly: O1 must not catch O10..O19.
TEST(OutputRoutingTest, OutputNamesCompareExactly) {
  LoggerConfiguration config = Blank();
  config.analog[0].output = "O10";
  TieInputToOutput(config, 1, "A2", "P1");
  EXPECT_EQ(config.analog[0].output, std::string("O10"));
}

// The choice is written to inputs of different kinds that share the output, here A1 and I5 on O3.
// D1 on O13 and the untied A2 keep P1.
TEST(OutputRoutingTest, PolyChoiceFollowsOnlyInputsOfThatOutput) {
  LoggerConfiguration config = Blank();
  config.analog[0].output = "O3";
  config.internal[4].output = "O3";
  config.digital[0].output = "O13";
  SetPolynomialOfOutput(config, 3, "P7");
  EXPECT_EQ(config.analog[0].poly, std::string("P7"));
  EXPECT_EQ(config.internal[4].poly, std::string("P7"));
  EXPECT_EQ(config.digital[0].poly, std::string("P1"));
  EXPECT_EQ(config.analog[1].poly, std::string("P1"));
}

// The test is on the text, not on the number: 0.0 has the value zero, yet it keeps row 2 occupied.
// Of the two free rows 5 and 9 the lower one is returned, as a zero-based index.
TEST(OutputRoutingTest, OnlyExactZeroTextsMakeAFreeRow) {
  PolynomialGridTexts grid;
  for (auto& row : grid) row = {"1", "0", "0", "0"};
  EXPECT_FALSE(FindFreePolynomialRow(grid).has_value());
  grid[2] = {"0", "0", "0", "0.0"};
  EXPECT_FALSE(FindFreePolynomialRow(grid).has_value());
  grid[5] = {"0", "0", "0", "0"};
  grid[9] = {"0", "0", "0", "0"};
  EXPECT_EQ(FindFreePolynomialRow(grid).value(), 5);
}

// The part after the underscore is the catalogue name, and the leading letter must be A or D. An
// internal item finds nothing even when its suffix is a known sensor.
TEST(OutputRoutingTest, CatalogueSensorOfAnalogAndDigitalItems) {
  LoggerConfiguration config = Blank();
  config.sensors[0].name = "PT100";
  config.sensors[0].a1 = 0.5f;
  config.sensors[1].name = "RAIN";
  EXPECT_EQ(CatalogueSensorOfItem(config, "A3_PT100")->a1, 0.5f);
  EXPECT_EQ(CatalogueSensorOfItem(config, "D2_RAIN")->name, std::string("RAIN"));
  EXPECT_FALSE(CatalogueSensorOfItem(config, "A3_pt100").has_value());  // case-sensitive
  EXPECT_FALSE(CatalogueSensorOfItem(config, "A3").has_value());
  EXPECT_FALSE(CatalogueSensorOfItem(config, "I3_PT100").has_value());
}

// The search may not stop at the first nameless entry, and it has to reach the very last one. An
// item with nothing after its underscore must give no result, although its empty name would equal
// that of the unused entries.
TEST(OutputRoutingTest, CatalogueLookupSearchesAllEntriesPastEmptyOnes) {
  LoggerConfiguration config = Blank();
  config.sensors[0].name = "PT100";
  config.sensors[7].name = "RAIN";  // entries 2..7 have no name
  config.sensors[7].a0 = 0.2f;
  config.sensors[kSensorEntries - 1].name = "WIND";
  config.sensors[kSensorEntries - 1].a1 = 0.1f;
  EXPECT_EQ(CatalogueSensorOfItem(config, "D2_RAIN")->a0, 0.2f);
  EXPECT_EQ(CatalogueSensorOfItem(config, "A1_WIND")->a1, 0.1f);
  EXPECT_FALSE(CatalogueSensorOfItem(config, "A1_").has_value());
}

TEST(OutputRoutingTest, CoefficientsWrittenAsPercentG) {
  EXPECT_EQ(FormatCoefficient(1.0f), std::string("1"));
  EXPECT_EQ(FormatCoefficient(0.5f), std::string("0.5"));
  EXPECT_EQ(FormatCoefficient(1e-7f), std::string("1e-07"));
  EXPECT_EQ(FormatCoefficient(-245.5f), std::string("-245.5"));
  // Six digits would change these: the grid would store back another coefficient.
  EXPECT_EQ(FormatCoefficient(123456.8f), std::string("123456.8"));
  // Six digits would turn 0.1234567 into 0.123457 and 123456.8 into 123457, so a seventh is needed
  // for both.
  EXPECT_EQ(FormatCoefficient(0.1234567f), std::string("0.1234567"));
}

}  // namespace
}  // namespace strandix
