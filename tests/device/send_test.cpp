// The send job on a scripted logger and the virtual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "ScriptedJobRig.h"
#include "device/Jobs.h"

namespace strandix {
namespace {

using testing::ScriptedJobRig;

// Runs the send job against a scripted logger and checks three records it leaves: the lines
// written to the port, the rates the port was opened at, and what the host was shown. The fixture
// gives the PC link, Serial1 and Serial2 three different rates, so an assertion on a rate also
// tells which setting it came from. A test adjusts the configuration or the logger's script first,
// then calls Run(), then reads the records. Tests that run the job more than once reset the
// records and the PC baud between runs, because the rig is shared within one test.
class SendTest : public ::testing::Test, protected ScriptedJobRig {
 protected:
  // 9600 is the rate the PC starts at, 19200 is what pcBaud must hold afterwards and 57600 is the
  // rate of the second open. The object from Lock() goes out of scope with the constructor, before
  // a test body locks again.
  SendTest() {
    UseNewConfiguration("COM3", "9600");
    auto config = configuration.Lock();
    config->settings.serial1 = "19200";
    config->settings.serial2 = "57600";
  }

  // Checks on the way out that no busy flag is left set, so tests of refused and unanswered sends
  // cover that too.
  JobResult Run() {
    JobResult result = RunJob(RunSendJob, BusySend);
    EXPECT_FALSE(link.Busy().Any());
    return result;
  }

