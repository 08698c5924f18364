// The emulated logger end to end: a real serial port on its pseudo-terminal, as the program
// talks to it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

#include "device/SerialPort.h"
#include "logger-sim/LoggerSim.h"
#include "sim_test_support.h"

namespace strandix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each test starts its own emulator with StartLogger, opens a real serial port on its
// pseudo-terminal and compares replies as text. The logger's inspection methods show what it
// stored or received, apart from what it answered. The port is declared after the logger, so it is
// destroyed first.
class LoggerSimTest : public ::testing::Test {
 protected:
  // Tests that need other settings start from a copy of Quiet() and change it before this call;
  // later changes go through logger->Configure.
  void StartLogger(LoggerSimSettings settings = Quiet()) {
    logger = std::make_unique<LoggerSimulator>(std::move(settings));
    logger->Start();
    OpenPort(9600);
  }

  // No measurement lines, so that replies stand alone.
  static LoggerSimSettings Quiet() {
    LoggerSimSettings settings;
    settings.liveInterval = 0ms;
    return settings;
  }

  // Also serves to reopen the port at another rate. The timeouts are set again after every open.
  void OpenPort(std::uint32_t baud) {
    OpenEightNoneOne(port, logger->SlavePath(), baud);
    port.SetTimeouts(kJobTimeouts);
  }

  // Drops input left from before, sends, and returns as soon as the expected text is in the reply.
  // Without a match it returns whatever came within the wait, so the caller must check the result,
  // and a test for silence takes the full wait.
  std::string Exchange(const std::string& command, const std::string& expected = "OK\r\n",
                       std::chrono::milliseconds wait = 5s) {
    return testing::Exchange(port, command, expected, wait);
  }

  // Neither sends nor discards anything: for output that follows a plain WriteEx or comes unasked.
  std::string Collect(const std::string& expected, std::chrono::milliseconds wait) {
    return testing::Collect(port, expected, wait);
  }

  // The bare line end and "Exit" bring the logger to a known state first, and their short waits
  // use up any answer. A failed ASSERT here leaves only this helper, not the test.
  // RecordsEveryLineItReceives counts on exactly these three lines.
  void EnterServiceMode() {
    Exchange("\r", "", 100ms);
    Exchange("Exit\r", "", 100ms);
    ASSERT_NE(Exchange("Service\r", "Service mode started").find("Service mode started"),
              std::string::npos);
  }

  std::unique_ptr<LoggerSimulator> logger;
  CSerialPort port;
};

// Asks through a descriptor of its own. O_NOCTTY keeps the device from becoming the test's
// controlling terminal; if the open fails, the answer is false.
bool ExclusiveMode(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  int exclusive = 0;
  if (fd >= 0) ::ioctl(fd, TIOCGEXCL, &exclusive);
  if (fd >= 0) ::close(fd);
  return exclusive != 0;
}

