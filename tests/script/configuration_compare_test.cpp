// The comparison of two configurations: one field of each kind and of each table, floats by
// their written form, and the fields that never count.

#include <gtest/gtest.h>

#include <functional>

#include "script/ConfigurationCompare.h"
#include "script_test_support.h"

namespace strandix {
namespace {

struct CompareCase {
  const char* name;
  std::function<void(LoggerConfiguration&)> edit;
  std::vector<Difference> expected;  // from the defaults to the edited configuration
};

void PrintTo(const CompareCase& c, std::ostream* out) { *out << c.name; }

class CompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTest, FindsExactlyTheEditedFields) {
  const auto a = testing_support::NewConfiguration();
  auto b = std::make_unique<LoggerConfiguration>(*a);
  GetParam().edit(*b);
  EXPECT_EQ(CompareConfigurations(*a, *b), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CompareTest,
    ::testing::Values(
        CompareCase{"Text", [](LoggerConfiguration& c) { c.settings.name = "Summit"; },
                    {{"System", "", "Name", "Name", "", "Summit"}}},
        CompareCase{"Integer", [](LoggerConfiguration& c) { c.settings.timeZone = -3; },
                    {{"Modem", "", "TimeZone", "TimeZone", "0", "-3"}}},
        CompareCase{"Float", [](LoggerConfiguration& c) { c.settings.modemInterval = 1.5f; },
                    {{"Modem", "", "ModemInterval", "ModemInterval", "0.000", "1.500"}}},
        CompareCase{"CodedList", [](LoggerConfiguration& c) { c.settings.dataFormat2 = "JSON"; },
                    {{"Extra", "", "DataFormat2", "DataFormat2", "0", "3"}}},
        CompareCase{"Flag", [](LoggerConfiguration& c) { c.settings.ewsEnabled = 1; },
                    {{"System", "", "EWS", "EWS", "0", "1"}}},
        CompareCase{"SentButNotInTheFile", [](LoggerConfiguration& c) { c.settings.reportFile = "1"; },
                    {{"Extra", "", "ReportFile", "ReportFile", "0", "1"}}},
        CompareCase{"PasswordIsMasked", [](LoggerConfiguration& c) { c.settings.password = "mail-secret"; },
                    {{"Modem", "", "Password", "Password", "", "********"}}},
        CompareCase{"AnalogRow",
                    [](LoggerConfiguration& c) {
                      c.analog[2].measure = 1;
                      c.analog[12].range = "78";
                    },
                    {{"Analog", "AIN3", "MEASURE", "a/M", "0", "1"}, {"Analog", "AIN13", "RANGE", "a/G", "1", "6"}}},
        CompareCase{"DigitalType", [](LoggerConfiguration& c) { c.digital[1].type = "COUNT"; },
                    {{"Digital", "DIN2", "TYPE", "d/F", "F=1", "C=1"}}},
        CompareCase{"InternalRow", [](LoggerConfiguration& c) { c.internal[4].input1 = "7"; },
                    {{"Internal", "IIN5", "INPUT1", "i/B", "0", "7"}}},
        CompareCase{"SerialRow", [](LoggerConfiguration& c) { c.serial[7].baud = "9600"; },
                    {{"Serial", "SIN8", "BRATE", "s/S", "115200", "9600"}}},
        CompareCase{"OutputRow", [](LoggerConfiguration& c) { c.outputs[11].alias = "TEMP"; },
                    {{"Output", "O12", "ALIAS", "o/A", "", "TEMP"}}},
        CompareCase{"Polynomial", [](LoggerConfiguration& c) { c.polynomials[2].a1 = 0.25f; },
                    {{"Output", "P3", "A1", "p/1", "0", "0.25"}}},
        CompareCase{"EarlyWarningRule", [](LoggerConfiguration& c) { c.ews[0].type = "MORE"; },
                    {{"EWS", "EWS1", "TYPE", "e/T", "NONE", "MORE"}}},
        CompareCase{"SmsNumber", [](LoggerConfiguration& c) { c.smsNumbers[3] = "+41790000004"; },
                    {{"EWS", "T4", "SMS Phone Number", "SmsNumber", "", "+41790000004"}}},
        // Floats count as the file writes them: a value read back from its written form is equal.
        CompareCase{"FloatsThatRoundTrip",
                    [](LoggerConfiguration& c) {
                      c.settings.modemInterval += 0.0004f;
                      c.polynomials[0].a0 = std::strtof("0.1", nullptr);
                    },
                    {{"Output", "P1", "A0", "p/0", "0", "0.1"}}},
        // Not settings of the logger, or never reported by it.
        CompareCase{"FieldsThatNeverCount",
                    [](LoggerConfiguration& c) {
                      c.pcLink.comPort = "COM9";
                      c.pcLink.pcBaud = "9600";
                      c.pcLink.setSystemTime = 1;
                      c.pcLink.setTime = 1;
                      c.pcLink.deviceName = "other";
                      c.sensors[0].name = "PT1000";
                      c.serialDrivers[0].name = "WXT520";
                      c.settings.dateDay = "3";
                      c.settings.timeHour = "12";
                      c.settings.securePassword = "secret";
                    },
                    {}}),
    [](const ::testing::TestParamInfo<CompareCase>& info) { return std::string(info.param.name); });

TEST(CompareTest, PolynomialReadBackFromItsWrittenFormIsEqual) {
  const auto a = testing_support::NewConfiguration();
  a->polynomials[5] = {0.1f, 1.2345678f, -3.3e-5f, 7.0f};
  auto b = std::make_unique<LoggerConfiguration>(*a);
  // What a retrieve reads back: the written "%1.7g" texts as numbers.
  b->polynomials[5] = {std::strtof("0.1", nullptr), std::strtof("1.234568", nullptr),
                       std::strtof("-3.3e-05", nullptr), std::strtof("7", nullptr)};
  EXPECT_TRUE(CompareConfigurations(*a, *b).empty());
}

TEST(CompareTest, DifferenceLineNamesPageRowAndField) {
  EXPECT_EQ(DifferenceLine({"Analog", "AIN3", "MEASURE", "a/M", "0", "1"}), "Analog / AIN3 / MEASURE: 0 -> 1");
  EXPECT_EQ(DifferenceLine({"System", "", "MeasInterval", "MeasInterval", "60", "30"}),
            "System / MeasInterval: 60 -> 30");
}

}  // namespace
}  // namespace strandix
