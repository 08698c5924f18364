/*
 * Pins the exact text that the writer makes of a configuration. The complete file of a New
 * configuration is compared with a list built by hand, and a table of cases then changes a few
 * fields at a time and checks the one line that should show the change. Those cases address lines
 * by their place in the file, so they depend on the same fixed layout of 192 lines. The remaining
 * tests cover repeated writing, characters that cannot be encoded, very long texts and the small
 * encoding functions called directly.
 */
#include <gtest/gtest.h>

#include "script/ScriptWriter.h"
#include "script_test_support.h"

namespace strandix {
namespace {

using testing_support::FileLines;
using testing_support::NewConfiguration;
using testing_support::Written;

// The file of a New configuration, line by line.
std::vector<std::string> ExpectedNewFile() {
  std::vector<std::string> lines = {
      "Name ", "MeasInterval 0", "MeasDelay 0", "LogInterval 0", "RepInterval 0",
      "Vref 2500.000", "Serial1 115200", "Serial2 115200", "DataFormat 0", "RS485Address ",
      "RS485 0", "ModemInterval 0.000", "ModemOnTime 0:0:00", "ModemOnDuration 0", "ModemPIN ",
      "ModemNumber   ", "APN ", "IP ", "EmailFrom ", "EmailTo ", "UserName ", "Password ",
      "TimeServer ", "TimeZone 0", "Ftp 0", "Attachement 0", "NetworkType ALL", "Operator ",
      "SmsCenter ", "IPConnect ", "IPConfig ", "UserNameConfig ", "PasswordConfig ",
      "UserNameApn ", "PasswordApn ", "Latitude ", "Longitude ", "Altitude ", "PSLevel ",
      "PasswordApn ", "IP2 ", "UserName2 ", "Password2 ", "WmoId ", "IPReport ",
      "ReportServerType ", "DataFormat2 0", "Security 0", "SecurePassword "};
  // The rest brings its own separator, so one helper serves both forms: row("a", 9, ", M=0") gives
  // "a 9, M=0", and row("SmsNumber", 3, " ") gives "SmsNumber 3 ".
  const auto row = [](const char* table, int n, const char* rest) {
    return std::string(table) + " " + std::to_string(n) + rest;
  };
  // The analog table has two line forms: rows 1 to 8 carry V, while rows 9 to 20 carry U, G and R
  // in its place. Both share the numbering, so the second loop goes on at 9.
  for (int n = 1; n <= 8; ++n) lines.push_back(row("a", n, ", M=0, V=0, P=1, O=0"));
  for (int n = 9; n <= 20; ++n) lines.push_back(row("a", n, ", M=0, U=0, G=1, R=0, P=1, O=0"));
  for (int n = 1; n <= 8; ++n) lines.push_back(row("d", n, ", M=0, F=1, P=1, O=0"));
  for (int n = 1; n <= 24; ++n) lines.push_back(row("i", n, ", B=0, C=0, P=1, O=0"));
  for (int n = 1; n <= 8; ++n) {
    lines.push_back(row("s", n, ", M=0, C=1, S=115200, B=8, P=None, T=1, D=, A="));
  }
  for (int n = 1; n <= 32; ++n) lines.push_back(row("o", n, ", I=0, N=0, X=0, S=0, V=0, P=1, A="));
  for (int n = 1; n <= 16; ++n) {
    lines.push_back(row("e", n, ", I=0, T=NONE, E=, L=, M=, A=, U=, B=0000000000000000"));
  }
  // Polynomial 1 is written apart because its coefficient 1 starts as 1, whereas the other fifteen
  // start with zeros throughout.
  lines.push_back("p 1, 0=0, 1=1, 2=0, 3=0");
  for (int n = 2; n <= 16; ++n) lines.push_back(row("p", n, ", 0=0, 1=0, 2=0, 3=0"));
  for (int n = 1; n <= 16; ++n) lines.push_back(row("SmsNumber", n, " "));
  lines.push_back("SaveConfig");
  lines.push_back("EWS 0");
  lines.push_back("SaveConfig");
  return lines;
}

TEST(WriteSetupScript, ANewConfigurationGivesTheNewFileByteForByte) {
  const auto config = NewConfiguration();
  const std::string file = Written(*config);
  const std::vector<std::string> expected = ExpectedNewFile();
  // Checks the hand-built list itself before it is used: 49 settings, 20 a, 8 d, 24 i, 8 s, 32 o,
  // 16 e, 16 p, 16 SmsNumber and 3 closing lines make 192.
  ASSERT_EQ(expected.size(), 192u);
  EXPECT_EQ(FileLines(file), expected);
  // The last 12 bytes are the ten letters of SaveConfig plus CR LF, which shows that the final
  // line is ended too.
  EXPECT_EQ(file.substr(file.size() - 12), "SaveConfig\r\n");
  EXPECT_EQ(SetupScriptLines(*config).size(), static_cast<std::size_t>(kSetupScriptLines));
}

// The second text would differ if the first run left behind any state that shows in the file.
TEST(WriteSetupScript, ChangesNothingAndWritesTheSameTwice) {
  const auto config = NewConfiguration();
  const std::string first = Written(*config);
  EXPECT_EQ(Written(*config), first);
}

// One edit of a New configuration and the single line it should give. The edit is a plain function
// pointer, so the lambdas in the table must not capture anything.
struct LineCase {
  const char* what;
  void (*change)(LoggerConfiguration&);
  int lineNumber;  // 1-based
  const char* expected;
};
// How a case is named in test listings and failure reports.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

// Line numbers follow from the layout: analog row 9 is 49 + 9 = 58, and output 32 is 109 + 32 =
// 141. Array indexes count from 0, so analog[8] is row 9. A sensor name is cut from an output's
// input (D2_RAIN gives D2), but a serial value stays whole (S1_TEMP_2). Polynomial numbers keep
// seven significant digits, so 12345678 becomes 1.234568e+07. The lowest time zone is spelled as a
// difference because 2147483648 does not fit an int.
const LineCase kLineCases[] = {
    {"analog range and polarity",
     [](LoggerConfiguration& c) { c.analog[8].range = "19"; c.analog[8].polarity = "UNIP"; },
     58, "a 9, M=0, U=1, G=8, R=0, P=1, O=0"},
    {"unknown range", [](LoggerConfiguration& c) { c.analog[19].range = "3000"; }, 69,
     "a 20, M=0, U=0, G=1, R=0, P=1, O=0"},
    {"lower-case polarity is not UNIP", [](LoggerConfiguration& c) { c.analog[9].polarity = "unip"; },
     59, "a 10, M=0, U=0, G=1, R=0, P=1, O=0"},
    {"fixed rows ignore range, polarity, ratio",
     [](LoggerConfiguration& c) {
       // Range, polarity and ratio are filled in on purpose: a row of the first eight must leave
       // them out and still write M, V, P and O.
       c.analog[0] = {1, 1, 1, "19", "UNIP", "PT100", "P16", "O32"};
     },
     50, "a 1, M=1, V=1, P=16, O=32"},
    {"configurable rows ignore vect",
     [](LoggerConfiguration& c) { c.analog[10] = {1, 1, 1, "625", "BIP", "", "P2", "O3"}; }, 60,
     "a 11, M=1, U=0, G=3, R=1, P=2, O=3"},
    {"a flag other than 1 is off", [](LoggerConfiguration& c) { c.analog[1].measure = 2; }, 51,
     "a 2, M=0, V=0, P=1, O=0"},
    {"digital COUNT", [](LoggerConfiguration& c) { c.digital[1].type = "COUNT"; }, 71,
     "d 2, M=0, C=1, P=1, O=0"},
    {"digital TIME", [](LoggerConfiguration& c) { c.digital[2].type = "TIME"; }, 72,
     "d 3, M=0, T=1, P=1, O=0"},
    {"digital empty type", [](LoggerConfiguration& c) { c.digital[0].type = ""; }, 70,
     "d 1, M=0, F=0, P=1, O=0"},
    {"internal inputs as stored",
     [](LoggerConfiguration& c) { c.internal[14].input1 = "O3"; c.internal[14].input2 = "O12"; },
     92, "i 15, B=O3, C=O12, P=1, O=0"},
    {"serial line",
     [](LoggerConfiguration& c) {
       c.serial[7] = {1, "COM2", "9600", "7", "Even", "2", "WXT520", "0"};
     },
     109, "s 8, M=1, C=2, S=9600, B=7, P=Even, T=2, D=WXT520, A=0"},
    {"output input with sensor name", [](LoggerConfiguration& c) { c.outputs[0].input = "D2_RAIN"; },
     110, "o 1, I=D2, N=0, X=0, S=0, V=0, P=1, A="},
    {"output input of a serial value", [](LoggerConfiguration& c) { c.outputs[1].input = "S1_TEMP_2"; },
     111, "o 2, I=S1_TEMP_2, N=0, X=0, S=0, V=0, P=1, A="},
    {"output input without name", [](LoggerConfiguration& c) { c.outputs[2].input = "A5"; }, 112,
     "o 3, I=A5, N=0, X=0, S=0, V=0, P=1, A="},
    {"output flags, poly and alias",
     [](LoggerConfiguration& c) { c.outputs[31] = {"I15_TD", 1, 0, 1, 1, "P7", "Dew point"}; },
     141, "o 32, I=I15, N=1, X=0, S=1, V=1, P=7, A=Dew point"},
    {"notify T1", [](LoggerConfiguration& c) { c.ews[0].notify[0] = 1; }, 142,
     "e 1, I=0, T=NONE, E=, L=, M=, A=, U=, B=0000000000000001"},
    {"notify T16", [](LoggerConfiguration& c) { c.ews[0].notify[15] = 1; }, 142,
     "e 1, I=0, T=NONE, E=, L=, M=, A=, U=, B=1000000000000000"},
    {"early-warning texts",
     [](LoggerConfiguration& c) {
       // The notify flags are written with the first one rightmost, so notify[2] sets the third
       // digit from the right: 0000000000000100.
       c.ews[15] = {"O4", "MORE10M", "60", "600", "10", "25.5", "mm", {}};
       c.ews[15].notify[2] = 1;
     },
     157, "e 16, I=O4, T=MORE10M, E=60, L=600, M=10, A=25.5, U=mm, B=0000000000000100"},
    {"polynomial 0.1 and seven digits",
     [](LoggerConfiguration& c) { c.polynomials[1] = {0.1f, 1234567.0f, 12345678.0f, -0.25f}; },
     159, "p 2, 0=0.1, 1=1234567, 2=1.234568e+07, 3=-0.25"},
    {"data format 2", [](LoggerConfiguration& c) { c.settings.dataFormat = "2"; }, 9, "DataFormat 2"},
    {"data format JSON", [](LoggerConfiguration& c) { c.settings.dataFormat = "JSON"; }, 9,
     "DataFormat 3"},
    {"data format 2 InfoClimat", [](LoggerConfiguration& c) { c.settings.dataFormat2 = "InfoClimat"; },
     47, "DataFormat2 4"},
    {"data format SPM01", [](LoggerConfiguration& c) { c.settings.dataFormat = "SPM01"; }, 9,
     "DataFormat 5"},
    {"data format CSV", [](LoggerConfiguration& c) { c.settings.dataFormat = "CSV"; }, 9,
     "DataFormat 1"},
    {"FTP mode", [](LoggerConfiguration& c) { c.settings.modemMode = "FTP"; }, 25, "Ftp 1"},
    {"unknown modem mode", [](LoggerConfiguration& c) { c.settings.modemMode = "email"; }, 25, "Ftp 1"},
    {"empty attachment", [](LoggerConfiguration& c) { c.settings.attachment = ""; }, 26,
     "Attachement 1"},
    {"modem number is never written", [](LoggerConfiguration& c) { c.settings.modemNumber = "+4179"; },
     16, "ModemNumber   "},
    {"modem on time", [](LoggerConfiguration& c) { c.settings.modemOnHour = 7; c.settings.modemOnMinute = 30; },
     13, "ModemOnTime 7:30:00"},
    {"vref", [](LoggerConfiguration& c) { c.settings.vref = 2499.5f; }, 6, "Vref 2499.500"},
    {"modem interval", [](LoggerConfiguration& c) { c.settings.modemInterval = 1.5f; }, 12,
     "ModemInterval 1.500"},
    {"rep interval beyond the nominal limit is whole",
     [](LoggerConfiguration& c) { c.settings.repInterval = 100000; }, 5, "RepInterval 100000"},
    {"negative time zone", [](LoggerConfiguration& c) { c.settings.timeZone = -2147483647 - 1; },
     24, "TimeZone -2147483648"},
    {"measuring delay", [](LoggerConfiguration& c) { c.settings.measDelay = 255; }, 3, "MeasDelay 255"},
    {"RS485 on", [](LoggerConfiguration& c) { c.settings.rs485 = 1; }, 11, "RS485 1"},
    {"EWS on", [](LoggerConfiguration& c) { c.settings.ewsEnabled = 1; }, 191, "EWS 1"},
    {"EWS other than 1", [](LoggerConfiguration& c) { c.settings.ewsEnabled = -1; }, 191, "EWS 0"},
    {"report server type as stored", [](LoggerConfiguration& c) { c.settings.reportServerType = "UDP"; },
     46, "ReportServerType UDP"},
    {"second PasswordApn line", [](LoggerConfiguration& c) { c.settings.passwordApn = "pw"; }, 40,
     "PasswordApn pw"},
    {"SMS number", [](LoggerConfiguration& c) { c.smsNumbers[11] = "+41791234567"; }, 185,
     "SmsNumber 12 +41791234567"},
    {"Latin-1 characters become single bytes",
     [](LoggerConfiguration& c) { c.settings.name = "Z\xC3\xBCrich \xC2\xB0"; }, 1, "Name Z\xFCrich \xB0"},
};

class WriterLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(WriterLineTest, WritesTheLine) {
  auto config = NewConfiguration();
  GetParam().change(*config);
  const auto lines = FileLines(Written(*config));
  // The count must be an ASSERT because the next line indexes by a fixed number; a dropped line
  // would also shift every later one.
  ASSERT_EQ(lines.size(), 192u);
  EXPECT_EQ(lines[GetParam().lineNumber - 1], GetParam().expected) << GetParam().what;
}

// No name function is given, so the tests are numbered; the descriptions contain blanks, which
// GoogleTest does not accept in test names.
INSTANTIATE_TEST_SUITE_P(Cases, WriterLineTest, testing::ValuesIn(kLineCases));

// The euro sign is U+20AC and the alias is U+0100, the first character beyond one byte. Each costs
// its whole line, not just the character, so 192 lines become 190 and MeasInterval moves up to the
// top.
TEST(WriteSetupScript, ALineWithACharacterAbove255IsWrittenAsNothing) {
  auto config = NewConfiguration();
  config->settings.name = "Station \xE2\x82\xAC";  // the euro sign
  config->outputs[4].alias = "\xC4\x80";
  const std::string file = Written(*config);
  const auto lines = FileLines(file);
  ASSERT_EQ(lines.size(), 190u);
  EXPECT_EQ(lines[0], "MeasInterval 0");
  EXPECT_EQ(file.find("o 5,"), std::string::npos);
  // The neighbours keep their numbers: leaving out output 5 does not renumber output 6.
  EXPECT_NE(file.find("o 4, "), std::string::npos);
  EXPECT_NE(file.find("o 6, "), std::string::npos);
}

TEST(WriteSetupScript, LongTextLinesAreWrittenWhole) {
  auto config = NewConfiguration();
  const std::string longName(300, 'N');
  config->settings.name = longName;
  config->outputs[0].alias = std::string(200, 'a');
  const auto lines = FileLines(Written(*config));
  ASSERT_EQ(lines.size(), 192u);
  EXPECT_EQ(lines[0], "Name " + longName);
  EXPECT_EQ(lines[109], "o 1, I=0, N=0, X=0, S=0, V=0, P=1, A=" + std::string(200, 'a'));
}

// An empty range gets code 1, the same as 2500, and "CO" is too short to hold a port number, so it
// gives an empty text.
TEST(ScriptWriterPieces, EncodeAsTheLoggerExpects) {
  EXPECT_EQ(RangeCode("2500"), 1);
  EXPECT_EQ(RangeCode("78"), 6);
  EXPECT_EQ(RangeCode("19"), 8);
  EXPECT_EQ(RangeCode(""), 1);
  EXPECT_EQ(ReferenceNumber("P12"), "12");
  EXPECT_EQ(ReferenceNumber(""), "");
  EXPECT_EQ(ComPortNumber("COM2"), "2");
  EXPECT_EQ(ComPortNumber("CO"), "");
  LoggerSettings s;
  const Setting& reportServerType = *FindSetting("ReportServerType");
  // Only the first entry names std::pair, which fixes the element type for the rest. A name
  // without a code passes through unchanged, as "7" does. The coded form is asked for explicitly
  // here; the setup file writes the same field as stored.
  for (const auto& [name, code] : {std::pair{"UDP", "0"}, {"TCPIP", "1"}, {"HTTP", "2"}, {"7", "7"}}) {
    s.reportServerType = name;
    EXPECT_EQ(SettingValue(reportServerType, ValueForm::Coded, s), code);
  }
  const Setting& security = *FindSetting("Security");
  s.security = "1";
  EXPECT_EQ(SettingValue(security, ValueForm::OneOrZero, s), "1");
  // Only "1" counts as on in this form; other text such as "yes" gives 0.
  s.security = "yes";
  EXPECT_EQ(SettingValue(security, ValueForm::OneOrZero, s), "0");
  EXPECT_EQ(KeywordLine("Name", ""), "Name ");
  s.measInterval = 60;
  EXPECT_EQ(SettingLine(*FindSetting("MeasInterval"), ValueForm::Integer, s), "MeasInterval 60");
  EXPECT_EQ(SmsNumberLine(3, ""), "SmsNumber 3 ");
  EXPECT_EQ(LineBytes("MeasInterval 60", "\r"), std::optional<std::string>("MeasInterval 60\r"));
  // An empty optional, unlike an empty string, says that the line cannot be encoded at all.
  EXPECT_EQ(LineBytes("Name \xE2\x82\xAC", "\r"), std::nullopt);
}

}  // namespace
}  // namespace strandix
