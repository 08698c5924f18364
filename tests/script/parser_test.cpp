/*
 * Checks how script text turns into fields of a LoggerConfiguration. The table-driven tests feed
 * ParseScript a line or two and compare the fields it fills, often together with a similarly named
 * field that has to stay at its default. Some later tests call ParseScript several times on one
 * configuration, so their expected values build on the calls before. The last group sends text
 * through ReadSetupLines, which waits for the line feed, whereas ParseScript goes by the carriage
 * return.
 */
#include <gtest/gtest.h>

#include <functional>

#include "script/ScriptParser.h"
#include "script_test_support.h"

namespace strandix {
namespace {

using testing_support::NewConfiguration;

// The text is a C string, so a case cannot hold a zero byte; StopsAtAZeroByte builds its own
// std::string for that. The check takes a const configuration, which lets the cases use generic
// lambdas but keeps them from changing what they inspect.
struct ParseCase {
  const char* text;
  std::function<void(const LoggerConfiguration&)> check;
};

// Gives each case a configuration reset to defaults, so nothing a case stores can leak into the
// next, and an expected "" or 0 for a second field means that the line did not touch it.
void RunCases(const std::vector<ParseCase>& cases) {
  for (const ParseCase& c : cases) {
    // The checks sit in lambdas shared by one loop, so without this trace a failure would not say
    // which script text caused it.
    SCOPED_TRACE(c.text);
    auto config = NewConfiguration();
    ParseScript(c.text, *config);
    c.check(*config);
  }
}

// Numbers are read up to the unit, and MeasDelay wraps to eight bits: 300 becomes 300 - 256 = 44
// and -1 becomes 255. Text values lose their leading spaces but keep trailing ones, so "46.25 deg"
// is stored as "46.25 " with the space that stood before the unit. A code with a known name is
// replaced by it, as DisplaySize 2 is, while an unknown one such as 7 is kept as text.
TEST(ParseScript, ReadsKeywordLinesWithTheirUnits) {
  RunCases({
      {"MeasInterval 60 sec\r\n", [](auto& c) { EXPECT_EQ(c.settings.measInterval, 60); }},
      {"LogInterval 600\r\n", [](auto& c) { EXPECT_EQ(c.settings.logInterval, 600); }},
      {"RepInterval 100000\r\n", [](auto& c) { EXPECT_EQ(c.settings.repInterval, 100000); }},
      {"MeasDelay 300\r\n", [](auto& c) { EXPECT_EQ(c.settings.measDelay, 44); }},
      {"MeasDelay -1\r\n", [](auto& c) { EXPECT_EQ(c.settings.measDelay, 255); }},
      {"Serial1 9600 bps\r\n", [](auto& c) { EXPECT_EQ(c.settings.serial1, "9600"); }},
      {"Serial2 38400\r\n", [](auto& c) { EXPECT_EQ(c.settings.serial2, "38400"); }},
      {"Vref 2500.000 mV\r\n", [](auto& c) { EXPECT_EQ(c.settings.vref, 2500.0f); }},
      {"ModemInterval 1.500 hr\r\n", [](auto& c) { EXPECT_EQ(c.settings.modemInterval, 1.5f); }},
      {"ModemOnDuration 15 min\r\n", [](auto& c) { EXPECT_EQ(c.settings.modemOnDuration, 15u); }},
      {"Latitude 46.25deg\r\n", [](auto& c) { EXPECT_EQ(c.settings.latitude, "46.25"); }},
      {"Latitude 46.25 deg\r\n", [](auto& c) { EXPECT_EQ(c.settings.latitude, "46.25 "); }},
      {"Longitude 7.5deg\r\n", [](auto& c) { EXPECT_EQ(c.settings.longitude, "7.5"); }},
      {"Altitude 530m\r\n", [](auto& c) { EXPECT_EQ(c.settings.altitude, "530"); }},
      {"PSLevel 500 m\r\n", [](auto& c) { EXPECT_EQ(c.settings.psLevel, "500 "); }},
      {"Name  Station \r\n", [](auto& c) { EXPECT_EQ(c.settings.name, "Station "); }},
      {"Name \r\n", [](auto& c) { EXPECT_EQ(c.settings.name, ""); }},
      {"TimeZone -5\r\n", [](auto& c) { EXPECT_EQ(c.settings.timeZone, -5); }},
      {"TimeZone x\r\n", [](auto& c) { EXPECT_EQ(c.settings.timeZone, 0); }},
      {"ModemOnTime 7:30:00\r\n",
       [](auto& c) {
         EXPECT_EQ(c.settings.modemOnHour, 7u);
         EXPECT_EQ(c.settings.modemOnMinute, 30u);
       }},
      {"ModemOnTime 7:30\r\n",
       [](auto& c) {
         // The minute counts only when a second colon closes it: "7:30:00" gives 30, but "7:30"
         // gives the hour 7 and leaves the minute at 0.
         EXPECT_EQ(c.settings.modemOnHour, 7u);
         EXPECT_EQ(c.settings.modemOnMinute, 0u);
       }},
      {"ModemOnTime 7\r\n",
       [](auto& c) {
         // Without a colon even the hour is not taken, so "7" does not mean seven o'clock here.
         EXPECT_EQ(c.settings.modemOnHour, 0u);
         EXPECT_EQ(c.settings.modemOnMinute, 0u);
       }},
      {"Time 12:34:56\r\n",
       [](auto& c) {
         EXPECT_EQ(c.settings.timeHour, "12");
         EXPECT_EQ(c.settings.timeMinute, "34");
         EXPECT_EQ(c.settings.timeSecond, "56");
       }},
      {"Time 123456\r\n",
       [](auto& c) {
         // The parts before the colons go to hour and minute and the rest to the seconds. With no
         // colon the whole text is the rest, so "123456" lands in timeSecond undivided.
         EXPECT_EQ(c.settings.timeHour, "");
         EXPECT_EQ(c.settings.timeMinute, "");
         EXPECT_EQ(c.settings.timeSecond, "123456");
       }},
      {"Date 15.12.2026\r\n",
       [](auto& c) {
         EXPECT_EQ(c.settings.dateDay, "15");
         EXPECT_EQ(c.settings.dateMonth, "12");
         EXPECT_EQ(c.settings.dateYear, "2026");
       }},
      {"Date 2026-12-15\r\n",
       [](auto& c) {
         // Dates split at dots, not at hyphens, so an ISO date ends up whole in the year field and
         // the day stays empty.
         EXPECT_EQ(c.settings.dateDay, "");
         EXPECT_EQ(c.settings.dateYear, "2026-12-15");
       }},
      {"SystemOnTime 12:00:00\r\n", [](auto& c) { EXPECT_EQ(c.settings.timeHour, ""); }},
      {"TimeServer pool.ntp.org\r\n",
       [](auto& c) {
         // TimeServer begins with the shorter keyword Time. The longer one has to win, or the
         // server name would be split up as a clock time.
         EXPECT_EQ(c.settings.timeServer, "pool.ntp.org");
         EXPECT_EQ(c.settings.timeHour, "");
       }},
      {"DisplaySize 2\r\n", [](auto& c) { EXPECT_EQ(c.settings.displaySize, "Medium (3 lines)"); }},
      {"DisplaySize 3\r\n", [](auto& c) { EXPECT_EQ(c.settings.displaySize, "Large (1 line)"); }},
      {"DisplaySize 7\r\n", [](auto& c) { EXPECT_EQ(c.settings.displaySize, "7"); }},
      {"DataFormat 4\r\n", [](auto& c) { EXPECT_EQ(c.settings.dataFormat, "InfoClimat"); }},
      {"DataFormat 2\r\n", [](auto& c) { EXPECT_EQ(c.settings.dataFormat, "2"); }},
      {"DataFormat2 1\r\n",
       [](auto& c) {
         // The digit belongs to the keyword and is not the value. Were DataFormat matched first,
         // this line would change the first format instead of the second.
         EXPECT_EQ(c.settings.dataFormat2, "CSV");
         EXPECT_EQ(c.settings.dataFormat, "Default");
       }},
      {"Ftp 1\r\n", [](auto& c) { EXPECT_EQ(c.settings.modemMode, "FTP"); }},
      {"Ftp 2\r\n", [](auto& c) { EXPECT_EQ(c.settings.modemMode, "EMAIL"); }},
      {"RS485 x\r\n", [](auto& c) { EXPECT_EQ(c.settings.rs485, 1); }},
      {"RS485 0\r\n", [](auto& c) { EXPECT_EQ(c.settings.rs485, 0); }},
      {"RS485Address 12\r\n",
       [](auto& c) {
         // The same prefix trap as above: RS485 turns any text such as "x" into 1, so a wrong
         // match here would switch the flag on.
         EXPECT_EQ(c.settings.rs485Address, "12");
         EXPECT_EQ(c.settings.rs485, 0);
       }},
      {"EWS 1\r\n", [](auto& c) { EXPECT_EQ(c.settings.ewsEnabled, 1); }},
      {"EWS 2\r\n", [](auto& c) { EXPECT_EQ(c.settings.ewsEnabled, 0); }},
      {"UserName bob\r\n",
       [](auto& c) {
         // UserName holds the keyword Name further in; a plain search for Name would overwrite the
         // station name.
         EXPECT_EQ(c.settings.userName, "bob");
         EXPECT_EQ(c.settings.name, "");
       }},
      {"SecurePassword s3cret\r\n",
       [](auto& c) {
         // Password is contained in SecurePassword in the same way, so the plain password has to
         // stay empty.
         EXPECT_EQ(c.settings.securePassword, "s3cret");
         EXPECT_EQ(c.settings.password, "");
       }},
      {"Security 1\r\n", [](auto& c) { EXPECT_EQ(c.settings.security, "1"); }},
      {"PasswordRequired\r\n", [](auto& c) { EXPECT_EQ(c.settings.security, "1"); }},
      {"UserName2 u2\r\n", [](auto& c) { EXPECT_EQ(c.settings.userName2, "u2"); }},
      {"Password2 p2\r\n",
       [](auto& c) {
         EXPECT_EQ(c.settings.password2, "p2");
         EXPECT_EQ(c.settings.password, "");
       }},
      {"PasswordApn pa\r\n", [](auto& c) { EXPECT_EQ(c.settings.passwordApn, "pa"); }},
      {"UserNameConfig uc\r\n", [](auto& c) { EXPECT_EQ(c.settings.userNameConfig, "uc"); }},
      {"IP2 10.0.0.2\r\n",
       [](auto& c) {
         EXPECT_EQ(c.settings.ip2, "10.0.0.2");
         EXPECT_EQ(c.settings.ip, "");
       }},
      {"ModemNumber   \r\n", [](auto& c) { EXPECT_EQ(c.settings.modemNumber, ""); }},
      {"ModemNumber +4179\r\n", [](auto& c) { EXPECT_EQ(c.settings.modemNumber, "+4179"); }},
      {"ReportFile 1\r\nModemDebug 1\r\n",
       [](auto& c) {
         // Two lines in one text show that parsing goes on after the first match.
         EXPECT_EQ(c.settings.reportFile, "1");
         EXPECT_EQ(c.settings.modemDebug, "1");
       }},
      {"ReportServerType UDP\r\n", [](auto& c) { EXPECT_EQ(c.settings.reportServerType, "UDP"); }},
      {"Attachement 1\r\n", [](auto& c) { EXPECT_EQ(c.settings.attachment, "1"); }},
      {"NetworkType 4G\r\n", [](auto& c) { EXPECT_EQ(c.settings.networkType, "4G"); }},
      {"WmoId 06610\r\nIPReport 1.2.3.4\r\n",
       [](auto& c) {
         EXPECT_EQ(c.settings.wmoId, "06610");
         EXPECT_EQ(c.settings.ipReport, "1.2.3.4");
       }},
  });
}

TEST(ParseScript, ReadsTheLinesOnlyALoggerSends) {
  RunCases({
      {"SN 12340712\r\n",
       [](auto& c) {
         // The SN line may also fill the device name on the PC side. 12340712 yields "Strandix",
         // while 07A is stored as the serial number but leaves that name empty.
         EXPECT_EQ(c.settings.serialNumber, "12340712");
         EXPECT_EQ(c.pcLink.deviceName, "Strandix");
       }},
      {"SN 07A\r\n",
       [](auto& c) {
         EXPECT_EQ(c.settings.serialNumber, "07A");
         EXPECT_EQ(c.pcLink.deviceName, "");
       }},
      {"Firmware Version 2.31\r\n", [](auto& c) { EXPECT_EQ(c.settings.firmware, "Version 2.31"); }},
      {"Version 3.0 build 7\r\n", [](auto& c) { EXPECT_EQ(c.settings.firmware, "Version 3.0 build 7"); }},
      {"SmsNumber 12 +41791234567\r\n",
       [](auto& c) { EXPECT_EQ(c.smsNumbers[11], "+41791234567"); }},
      {"SmsNumber 3\r\n", [](auto& c) { EXPECT_EQ(c.smsNumbers[2], ""); }},
      {"SmsNumber 16 x\r\nSmsNumber 1 y\r\n",
       [](auto& c) {
         // Numbers in the script count from 1 and the array from 0, so 16 is the last usable
         // entry, at index 15, and 1 is index 0.
         EXPECT_EQ(c.smsNumbers[15], "x");
         EXPECT_EQ(c.smsNumbers[0], "y");
       }},
  });
}

// Each value here contains another keyword, which must not be acted on because the line already
// starts with one. In the last case no keyword stands at the start: Name is still found, but its
// four characters are counted off from the line start, so "xx N" is dropped and "ame abc" remains.
TEST(ParseScript, AKeywordAtTheStartOfTheLineDecides) {
  RunCases({
      {"Operator My Name Is\r\n",
       [](auto& c) {
         EXPECT_EQ(c.settings.networkOperator, "My Name Is");
         EXPECT_EQ(c.settings.name, "");
       }},
      {"EmailTo SN 0701\r\n",
       [](auto& c) {
         EXPECT_EQ(c.settings.emailTo, "SN 0701");
         EXPECT_EQ(c.settings.serialNumber, "");
       }},
      {"APN Time 12:00\r\n",
       [](auto& c) {
         EXPECT_EQ(c.settings.apn, "Time 12:00");
         EXPECT_EQ(c.settings.timeHour, "");
       }},
      {"SmsCenter UserName x\r\n", [](auto& c) { EXPECT_EQ(c.settings.smsCenter, "UserName x"); }},
      // Not at the start: the table order decides, and the value counts from the line start.
      {"xx Name abc\r\n", [](auto& c) { EXPECT_EQ(c.settings.name, "ame abc"); }},
  });
}

// The first letter picks the table and the number picks the row, counted from 1. The key letters
// have no fixed meaning across tables: P is a polynomial on an "a" line but the parity on an "s"
// line, and M is a flag on one but the modem interval on an "e" line.
TEST(ParseScript, ReadsChannelLines) {
  RunCases({
      {"a 3, M=1, V=0, P=4, O=7, A=PT100\r\n",
       [](auto& c) {
         const AnalogChannel& r = c.analog[2];
         EXPECT_EQ(r.measure, 1);
         EXPECT_EQ(r.vect, 0);
         // The script carries the bare number and the field holds the name, so P=4 is stored as
         // "P4" and O=7 as "O7".
         EXPECT_EQ(r.poly, "P4");
         EXPECT_EQ(r.output, "O7");
         EXPECT_EQ(r.sensor, "PT100");
       }},
      {"a 10, U=1, G=8, R=1\r\n",
       [](auto& c) {
         EXPECT_EQ(c.analog[9].polarity, "UNIP");
         // G is a code and not the range itself: 8 selects the range "19", and 9 in a later case
         // gives "2500".
         EXPECT_EQ(c.analog[9].range, "19");
         EXPECT_EQ(c.analog[9].ratio, 1);
       }},
      {"a 10, U=2, M=\r\n",
       [](auto& c) {
         // Flags are on unless the text is exactly "0". So U=2 counts as unipolar, an empty M= as
         // 1, and further down "0 " with its trailing space as 1 too.
         EXPECT_EQ(c.analog[9].polarity, "UNIP");
         EXPECT_EQ(c.analog[9].measure, 1);
       }},
      {"a 11, U=0, G=9\r\n",
       [](auto& c) {
         EXPECT_EQ(c.analog[10].polarity, "BIP");
         EXPECT_EQ(c.analog[10].range, "2500");
       }},
      {"a 2,M=1,   V = 1\r\n",
       [](auto& c) {
         // Spaces around the comma, the key and the equals sign do not matter; only those after
         // the value do.
         EXPECT_EQ(c.analog[1].measure, 1);
         EXPECT_EQ(c.analog[1].vect, 1);
       }},
      {"a 4, M=0 \r\n", [](auto& c) { EXPECT_EQ(c.analog[3].measure, 1); }},  // "0 " is not "0"
      {"d 2, F=0\r\n", [](auto& c) { EXPECT_EQ(c.digital[1].type, "FREQ"); }},
      {"d 2, C=1, A=RAIN\r\n",
       [](auto& c) {
         // For digital channels the key itself names the type: C selects COUNT here, and T selects
         // TIME in the next case.
         EXPECT_EQ(c.digital[1].type, "COUNT");
         EXPECT_EQ(c.digital[1].sensor, "RAIN");
       }},
      {"d 8, M=1, T=1, P=3, O=9\r\n",
       [](auto& c) {
         EXPECT_EQ(c.digital[7].type, "TIME");
         EXPECT_EQ(c.digital[7].poly, "P3");
         EXPECT_EQ(c.digital[7].output, "O9");
       }},
      {"i 15, B=O3, C=O4, P=2, O=5, A=TDEW\r\n",
       [](auto& c) {
         const InternalChannel& r = c.internal[14];
         // B and C are taken as written, prefix included, unlike P and O on the same line, which
         // get theirs added.
         EXPECT_EQ(r.input1, "O3");
         EXPECT_EQ(r.input2, "O4");
         EXPECT_EQ(r.poly, "P2");
         EXPECT_EQ(r.output, "O5");
         EXPECT_EQ(r.source, "TDEW");
       }},
      {"s 4, C=2\r\n", [](auto& c) { EXPECT_EQ(c.serial[3].comPort, "COM2"); }},
      {"s 1, M=1, S=9600, B=7, P=Odd, T=2, D=WXT520, A=0\r\n",
       [](auto& c) {
         const SerialChannel& r = c.serial[0];
         EXPECT_EQ(r.measure, 1);
         EXPECT_EQ(r.baud, "9600");
         EXPECT_EQ(r.dataBits, "7");
         // P and S are plain text here, the parity and the baud rate. Reading P as on the other
         // tables would give "POdd".
         EXPECT_EQ(r.parity, "Odd");
         EXPECT_EQ(r.stopBits, "2");
         EXPECT_EQ(r.driver, "WXT520");
         EXPECT_EQ(r.address, "0");
       }},
      {"o 32, I=S1_TEMP, N=1, X=0, S=1, V=1, L=5, P=7, A=Air temp\r\n",
       [](auto& c) {
         const OutputChannel& r = c.outputs[31];
         EXPECT_EQ(r.input, "S1_TEMP");
         EXPECT_EQ(r.min, 1);
         EXPECT_EQ(r.max, 0);
         EXPECT_EQ(r.sdev, 1);
         EXPECT_EQ(r.vect, 1);
         EXPECT_EQ(r.poly, "P7");
         // A value runs to the next comma, so an alias may contain spaces.
         EXPECT_EQ(r.alias, "Air temp");
       }},
      {"e 3, I=O4, T=MORE, E=60, L=600, M=10, A=25.5, U=mm\r\n",
       [](auto& c) {
         const EwsChannel& r = c.ews[2];
         EXPECT_EQ(r.input, "O4");
         EXPECT_EQ(r.type, "MORE");
         // The intervals and the alarm limit of this table are kept as text, so they come back
         // exactly as sent.
         EXPECT_EQ(r.measInterval, "60");
         EXPECT_EQ(r.logInterval, "600");
         EXPECT_EQ(r.modemInterval, "10");
         EXPECT_EQ(r.alarm, "25.5");
         EXPECT_EQ(r.units, "mm");
       }},
      {"p 16, 0=-50, 1=0.04, 2=1e-05, 3=1.234568e+07\r\n",
       [](auto& c) {
         const Polynomial& p = c.polynomials[15];
         EXPECT_EQ(p.a0, -50.0f);
         EXPECT_EQ(p.a1, 0.04f);
         EXPECT_EQ(p.a2, 1e-05f);
         // Exponent notation has to be understood, since large and small coefficients come in that
         // form: 1.234568e+07 reads as 12345680. Text that is no number gives 0, as the next case
         // shows.
         EXPECT_EQ(p.a3, 12345680.0f);
       }},
      {"p 1, 1=x\r\n", [](auto& c) { EXPECT_EQ(c.polynomials[0].a1, 0.0f); }},
      {"o 2, A=Name Operator x\r\n",
       [](auto& c) {
         // Channel lines are recognised before keywords are searched for; otherwise this alias
         // would set the name or the operator.
         EXPECT_EQ(c.outputs[1].alias, "Name Operator x");
         EXPECT_EQ(c.settings.name, "");
         EXPECT_EQ(c.settings.networkOperator, "");
       }},
  });
}

// The first digit after B= belongs to notify[15] and each following one to the index below, so
// sixteen digits end at notify[0].
TEST(ParseScript, ReadsTheNotifyBitsFromT16Down) {
  auto config = NewConfiguration();
  for (auto& flag : config->ews[0].notify) flag = 1;
  // The flags start opposite to what the line asks for, except notify[15], so that both setting
  // and clearing show.
  config->ews[0].notify[0] = 0;
  ParseScript("e 1, B=1000000000000001\r\n", *config);
  for (int k = 0; k < kSmsNumbers; ++k) {
    EXPECT_EQ(config->ews[0].notify[k], k == 0 || k == 15 ? 1 : 0) << k;
  }
  for (auto& flag : config->ews[0].notify) flag = 1;
  ParseScript("e 1, B=10\r\n", *config);
  // A short list touches just the flags it reaches: "10" sets index 15, clears index 14 and leaves
  // 0 to 13 at 1.
  EXPECT_EQ(config->ews[0].notify[15], 1);
  EXPECT_EQ(config->ews[0].notify[14], 0);
  for (int k = 0; k < 14; ++k) EXPECT_EQ(config->ews[0].notify[k], 1) << k;
  ParseScript("e 1, B=x0\r\n", *config);
  // A character other than "0" does not clear its flag, so "x" leaves index 15 at 1.
  EXPECT_EQ(config->ews[0].notify[15], 1);
  EXPECT_EQ(config->ews[0].notify[14], 0);
}

// Covers zero, negative, one past the end, a missing number and one too large for an integer.
// Comparing the written file before and after catches a stray write to a different row as well,
// which a check of single fields would miss.
TEST(ParseScript, IgnoresRowsAndIndexesOutsideTheTables) {
  auto config = NewConfiguration();
  const std::string before = testing_support::Written(*config);
  ParseScript(
      "a 0, M=1\r\na 21, M=1\r\na -1, M=1\r\nd 9, M=1\r\ni 25, B=x\r\ns 9, M=1\r\n"
      "o 33, N=1\r\ne 17, B=1111111111111111\r\np 17, 0=5\r\np 0, 0=5\r\n"
      "a 99999999999999999999, M=1\r\nSmsNumber 17 x\r\nSmsNumber 0 x\r\nSmsNumber -3 x\r\n"
      "a, M=1\r\na\r\n,,,\r\n",
      *config);
  EXPECT_EQ(testing_support::Written(*config), before);
}

// The carriage return ends a line, with or without a line feed after it. A line feed alone does
// not, and text after the last carriage return is discarded, which is why "Name D" leaves C in
// place.
TEST(ParseScript, ReadsOnlyLinesEndedByCarriageReturn) {
  auto config = NewConfiguration();
  ParseScript("Name A\nName B\n", *config);
  EXPECT_EQ(config->settings.name, "");
  ParseScript("Name A\r\nName B\r\n", *config);
  EXPECT_EQ(config->settings.name, "B");
  ParseScript("Name C\r\nName D", *config);
  EXPECT_EQ(config->settings.name, "C");
  ParseScript("Name E\rName F\r", *config);
  EXPECT_EQ(config->settings.name, "F");
}

// The tab inside "Na\tme" is removed before the keyword is looked up, so the line still counts as
// Name. Tab, 0x01 and 0xFC vanish, whereas 0x7F and 0x1F are expected to stay in the value.
TEST(ParseScript, DropsCharactersOutsidePrintableAscii) {
  auto config = NewConfiguration();
  ParseScript("Na\tme \xFCSta\x01tion\x7F\x1F\r\n", *config);
  EXPECT_EQ(config->settings.name, "Station\x7F\x1F");
}

TEST(ParseScript, StopsAtAZeroByte) {
  auto config = NewConfiguration();
  // The explicit length is needed because a C string would end at the zero byte and Name B would
  // never reach the parser. The 18 bytes are 8 for each line, the zero between them and the
  // literal's own terminator.
  const std::string text("Name A\r\n\0Name B\r\n", 18);
  ParseScript(text, *config);
  EXPECT_EQ(config->settings.name, "A");
}

// Replies, prompts, empty lines and an unknown table letter have to pass without effect, even when
// the rest looks like a channel line.
TEST(ParseScript, SkipsWhatItDoesNotKnow) {
  auto config = NewConfiguration();
  const std::string before = testing_support::Written(*config);
  ParseScript("OK\r\n\r\nSaveConfig\r\n>\r\nService mode started\r\nx 1, M=1\r\n", *config);
  EXPECT_EQ(testing_support::Written(*config), before);
}

TEST(ReadSetupLines, ParsesEachLineWhenItsLineFeedArrives) {
  auto config = NewConfiguration();
  std::istringstream in("Name Test\r\nMeasInterval 60\r\nLogInterval 600\r\n");
  EXPECT_TRUE(ReadSetupLines(in, *config));
  EXPECT_EQ(config->settings.name, "Test");
  EXPECT_EQ(config->settings.measInterval, 60);
  EXPECT_EQ(config->settings.logInterval, 600);
}

// The last line has its carriage return, which would be enough for ParseScript, but without a line
// feed it is never handed on and measInterval stays 0.
TEST(ReadSetupLines, IgnoresBytesAfterTheLastLineFeed) {
  auto config = NewConfiguration();
  std::istringstream in("Name Test\r\nMeasInterval 60\r");
  ReadSetupLines(in, *config);
  EXPECT_EQ(config->settings.name, "Test");
  EXPECT_EQ(config->settings.measInterval, 0);
}

// Here the line feeds do arrive, but the lines lack the carriage return that the parser demands,
// so both fields keep their defaults.
TEST(ReadSetupLines, LineFeedOnlyFilesChangeNothing) {
  auto config = NewConfiguration();
  std::istringstream in("Name Test\nMeasInterval 60\n");
  ReadSetupLines(in, *config);
  EXPECT_EQ(config->settings.name, "");
  EXPECT_EQ(config->settings.measInterval, 0);
}

// The line after the long one matters too: it would be misread if the tail of the name were taken
// for a line of its own.
TEST(ReadSetupLines, ReadsLongLinesWhole) {
  auto config = NewConfiguration();
  const std::string name(5000, 'x');
  std::istringstream in("Name " + name + "\r\nMeasInterval 60\r\n");
  ReadSetupLines(in, *config);
  EXPECT_EQ(config->settings.name, name);
  EXPECT_EQ(config->settings.measInterval, 60);
}

}  // namespace
}  // namespace strandix
