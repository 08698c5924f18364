// The comparison of two configurations, in the form a send writes them: one field of each kind
// and of each table, coded values against their codes, floats by their written form, read-only
// settings, and the fields that never count; the page captions of the differences dialog, the
// lines a send of the changes only carries, and the verification's report.

#include <gtest/gtest.h>

#include <functional>

#include "script/ConfigurationCompare.h"
#include "script_test_support.h"

namespace strandix {
namespace {

// One edit to a default configuration and the complete list of differences it must cause. An empty
// list states that the edit doesn't count.
struct CompareCase {
  const char* name;
  std::function<void(LoggerConfiguration&)> edit;
  // The texts of a difference are, in order, page, row, field, keyword, the value before, the
  // value after and the line that carries the setting. Settings without a table have an empty row,
  // and an empty last text marks a setting that no send carries.
  std::vector<Difference> expected;  // from the defaults to the edited configuration
};

// GoogleTest finds this overload by the argument's type and prints the case name in place of the
// raw bytes of the structure.
void PrintTo(const CompareCase& c, std::ostream* out) { *out << c.name; }

class CompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTest, FindsExactlyTheEditedFields) {
  const auto a = testing_support::NewConfiguration();
  // A full copy, so the edit is the only thing in which the two configurations can differ.
  auto b = std::make_unique<LoggerConfiguration>(*a);
  GetParam().edit(*b);
  // The whole lists are compared, order and length included, so an extra difference fails as much
  // as a missing one. The unedited configuration comes first and supplies the before value.
  EXPECT_EQ(CompareConfigurations(*a, *b), GetParam().expected);
}

// Rows are zero-based in the code and one-based in the results: digital[1] is DIN2 and its line is
// d 2. Values appear as the logger gets them, so JSON shows as 3 and COUNT as C=1, and a password
// shows only as asterisks. The function at the end makes the case name part of the test name, so
// names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Fields, CompareTest,
    ::testing::Values(
        CompareCase{"Text", [](LoggerConfiguration& c) { c.settings.name = "Summit"; },
                    {{"System", "", "Name", "Name", "", "Summit", "Name"}}},
        CompareCase{"Integer", [](LoggerConfiguration& c) { c.settings.timeZone = -3; },
                    {{"Modem", "", "TimeZone", "TimeZone", "0", "-3", "TimeZone"}}},
        CompareCase{"Float", [](LoggerConfiguration& c) { c.settings.modemInterval = 1.5f; },
                    {{"Modem", "", "ModemInterval", "ModemInterval", "0.000", "1.500", "ModemInterval"}}},
        CompareCase{"CodedList", [](LoggerConfiguration& c) { c.settings.dataFormat2 = "JSON"; },
                    {{"Extra", "", "DataFormat2", "DataFormat2", "0", "3", "DataFormat2"}}},
        CompareCase{"Flag", [](LoggerConfiguration& c) { c.settings.ewsEnabled = 1; },
                    {{"System", "", "EWS", "EWS", "0", "1", "EWS"}}},
        CompareCase{"SentButNotInTheFile", [](LoggerConfiguration& c) { c.settings.reportFile = "1"; },
                    {{"Extra", "", "ReportFile", "ReportFile", "0", "1", "ReportFile"}}},
        CompareCase{"PasswordIsMasked", [](LoggerConfiguration& c) { c.settings.password = "mail-secret"; },
                    {{"Modem", "", "Password", "Password", "", "********", "Password"}}},
        CompareCase{"AnalogRow",
                    [](LoggerConfiguration& c) {
                      // Two edits in different rows give two differences, in row order, each with
                      // its own line. The range 78 is sent as code 6, and the default has code 1.
                      c.analog[2].measure = 1;
                      c.analog[12].range = "78";
                    },
                    {{"Analog", "AIN3", "MEASURE", "a/M", "0", "1", "a 3"},
                     {"Analog", "AIN13", "RANGE", "a/G", "1", "6", "a 13"}}},
        CompareCase{"DigitalType", [](LoggerConfiguration& c) { c.digital[1].type = "COUNT"; },
                    {{"Digital", "DIN2", "TYPE", "d/F", "F=1", "C=1", "d 2"}}},
        CompareCase{"InternalRow", [](LoggerConfiguration& c) { c.internal[4].input1 = "7"; },
                    {{"Internal", "IIN5", "INPUT1", "i/B", "0", "7", "i 5"}}},
        CompareCase{"SerialRow", [](LoggerConfiguration& c) { c.serial[7].baud = "9600"; },
                    {{"Serial", "SIN8", "BRATE", "s/S", "115200", "9600", "s 8"}}},
        CompareCase{"OutputRow", [](LoggerConfiguration& c) { c.outputs[11].alias = "TEMP"; },
                    {{"Output", "O12", "ALIAS", "o/A", "", "TEMP", "o 12"}}},
        CompareCase{"Polynomial", [](LoggerConfiguration& c) { c.polynomials[2].a1 = 0.25f; },
                    {{"Output", "P3", "A1", "p/1", "0", "0.25", "p 3"}}},
        CompareCase{"EarlyWarningRule", [](LoggerConfiguration& c) { c.ews[0].type = "MORE"; },
                    {{"EWS", "EWS1", "TYPE", "e/T", "NONE", "MORE", "e 1"}}},
        CompareCase{"SmsNumber", [](LoggerConfiguration& c) { c.smsNumbers[3] = "+41790000004"; },
                    {{"EWS", "T4", "SMS Phone Number", "SmsNumber", "", "+41790000004", "SmsNumber 4"}}},
        // Floats count as the file writes them: a value read back from its written form is equal.
        CompareCase{"FloatsThatRoundTrip",
                    [](LoggerConfiguration& c) {
                      // Intervals are written with three decimals, so adding 0.0004 to 0 still
                      // gives 0.000 and no difference. Coefficients are written with seven
                      // significant digits, so 0.1 does show up in the second edit.
                      c.settings.modemInterval += 0.0004f;
                      c.polynomials[0].a0 = std::strtof("0.1", nullptr);
                    },
                    {{"Output", "P1", "A0", "p/0", "0", "0.1", "p 1"}}},
        CompareCase{"CodedValuesThatDiffer", [](LoggerConfiguration& c) { c.settings.reportServerType = "TCPIP"; },
                    {{"Extra", "", "ReportServerType", "ReportServerType", "", "1", "ReportServerType"}}},
        // Security goes to the logger as "1" or "0".
        CompareCase{"SecurityAsSent", [](LoggerConfiguration& c) { c.settings.security = "yes"; }, {}},
        // No send carries Vref: it differs, read-only.
        CompareCase{"ReadOnlyVref", [](LoggerConfiguration& c) { c.settings.vref = 2400.0f; },
                    {{"System", "", "Vref", "Vref", "2500.000", "2400.000", ""}}},
        // Not settings of the logger, or never reported by it.
        CompareCase{"FieldsThatNeverCount",
                    [](LoggerConfiguration& c) {
                      // These edits touch the computer's side of the link, the catalogues, the
                      // clock fields and the secure password. If one of them began to count, a
                      // configuration would look changed although its logger settings are the
                      // same.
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
  // The second coefficient has more digits than are written: 1.2345678 goes out as 1.234568, which
  // reads back as another float. A comparison of the raw numbers would therefore report a change
  // after each retrieve, while the written texts are equal.
  a->polynomials[5] = {0.1f, 1.2345678f, -3.3e-5f, 7.0f};
  auto b = std::make_unique<LoggerConfiguration>(*a);
  // What a retrieve reads back: the written "%1.7g" texts as numbers.
  b->polynomials[5] = {std::strtof("0.1", nullptr), std::strtof("1.234568", nullptr),
                       std::strtof("-3.3e-05", nullptr), std::strtof("7", nullptr)};
  EXPECT_TRUE(CompareConfigurations(*a, *b).empty());
}

// A file names a coded value, a logger reports its code: one value, as the send writes both.
TEST(CompareTest, ACodedValueAndItsCodeAreOneValue) {
  const auto file = testing_support::NewConfiguration();
  file->settings.reportServerType = "UDP";
  file->settings.dataFormat = "JSON";
  auto logger = std::make_unique<LoggerConfiguration>(*file);
  // UDP and 0 are one server type, JSON and 3 one data format. Both sides have to be brought to
  // the code before they are compared, or a configuration just sent would differ from what the
  // logger reports.
  logger->settings.reportServerType = "0";
  logger->settings.dataFormat = "3";
  EXPECT_EQ(CompareConfigurations(*file, *logger), std::vector<Difference>{});
}

TEST(CompareTest, DifferenceLineNamesPageRowAndField) {
  // The row is shown between page and field. When it is empty, as in the next case, its separator
  // goes too, and an empty carrying line adds the read-only note at the end.
  EXPECT_EQ(DifferenceLine({"Analog", "AIN3", "MEASURE", "a/M", "0", "1", "a 3"}), "Analog / AIN3 / MEASURE: 0 -> 1");
  EXPECT_EQ(DifferenceLine({"System", "", "MeasInterval", "MeasInterval", "60", "30", "MeasInterval"}),
            "System / MeasInterval: 60 -> 30");
  EXPECT_EQ(DifferenceLine({"System", "", "Vref", "Vref", "2500.000", "2400.000", ""}),
            "System / Vref: 2500.000 -> 2400.000 (read-only)");
}

// The values the differences dialog shows: the page's captions, not the codes a line carries.
struct PageValueCase {
  // The name serves as the test's suffix and as its printed form. The keyword decides how the
  // value is translated, so the same 1 can become on, UNIP or FTP.
  const char* name;
  const char* keyword;
  const char* value;
  const char* shown;
};

// Same purpose as the overload for the comparison cases: a failure then names the case.
void PrintTo(const PageValueCase& c, std::ostream* out) { *out << c.name; }

class PageValueTest : public ::testing::TestWithParam<PageValueCase> {};

TEST_P(PageValueTest, ShowsThePagesCaption) {
  // Only the keyword is filled in, since the value is handed over separately; the same call can
  // thus show either side of a difference.
  Difference difference;
  difference.keyword = GetParam().keyword;
  EXPECT_EQ(PageValue(difference, GetParam().value), GetParam().shown);
}

// A value without a caption is shown as it came: the range code 9, the digital type F=0, a plain
// number or coefficient, and the masked password. A text that is already the caption, such as UDP,
// passes unchanged too. Polynomials, outputs and ports get their letters put before the number, so
// 12 becomes O12.
INSTANTIATE_TEST_SUITE_P(
    Values, PageValueTest,
    ::testing::Values(PageValueCase{"Range", "a/G", "6", "78"}, PageValueCase{"UnknownRange", "a/G", "9", "9"},
                      PageValueCase{"Polarity", "a/U", "1", "UNIP"}, PageValueCase{"Flag", "a/M", "1", "on"},
                      PageValueCase{"FlagOff", "o/N", "0", "off"}, PageValueCase{"Polynomial", "a/P", "3", "P3"},
                      PageValueCase{"Output", "d/O", "12", "O12"}, PageValueCase{"ComPort", "s/C", "2", "COM2"},
                      PageValueCase{"DigitalType", "d/F", "C=1", "COUNT"},
                      PageValueCase{"NoDigitalType", "d/F", "F=0", "F=0"},
                      PageValueCase{"Coefficient", "p/1", "0.25", "0.25"},
                      PageValueCase{"ServerType", "ReportServerType", "0", "UDP"},
                      PageValueCase{"ServerTypeAsTyped", "ReportServerType", "UDP", "UDP"},
                      PageValueCase{"DataFormat", "DataFormat", "3", "JSON"},
                      PageValueCase{"ModemMode", "Ftp", "1", "FTP"}, PageValueCase{"EarlyWarning", "EWS", "1", "on"},
                      PageValueCase{"Number", "MeasInterval", "60", "60"},
                      PageValueCase{"Secret", "Password", "********", "********"}),
    [](const ::testing::TestParamInfo<PageValueCase>& info) { return std::string(info.param.name); });

// What a send of the changes only carries follows the comparison: the lines with a sendable
// difference, the early warning when a switch, rule or SMS number changed.
TEST(ChangedLinesTest, CarriesTheLinesOfSendableDifferences) {
  // Four fields are changed, and three of them can be sent. Vref is left out because it has no
  // carrying line. The measure flag and the output of AIN3 share the line a 3 but count
  // separately, so Count gives differences and not lines.
  const auto logger = testing_support::NewConfiguration();
  auto wanted = std::make_unique<LoggerConfiguration>(*logger);
  wanted->settings.measInterval = 30;
  wanted->settings.vref = 2400.0f;
  wanted->analog[2].measure = 1;
  wanted->analog[2].output = "O5";
  const ChangedLines changes(CompareConfigurations(*wanted, *logger));
  EXPECT_EQ(changes.Count(), 3u);
  EXPECT_TRUE(changes.Carries("MeasInterval"));
  EXPECT_TRUE(changes.Carries("a 3"));
  EXPECT_FALSE(changes.Carries("Vref"));
  EXPECT_FALSE(changes.Carries("a 4"));
  EXPECT_FALSE(changes.EarlyWarning());

  // The early warning is reported by one flag of its own, whichever of its parts changed: the
  // switch, a rule or a phone number.
  for (const auto& edit : std::vector<std::function<void(LoggerConfiguration&)>>{
           [](LoggerConfiguration& c) { c.settings.ewsEnabled = 1; },
           [](LoggerConfiguration& c) { c.ews[3].alarm = "12"; },
           [](LoggerConfiguration& c) { c.smsNumbers[15] = "+41790000016"; }}) {
    // Each edit starts from a fresh copy of the logger's configuration, so it has to raise the
    // flag alone.
    auto early = std::make_unique<LoggerConfiguration>(*logger);
    edit(*early);
    EXPECT_TRUE(ChangedLines(CompareConfigurations(*early, *logger)).EarlyWarning());
  }
}

// The first argument is the number of changes sent, the second the settings that differ
// afterwards. With an empty list the wording depends on the number, with separate texts for 0, 1
// and more. Once the list has an entry, its length is counted instead: two changes sent and one
// not taken give "1 setting", followed by the difference line.
TEST(VerificationReportTest, CountsInWords) {
  EXPECT_EQ(VerificationReport(1, {}), "1 change verified");
  EXPECT_EQ(VerificationReport(2, {}), "All 2 changes verified");
  EXPECT_EQ(VerificationReport(0, {}), "Nothing to verify: no setting was changed");
  EXPECT_EQ(VerificationReport(2, {{"System", "", "MeasInterval", "MeasInterval", "30", "60", "MeasInterval"}}),
            "The logger did not take 1 setting (sent -> logger):\nSystem / MeasInterval: 30 -> 60");
}

TEST(VerificationReportTest, ReadOnlySettingsAreNeverNotTaken) {
  const auto sent = testing_support::NewConfiguration();
  auto readBack = std::make_unique<LoggerConfiguration>(*sent);
  // The logger may report any Vref, as no send sets it. If it counted here, a correct send would
  // be reported as not taken.
  readBack->settings.vref = 2400.0f;
  // The server type is UDP on the sent side and its code 0 on the read side, as after a real send,
  // and must count as taken.
  readBack->settings.reportServerType = "0";
  sent->settings.reportServerType = "UDP";
  EXPECT_EQ(NotTaken(*sent, *readBack), std::vector<Difference>{});
  // A setting that can be sent and came back different is the counter-check: the two harmless
  // deviations are still present, yet the result holds exactly one entry.
  readBack->settings.name = "Other";
  EXPECT_EQ(NotTaken(*sent, *readBack).size(), 1u);
}

}  // namespace
}  // namespace strandix