// The emulator keeps a live client's exclusive mode, and lifts the mode a client left behind
// when it died without closing its port.
TEST_F(LoggerSimTest, ExclusiveModeIsLiftedOnlyWhenItsClientIsGone) {
  StartLogger();
  ASSERT_TRUE(ExclusiveMode(logger->SlavePath()));
  EnterServiceMode();  // the emulator's loop has run many times meanwhile
  EXPECT_TRUE(ExclusiveMode(logger->SlavePath()));
  port.Close();

  // A dead client: lock, exclusive mode, then its descriptor goes without clearing the mode.
  const int fd = ::open(logger->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  // The lock goes when its descriptor closes, while exclusive mode belongs to the terminal and can
  // outlast the client.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::ioctl(fd, TIOCEXCL);
  ::close(fd);
  const auto deadline = Clock::now() + 5s;
  // The mode is lifted in the emulator's own loop, so the test polls for up to 5 s instead of
  // checking once.
  while (ExclusiveMode(logger->SlavePath()) && Clock::now() < deadline) {
    logger->Configure([](LoggerSimSettings&) {});  // wakes the emulator's loop
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(ExclusiveMode(logger->SlavePath()));
}

// With a split seed the reply is the same text, but it arrives in many reads.
TEST_F(LoggerSimTest, SplitRepliesArriveInPiecesWithTheSameText) {
  StartLogger();
  EnterServiceMode();
  // The reference text is taken while replies still come unsplit.
  const std::string whole = Exchange("?\r", "\r\nOK\r\n");
  logger->Configure([](LoggerSimSettings& s) { s.splitSeed = 3; });

  // Reads return at once with what has arrived, so each gap between pieces shows.
  port.SetTimeouts({kInfiniteInterval, 0, 0, 0, 0});
  port.DiscardInput();
  port.WriteEx("?\r", 2);
  std::string reply;
  int reads = 0;
  const auto deadline = Clock::now() + 5s;
  while (reply.find("\r\nOK\r\n") == std::string::npos && Clock::now() < deadline) {
    char chunk[4096];
    const std::size_t got = port.ReadEx(chunk, sizeof chunk);
    // Most reads can find nothing, as they return at once; only those that brought bytes count as
    // pieces.
    if (got > 0) ++reads;
    reply.append(chunk, got);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(reply, whole);
  // A lower bound, since pieces that arrive between two reads are joined into one.
  EXPECT_GT(reads, 3) << "the reply came in " << reads << " pieces";
}

TEST_F(LoggerSimTest, HandshakeWithoutPassword) {
  StartLogger();
  const std::string reply = Exchange("Service\r", "started\r\n");
  EXPECT_EQ(reply, "Service mode started\r\n");
  EXPECT_TRUE(logger->InServiceMode());
  EXPECT_NE(Exchange("MeasInterval 30\r").find("OK"), std::string::npos);
  // "Exit" is given no expected text, so the full 200 ms pass before the mode is checked.
  Exchange("Exit\r", "", 200ms);
  EXPECT_FALSE(logger->InServiceMode());
}

TEST_F(LoggerSimTest, ProtectedLoggerWantsItsPassword) {
  auto settings = Quiet();
  settings.password = "s3cret";
  StartLogger(settings);
  // A protected logger sends both lines: it enters service mode and then asks for the password.
  // Waiting for the second makes sure both are in the reply.
  const std::string reply = Exchange("Service\r", "Password Required\r\n");
  EXPECT_NE(reply.find("Service mode started"), std::string::npos);
  EXPECT_NE(reply.find("Password Required"), std::string::npos);

  // Locked: nothing is taken until the password is confirmed.
  EXPECT_EQ(Exchange("Name Locked\r", "OK", 300ms).find("OK"), std::string::npos);
  EXPECT_EQ(Exchange("SecPassConfirm wrong\r", "OK", 300ms).find("OK"), std::string::npos);
  // An empty password must not open the logger either.
  EXPECT_EQ(Exchange("SecPassConfirm \r", "OK", 300ms).find("OK"), std::string::npos);
  EXPECT_EQ(Exchange("SecPassConfirm s3cret\r"), "OK\r\n");
  EXPECT_EQ(Exchange("Name Open\r"), "OK\r\n");
  EXPECT_EQ(logger->ConfigValue("Name"), "Open");

  const std::string security = Exchange("Security?\r", "\r\nOK");
  EXPECT_NE(security.find("Security 1\r\n"), std::string::npos);
  EXPECT_NE(security.find("PasswordRequired\r\n"), std::string::npos);
  EXPECT_EQ(security.find("s3cret"), std::string::npos);  // never given away
}

// All lines go to one logger in turn. The reply form can add a unit, so "MeasInterval 30" comes
// back as "MeasInterval 30 sec", or fields that were not sent, such as A= on analog rows, A=TD on
// "i 15" and L=0 on "o 1".
TEST_F(LoggerSimTest, SentLinesAreKeptAndQueriedBackInReplyForm) {
  StartLogger();
  EnterServiceMode();
  struct Case {
    const char* line;
    const char* query;
    const char* replyLine;
  };
  // Analog rows have two forms here: row 3 carries V, while row 10 carries U, G and R. Some lines
  // end in \r\n instead of \r, and both endings are taken.
  const Case cases[] = {
      {"MeasInterval 30\r", "?\r", "MeasInterval 30 sec\r\n"},
      {"Vref 2499.500\r", "?\r", "Vref 2499.500 mV\r\n"},
      {"Serial1 9600\r", "?\r", "Serial1 9600 bps\r\n"},
      {"ModemInterval 1.500\r", "Modem?\r", "ModemInterval 1.500 hr\r\n"},
      {"ModemOnDuration 15\r", "Modem?\r", "ModemOnDuration 15 min\r\n"},
      {"IPConnect 10.0.0.1\r", "Modem2?\r", "IPConnect 10.0.0.1\r\n"},
      {"Latitude 46.25\r", "System?\r", "Latitude 46.25deg\r\n"},
      {"Altitude 530\r", "System?\r", "Altitude 530m\r\n"},
      {"a 3, M=1, V=0, P=4, O=7\r", "Config1?\r", "a 3, M=1, V=0, P=4, O=7, A=\r\n"},
      {"a 10, M=1, U=1, G=8, R=1, P=2, O=3\r", "Config1?\r",
       "a 10, M=1, U=1, G=8, R=1, P=2, O=3, A=\r\n"},
      {"d 2, M=1, C=1, P=1, O=2\r", "Config2?\r", "d 2, M=1, C=1, P=1, O=2, A=\r\n"},
      {"i 15, B=O1, C=O2, P=1, O=5\r", "Config2?\r", "i 15, B=O1, C=O2, P=1, O=5, A=TD\r\n"},
      {"s 4, M=1, C=2, S=9600, B=8, P=None, T=1, D=WXT520, A=0\r", "Config3?\r",
       "s 4, M=1, C=2, S=9600, B=8, P=None, T=1, D=WXT520, A=0\r\n"},
      {"o 1, I=A3, N=1, X=0, S=0, V=0, P=1, A=Temp\r", "Config4?\r",
       "o 1, I=A3, N=1, X=0, S=0, V=0, P=1, A=Temp, L=0\r\n"},
      {"p 2, 0=-40, 1=0.25, 2=0, 3=0\r", "Config5?\r", "p 2, 0=-40, 1=0.25, 2=0, 3=0\r\n"},
      {"e 1, I=O1, T=MORE, E=60, L=60, M=1, A=30, U=C, B=0000000000000001\r",
       "EarlyWarning?\r", "e 1, I=O1, T=MORE, E=60, L=60, M=1, A=30, U=C, B=0000000000000001\r\n"},
      {"SmsNumber 3 +41791234567\r", "EarlyWarning?\r", "SmsNumber 3 +41791234567\r\n"},
      {"EWS 1\r\n", "EarlyWarning?\r", "EWS 1\r\n"},
      {"Date 1.2.2027\r\n", "??\r", "Date 1.2.2027\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Exchange(c.line), "OK\r\n");
    // Waiting for OK on a line of its own collects the whole reply, so the search below does not
    // run on a part of it.
    const std::string reply = Exchange(c.query, "\r\nOK\r\n");
    EXPECT_NE(reply.find(c.replyLine), std::string::npos) << reply;
    EXPECT_EQ(reply.substr(reply.size() - 4), "OK\r\n");
  }
}

TEST_F(LoggerSimTest, FirstQueryReportsTheReplyOnlyLines) {
  auto settings = Quiet();
  settings.serialNumber = "AB0712345";
  settings.firmware = "3.02";
  StartLogger(settings);
  EnterServiceMode();
  const std::string reply = Exchange("?\r", "\r\nOK\r\n");
  // A search limited to position 0 is a prefix test: serial number and version must be the first
  // two lines, in this order.
  EXPECT_EQ(reply.rfind("SN AB0712345\r\nVersion 3.02\r\n", 0), 0u) << reply;
  // Only the form of the date and time is checked, as no clock value was set.
  EXPECT_TRUE(std::regex_search(Exchange("??\r", "\r\nOK\r\n"),
                                std::regex("Date \\d\\d\\.\\d\\d\\.\\d{4}\r\nTime \\d\\d:\\d\\d:\\d\\d\r\n")));
  EXPECT_NE(Exchange("System?\r", "\r\nOK\r\n").find("DisplaySize 1\r\n"), std::string::npos);
}

TEST_F(LoggerSimTest, EveryQueryEndsWithOk) {
  StartLogger();
  EnterServiceMode();
  for (const char* query : {"?", "Config1?", "Config2?", "Config3?", "Config4?", "Config5?",
                            "EarlyWarning?", "Modem?", "Modem2?", "System?", "Security?", "??"}) {
    const std::string reply = Exchange(std::string(query) + "\r", "\r\nOK\r\n");
    EXPECT_GE(reply.size(), 6u) << query;
    // The end mark is six bytes. It is checked again because Exchange also returns a reply that
    // ran out of time.
    EXPECT_EQ(reply.substr(reply.size() - 6), "\r\nOK\r\n") << query;
  }
}

TEST_F(LoggerSimTest, UnknownLinesAndRowsAreRefused) {
  StartLogger();
  EnterServiceMode();
  // One unknown keyword, then numbers outside their tables: analog row 21, output row 0 and SMS
  // number 17.
  for (const char* line : {"Bogus 1\r", "a 21, M=1\r", "o 0, I=A1\r", "SmsNumber 17 1\r"}) {
    EXPECT_EQ(Exchange(line, "\r\n"), "ERROR\r\n") << line;
  }
}

TEST_F(LoggerSimTest, SerialDriverListAndSaveConfig) {
  auto settings = Quiet();
  settings.serialDrivers = {{1, 1, "Drv"}, {2, 0, "Val"}};
  // With echo on, each command comes back as a line of its own ahead of the reply, so the expected
  // texts below begin with the command.
  settings.echo = true;
  StartLogger(settings);
  EnterServiceMode();
  EXPECT_EQ(Exchange("SerialDriver?\r", "\r\nOK"),
            "SerialDriver?\r\n1,1,Drv\r\n2,0,Val\r\nOK\r\n");
  EXPECT_EQ(Exchange("SaveConfig\r"), "SaveConfig\r\nOK\r\n");
  EXPECT_EQ(logger->SaveCount(), 1);
}

// Two values are changed first so that the reset has something to undo. The reply lists the
// defaults with units ("60 sec"), while the stored value is the bare "60".
TEST_F(LoggerSimTest, SetDefaultConfigResetsAndReports) {
  StartLogger();
  EnterServiceMode();
  Exchange("MeasInterval 5\r");
  Exchange("a 1, M=1\r");
  const std::string reply = Exchange("SetDefaultConfig\r", "\r\nOK\r\n");
  EXPECT_NE(reply.find("MeasInterval 60 sec\r\n"), std::string::npos);
  EXPECT_NE(reply.find("NetworkType ALL\r\n"), std::string::npos);
  EXPECT_EQ(logger->ConfigValue("MeasInterval"), "60");
  EXPECT_EQ(logger->ConfigChannelLine('a', 1), "a 1, M=0, V=0, P=1, O=0, A=");
}

TEST_F(LoggerSimTest, DeleteIntMemoryCountsUpToSixty) {
  auto settings = Quiet();
  // Steps of 25 give 25, 50 and then 75, which is held at 60; reaching 60 ends the count.
  settings.memoryDeleteStep = 25;
  settings.memoryDeleteInterval = 20ms;
  StartLogger(settings);
  EnterServiceMode();
  // The second argument is the number of bytes, line end included: 15 letters and \r make 16.
  port.WriteEx("DeleteIntMemory\r", 16);
  EXPECT_EQ(Collect("MemoryDelete 60\r\n", 10s),
            "MemoryDelete 25\r\nMemoryDelete 50\r\nMemoryDelete 60\r\n");
}

TEST_F(LoggerSimTest, LiveStreamInNormalModeStopsInServiceMode) {
  auto settings = Quiet();
  settings.liveInterval = 50ms;
  settings.liveValues = {"1.5", "-2"};
  StartLogger(settings);
  const std::regex blanks("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d 1\\.5 -2\r\n");
  const std::string stream = Collect("\r\n", 10s);
  // One read can bring more than a line, so the text is cut after the first line end before the
  // full match.
  EXPECT_TRUE(std::regex_match(stream.substr(0, stream.find("\r\n") + 2), blanks)) << stream;

  EnterServiceMode();
  // Format 1 puts commas where the first stream had blanks.
  EXPECT_EQ(Exchange("DataFormat 1\r"), "OK\r\n");
  // 300 ms is six live intervals, long enough for a running stream to show.
  EXPECT_EQ(Collect("", 300ms), "");  // quiet while in service mode
  port.WriteEx("Exit\r", 5);
  const std::string csv = Collect("\r\n", 10s);
  EXPECT_TRUE(std::regex_search(
      csv, std::regex("\\d\\d\\.\\d\\d\\.\\d{4},\\d\\d:\\d\\d:\\d\\d,1\\.5,-2\r\n")))
      << csv;
}

TEST_F(LoggerSimTest, RecordsEveryLineItReceives) {
  StartLogger();
  EnterServiceMode();
  Exchange("EWS 0\r\n");
  Exchange("SecPassConfirm x\r", "\r\n");
  EXPECT_TRUE(logger->WaitForReceived(
      [](const auto& lines) { return lines.size() >= 5; }, 5s));
  // The first three lines come from EnterServiceMode, the bare \r being recorded as an empty line.
  // The \r\n after "EWS 0" ends one line and does not add an empty one.
  EXPECT_EQ(logger->ReceivedLines(),
            (std::vector<std::string>{"", "Exit", "Service", "EWS 0", "SecPassConfirm x"}));
}

TEST_F(LoggerSimTest, KnobsSilenceDelayAndUnansweredLines) {
  auto settings = Quiet();
  // An entry can be a setting's keyword, whatever value follows it, or a whole query.
  settings.unanswered = {"MeasInterval", "Config3?"};
  StartLogger(settings);
  EnterServiceMode();
  EXPECT_EQ(Exchange("MeasInterval 1\r", "OK", 300ms), "");
  EXPECT_EQ(Exchange("Config3?\r", "OK", 300ms), "");
  EXPECT_EQ(logger->ConfigValue("MeasInterval"), "60");  // not taken either
  EXPECT_EQ(Exchange("LogInterval 1\r"), "OK\r\n");

  logger->Configure([](LoggerSimSettings& s) { s.replyDelay = 400ms; });
  const auto start = Clock::now();
  EXPECT_EQ(Exchange("LogInterval 2\r"), "OK\r\n");
  // The limit lies 20 ms under the set delay to leave room for timing differences.
  EXPECT_GE(Clock::now() - start, 380ms);

  logger->Configure([](LoggerSimSettings& s) {
    s.replyDelay = 0ms;
    s.silent = true;
  });
  EXPECT_EQ(Exchange("Service\r", "started", 300ms), "");
  // Silence stops the answers, not the recording. The last line before this was "LogInterval 2",
  // so "Service" at the end can only be the new one.
  EXPECT_TRUE(logger->WaitForReceived(
      [](const auto& lines) { return lines.back() == "Service"; }, 5s));
}

TEST_F(LoggerSimTest, RefusedLinesGetErrorAndKeepTheOldValue) {
  auto settings = Quiet();
  // An entry is a keyword alone, or a keyword with its row or number.
  settings.refused = {"MeasInterval", "a 3", "SmsNumber 2"};
  StartLogger(settings);
  EnterServiceMode();
  // Waits for any line end, since the default "OK" would not come and the whole wait would pass.
  EXPECT_EQ(Exchange("MeasInterval 1\r", "\r\n", 1s), "ERROR\r\n");
  EXPECT_EQ(logger->ConfigValue("MeasInterval"), "60");
  EXPECT_EQ(Exchange("a 3, M=1, V=1, P=2, O=0\r", "\r\n", 1s), "ERROR\r\n");
  EXPECT_EQ(logger->ConfigChannelLine('a', 3), "a 3, M=0, V=0, P=1, O=0, A=");
  EXPECT_EQ(Exchange("SmsNumber 2 +4179\r", "\r\n", 1s), "ERROR\r\n");
  // This number was never set, so the old value is the empty text.
  EXPECT_EQ(logger->ConfigValue("SmsNumber 2"), "");
  // Only the named row or number: its neighbours with longer numbers are taken.
  EXPECT_EQ(Exchange("a 13, M=1, U=0, G=1, R=0, P=1, O=0\r"), "OK\r\n");
  EXPECT_EQ(Exchange("SmsNumber 12 +4179\r"), "OK\r\n");
  EXPECT_EQ(Exchange("MeasIntervalX 1\r", "\r\n", 1s), "ERROR\r\n");  // no such setting
  EXPECT_EQ(Exchange("LogInterval 1\r"), "OK\r\n");
}

// Unlike a refusal, this answer looks like success: OK shows only that the line was answered, and
// the stored value must be read to see that it was not taken.
TEST_F(LoggerSimTest, IgnoredLinesGetOkAndKeepTheOldValue) {
  auto settings = Quiet();
  settings.ignored = {"MeasInterval", "a 3"};
  StartLogger(settings);
  EnterServiceMode();
  EXPECT_EQ(Exchange("MeasInterval 1\r"), "OK\r\n");
  EXPECT_EQ(logger->ConfigValue("MeasInterval"), "60");
  EXPECT_EQ(Exchange("a 3, M=1, V=1, P=2, O=0\r"), "OK\r\n");
  EXPECT_EQ(logger->ConfigChannelLine('a', 3), "a 3, M=0, V=0, P=1, O=0, A=");
  EXPECT_EQ(Exchange("LogInterval 1\r"), "OK\r\n");
  EXPECT_EQ(logger->ConfigValue("LogInterval"), "1");
}

TEST_F(LoggerSimTest, DroppedLineStopsMidReply) {
  StartLogger();
  EnterServiceMode();
  // Counting starts here and not with the handshake: "a 1, M=0, " is exactly 10 bytes. After that
  // the line stays dead, as the next query shows.
  logger->Configure([](LoggerSimSettings& s) { s.dropLineAfterBytes = 10; });
  EXPECT_EQ(Exchange("Config1?\r", "OK", 500ms), "a 1, M=0, ");
  EXPECT_EQ(Exchange("?\r", "OK", 300ms), "");
}

TEST_F(LoggerSimTest, HangUpMakesTheClientsReadFail) {
  StartLogger();
  logger->HangUp();
  char buffer[16];
  // The failure need not come on the first read, so up to 100 are tried and one exception is
  // enough.
  EXPECT_THROW(
      {
        for (int i = 0; i < 100; ++i) port.ReadEx(buffer, sizeof buffer);
      },
      CSerialException);
}

TEST_F(LoggerSimTest, AfterSerial2ItTalksAtThatRate) {
  auto settings = Quiet();
  settings.enforceLineRate = true;
  settings.lineRate = 9600;
  StartLogger(settings);
  EnterServiceMode();
  port.WriteEx("Serial2 19200\r", 14);
  // The OK for the change still arrives at the old rate; the new rate holds from then on.
  EXPECT_EQ(Collect("OK\r\n", 5s), "OK\r\n");
  EXPECT_EQ(logger->LineRate(), 19200u);

  // Still at 9600 the client is not understood; reopened at the new rate it is.
  EXPECT_EQ(Exchange("SaveConfig\r", "OK", 300ms), "");
  OpenPort(19200);
  EXPECT_EQ(Exchange("SaveConfig\r"), "OK\r\n");
  // A count of one confirms that the SaveConfig sent at the old rate was not carried out.
  EXPECT_EQ(logger->SaveCount(), 1);
}

// Service mode belongs to the logger, not to the connection: closing the port does not end it, so
// no new "Service" is needed after the reopen.
TEST_F(LoggerSimTest, ClientMayCloseAndReopen) {
  StartLogger();
  EnterServiceMode();
  port.Close();
  OpenPort(9600);
  EXPECT_EQ(Exchange("SaveConfig\r"), "OK\r\n");  // still in service mode
}

}  // namespace
}  // namespace strandix