  // Keeps the order of sending and includes repeated attempts. rfind with position 0 matches at
  // the start of the line alone, and a trailing space in the prefix matters: "Time " leaves out
  // "TimeServer" and "TimeZone".
  std::vector<std::string> Written(std::string_view prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : port.written) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

};

TEST_F(SendTest, ConfirmedSendStoresTheConfigurationAtTheNewRate) {
  const JobResult result = Run();
  EXPECT_EQ(result.status, JobOk);
  EXPECT_TRUE(result.failedCommands.empty());
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(host.failedLists.empty());
  EXPECT_EQ(host.progress.back(), 0);
  EXPECT_EQ(host.refreshes, 0);
  EXPECT_EQ(configuration.Lock()->pcLink.pcBaud, "19200");
  // Together with the exact tail checked below, which holds two "SaveConfig" lines, this count
  // proves that nothing is stored before the rate change.
  EXPECT_EQ(std::count(port.written.begin(), port.written.end(), "SaveConfig\r"), 2);
  ASSERT_EQ(port.opens.size(), 2u);
  EXPECT_EQ(port.opens[0].baud, 9600u);
  EXPECT_EQ(port.opens[1].baud, 57600u);
  EXPECT_EQ(port.opens[1].port, 3);

  // The order around the rate change: "Serial2" ends phase 1, phase 2 stores and sets EWS.
  const auto serial2 = std::find(port.written.begin(), port.written.end(), "Serial2 57600\r");
  ASSERT_NE(serial2, port.written.end());
  // The comparison runs to the end of the record, so "Exit" must be the last line. The "EWS 0" of
  // phase 2 ends in "\r\n", unlike the one that opens phase 1.
  EXPECT_EQ(std::vector<std::string>(serial2, port.written.end()),
            (std::vector<std::string>{"Serial2 57600\r", "\r", "SaveConfig\r", "EWS 0\r\n", "\r",
                                      "SaveConfig\r", "Exit\r"}));
  EXPECT_EQ(port.written[3], "EWS 0\r");  // the first line after the handshake
}

TEST_F(SendTest, LinesFollowTheFixedOrder) {
  Run();
  std::vector<std::string> firstWords;
  // Cuts at the first space or carriage return: "EWS 0\r" becomes "EWS", and a bare "\r" becomes
  // an empty word, which the one-letter filter below passes over.
  for (const std::string& line : port.written) firstWords.push_back(line.substr(0, line.find_first_of(" \r")));
  const std::vector<std::string> expectedOrder = {
      "EWS", "Name", "MeasInterval", "MeasDelay", "RepInterval", "LogInterval", "Serial1", "DataFormat",
      "RS485Address", "RS485", "ModemInterval", "ModemOnTime", "ModemOnDuration", "ModemPIN", "APN", "IP",
      "EmailFrom", "EmailTo", "UserName", "Password", "TimeServer", "TimeZone", "Ftp", "Attachement",
      "NetworkType", "Operator", "SecurePassword", "Security"};
  // Skips the three handshake lines and compares the next 28 words; the record must hold at least
  // 31 lines for this range to be valid.
  EXPECT_EQ(std::vector<std::string>(firstWords.begin() + 3, firstWords.begin() + 3 + expectedOrder.size()),
            expectedOrder);
  std::vector<std::string> tables;
  for (const std::string& word : firstWords) {
    // Collapses a run of equal letters into one entry, so the 16 "p" lines count once. A table
    // that was interrupted and resumed would show up twice and fail the comparison.
    if (word.size() == 1 && (tables.empty() || tables.back() != word)) tables.push_back(word);
  }
  EXPECT_EQ(tables, (std::vector<std::string>{"a", "d", "i", "s", "o", "e", "p"}));
  const std::vector<std::string> polynomials = Written("p ");
  ASSERT_EQ(polynomials.size(), 16u);
  // The polynomials go out from 16 down to 1. The comma in the prefix keeps "p 1," from matching
  // "p 16,".
  EXPECT_EQ(polynomials.front().rfind("p 16,", 0), 0u);
  EXPECT_EQ(polynomials.back().rfind("p 1,", 0), 0u);
  EXPECT_EQ(Written("SmsNumber").size(), 16u);
  EXPECT_EQ(Written("a ").front().back(), '\r');
}

TEST_F(SendTest, ProgressMovesBackTwice) {
  Run();
  const std::vector<int>& p = host.progress;
  auto follows = [&](int from, int to) {
    // With a two-argument predicate, adjacent_find looks for a neighbouring pair in order, so
    // follows(66, 60) holds only when 60 is reported directly after 66.
    return std::adjacent_find(p.begin(), p.end(), [&](int a, int b) { return a == from && b == to; }) != p.end();
  };
  EXPECT_TRUE(follows(66, 60));
  EXPECT_TRUE(follows(95, 94));
  EXPECT_EQ(p.front(), 1);
}

// Each refused line appears once in the result, however often it was tried, and the host gets the
// same list in a single call. The mail password is listed as "Password\r", without its value, so
// it does not reach the screen through the list.
TEST_F(SendTest, RejectedLinesAreListedAndTheSendGoesOn) {
  configuration.Lock()->settings.measInterval = 600;
  configuration.Lock()->settings.password = "mail-secret";
  logger.refuses = [](const std::string& line) {
    return line == "MeasInterval 600\r" || line.rfind("Password ", 0) == 0;
  };
  const JobResult result = Run();
  EXPECT_EQ(result.status, JobOk);
  const std::vector<std::string> expected{"MeasInterval 600\r", "Password\r"};
  EXPECT_EQ(result.failedCommands, expected);
  ASSERT_EQ(host.failedLists.size(), 1u);
  EXPECT_EQ(host.failedLists[0], expected);
  EXPECT_EQ(std::count(port.written.begin(), port.written.end(), "SaveConfig\r"), 2);
}

// Unlike other refused lines, a refused SMS number ends its group: numbers 1 and 2 are accepted, 3
// is refused, and 4 onwards are not sent.
TEST_F(SendTest, SmsNumbersStopAtTheFirstRefusal) {
  {
    auto config = configuration.Lock();
    // The array counts from 0 and the lines from 1, so smsNumbers[2], ending in 2, travels as
    // "SmsNumber 3".
    for (int n = 0; n < kSmsNumbers; ++n) config->smsNumbers[n] = "+4179000000" + std::to_string(n);
  }
  logger.refuses = [](const std::string& line) { return line.rfind("SmsNumber 3 ", 0) == 0; };
  const JobResult result = Run();
  std::vector<std::string> sms = Written("SmsNumber");
  sms.erase(std::unique(sms.begin(), sms.end()), sms.end());  // a refused line is tried three times
  EXPECT_EQ(sms.size(), 3u);
  EXPECT_EQ(result.failedCommands, (std::vector<std::string>{"SmsNumber 3 +41790000002\r"}));
}

// The line would be 136 characters with its keyword and line end. It is listed in full, not
// shortened, and does not change the job's status.
TEST_F(SendTest, OverlongLineIsNotSentButListed) {
  configuration.Lock()->settings.name = std::string(130, 'N');
  const JobResult result = Run();
  EXPECT_TRUE(Written("Name").empty());
  EXPECT_EQ(result.failedCommands, (std::vector<std::string>{"Name " + std::string(130, 'N') + "\r"}));
  EXPECT_EQ(result.status, JobOk);
}

// The script compares whole lines, so the first "EWS 0\r" passes and just the "\r\n" form is
// refused. That form is listed twice, which shows the list keeps duplicates.
TEST_F(SendTest, FailedLinesKeepTheirOwnLineEnds) {
  logger.refuses = [](const std::string& line) { return line == "EWS 0\r\n" || line.rfind("Name ", 0) == 0; };
  const JobResult result = Run();
  EXPECT_EQ(result.failedCommands, (std::vector<std::string>{"Name \r", "EWS 0\r\n", "EWS 0\r\n"}));
}

struct Serial2Case {
  const char* name;
  std::string serial2;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the short name in place
// of the object's bytes.
void PrintTo(const Serial2Case& c, std::ostream* os) { *os << c.name; }

// SendTest already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class UnsendableSerial2Test : public SendTest, public ::testing::WithParamInterface<Serial2Case> {};

// The logger never got the new rate: the line is listed and the configuration is still stored,
// at the rate the logger talks at.
TEST_P(UnsendableSerial2Test, IsListedAndThePortIsNotReopenedAtIt) {
  configuration.Lock()->settings.serial2 = GetParam().serial2;
  const JobResult result = Run();
  EXPECT_EQ(result.failedCommands, (std::vector<std::string>{"Serial2 " + GetParam().serial2 + "\r"}));
  ASSERT_EQ(port.opens.size(), 2u);
  EXPECT_EQ(port.opens[1].baud, 9600u);
  EXPECT_EQ(std::count(port.written.begin(), port.written.end(), "SaveConfig\r"), 2);
  EXPECT_EQ(configuration.Lock()->pcLink.pcBaud, "19200");
}

// Both values begin with 57600, so a rate taken from the leading digits of the first would look
// valid. The expected 9600 shows that an unsent line must not decide the reopening.
INSTANTIATE_TEST_SUITE_P(Rates, UnsendableSerial2Test,
                         ::testing::Values(Serial2Case{"BeyondSingleBytes", "57600\u20ac"},
                                           Serial2Case{"TooLong", "57600" + std::string(130, '0')}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendTest, LargeNumbersAreSentWhole) {
  configuration.Lock()->settings.measInterval = -2147483647;
  Run();
  EXPECT_EQ(Written("MeasInterval"), (std::vector<std::string>{"MeasInterval -2147483647\r"}));
}

// Date and time are decided separately. In the second case the empty year sends the date to the PC
// clock while the complete typed time is still used, although both flags are set.
TEST_F(SendTest, DateAndTimeLines) {
  struct Case {
    const char* name;
    Flag setTime, setSystemTime;
    const char* year;
    bool pcDate, typedDate, typedTime;
  };
  const Case cases[] = {
      {"typed", 1, 0, "2026", false, true, true},
      {"typed but incomplete falls back to the PC", 1, 1, "", true, false, true},
      {"PC clock", 0, 1, "2026", true, false, false},
      {"neither", 0, 0, "2026", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lines of the previous case would otherwise be counted by Written().
    port.written.clear();
    {
      auto config = configuration.Lock();
      // The previous run left pcBaud at Serial1's 19200, so each case is put back to the starting
      // rate.
      config->pcLink.pcBaud = "9600";
      config->pcLink.setTime = c.setTime;
      config->pcLink.setSystemTime = c.setSystemTime;
      config->settings.dateDay = "5";
      config->settings.dateMonth = "7";
      config->settings.dateYear = c.year;
      config->settings.timeHour = "8";
      config->settings.timeMinute = "9";
      config->settings.timeSecond = "10";
    }
    const std::time_t seconds = std::time(nullptr);
    std::tm now{};
    localtime_r(&seconds, &now);
    Run();
    const std::vector<std::string> dates = Written("Date ");
    const std::vector<std::string> times = Written("Time ");
    if (c.typedDate) {
      // Typed values go out without padding and end in "\r\n"; values from the PC clock end in
      // "\r".
      EXPECT_EQ(dates, (std::vector<std::string>{"Date 5.7.2026\r\n"}));
    } else if (c.pcDate) {
      EXPECT_EQ(dates, (std::vector<std::string>{"Date " + std::to_string(now.tm_mday) + "." +
                                                 std::to_string(now.tm_mon + 1) + "." +
                                                 std::to_string(now.tm_year + 1900) + "\r"}));
    } else {
      EXPECT_TRUE(dates.empty());
    }
    if (c.typedTime) {
      EXPECT_EQ(times, (std::vector<std::string>{"Time 8:9:10\r\n"}));
    } else if (c.pcDate) {
      // The second at which the job reads the clock is not predicted here, so the check covers the
      // number of lines and the line end.
      ASSERT_EQ(times.size(), 1u);
      EXPECT_EQ(times[0].back(), '\r');
      EXPECT_EQ(times[0].find('\n'), std::string::npos);
    } else {
      EXPECT_TRUE(times.empty());
    }
  }
}

// The lines before the clock take many seconds; the clock is read right before the date line
// is sent, once for both lines, so a send that starts before midnight sets the new day's date
// together with the new day's time.
TEST_F(SendTest, ClockIsReadRightBeforeTheDateLine) {
  std::tm start{};
  start.tm_year = 2026 - 1900;
  start.tm_mon = 11;
  start.tm_mday = 31;
  start.tm_hour = 23;
  start.tm_min = 59;
  start.tm_sec = 55;
  start.tm_isdst = -1;
  // Five seconds before midnight: the lines ahead of the date must take longer than that on the
  // virtual clock for the expected date to be 1.1.2027.
  clock.SetWallTime(std::mktime(&start));
  {
    auto config = configuration.Lock();
    config->pcLink.setTime = 0;
    config->pcLink.setSystemTime = 1;
  }
  std::time_t dateSentAt = 0;
  const auto answer = port.answer;
  // Wraps the rig's own answer function to note the virtual time when the date line arrives. The
  // original is captured as a copy, since calling through port.answer would call this wrapper
  // again.
  port.answer = [&, answer](const std::string& command) {
    if (command.rfind("Date ", 0) == 0) {
      std::tm now = clock.LocalTime();
      dateSentAt = std::mktime(&now);
    }
    return answer(command);
  };
  Run();
  const std::vector<std::string> dates = Written("Date ");
  const std::vector<std::string> times = Written("Time ");
  ASSERT_EQ(dates.size(), 1u);
  ASSERT_EQ(times.size(), 1u);
  std::tm sent{};
  sent.tm_isdst = -1;
  ASSERT_EQ(std::sscanf(dates[0].c_str(), "Date %d.%d.%d", &sent.tm_mday, &sent.tm_mon, &sent.tm_year), 3);
  ASSERT_EQ(std::sscanf(times[0].c_str(), "Time %d:%d:%d", &sent.tm_hour, &sent.tm_min, &sent.tm_sec), 3);
  // Back to the ranges of std::tm: month 1 becomes 0 and year 2027 becomes 127.
  sent.tm_mon -= 1;
  sent.tm_year -= 1900;
  const std::time_t sentTime = std::mktime(&sent);
  EXPECT_EQ(dates[0], "Date 1.1.2027\r");
  // The two lines are joined into one moment, which may lie at most one second before the date
  // line was sent. A time read noticeably later than the date would break the upper bound.
  EXPECT_LE(sentTime, dateSentAt);
  EXPECT_GE(sentTime, dateSentAt - 1);
}

TEST_F(SendTest, ProtectedLoggerIsConfirmedWithoutADialog) {
  logger.password = "secret";
  struct Case {
    std::string stored;
    int status;
  };
  for (const Case& c : {Case{"secret", JobOk}, Case{"", JobPasswordRefused}}) {
    SCOPED_TRACE(c.stored);
    port.written.clear();
    host.messages.clear();
    configuration.Lock()->settings.securePassword = c.stored;
    configuration.Lock()->pcLink.pcBaud = "9600";
    EXPECT_EQ(Run().status, c.status);
    EXPECT_EQ(host.passwordPrompts, 0);
    // With a protected logger the confirmation takes the place of "EWS 0" as the first line after
    // the handshake.
    EXPECT_EQ(port.written[3], "SecPassConfirm " + c.stored + "\r");
    if (c.status != JobOk) {
      // Nothing after the refused confirmation (tried three times).
      EXPECT_EQ(port.written.back(), "SecPassConfirm \r");
      // Three handshake lines plus three attempts at the confirmation.
      EXPECT_EQ(port.written.size(), 6u);
      EXPECT_EQ(host.messages, (std::vector<std::string>{"Security Password Required or Incorrect\r\n"}));
    }
  }
}

// pcBaud moves to Serial1 even when the logger never answered, so a following job starts from
// 19200, not from the rate this one tried.
TEST_F(SendTest, FailedSendStillSetsThePcBaudToSerial1) {
  logger.silent = true;
  EXPECT_EQ(Run().status, JobNoResponse);
  EXPECT_EQ(configuration.Lock()->pcLink.pcBaud, "19200");
  EXPECT_FALSE(port.IsPortOpen());  // a failed job leaves the port closed
  EXPECT_EQ(host.messages, (std::vector<std::string>{"No Response from Datalogger"}));
}

}  // namespace
}  // namespace strandix
