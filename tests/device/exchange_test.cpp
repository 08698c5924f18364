// The command exchange on a scripted link with a virtual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ScriptedLink.h"
#include "device/DeviceLink.h"

namespace strandix {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedLink;

// Drives DeviceLink's command exchange against a ScriptedLink, whose answer function plays the
// logger, and checks the result, the bytes written, the number of reads and the virtual time
// spent. ExchangeCommand gives 0 when the expected text was found and 1 when the attempts ran out.
// Time moves only on the FakeClock, so long time-outs cost no real waiting. Two closing tests use
// ReplyBuffer and PortHandOff directly, the latter with a real thread and real sleeps.
class ExchangeTest : public ::testing::Test {
 protected:
  // The order matters: port refers to clock, and link refers to both.
  FakeClock clock;
  ScriptedLink port{clock};
  DeviceLink link{port, clock};

  // Measures from the clock's epoch, so the expected times hold only for a clock that starts
  // there.
  std::chrono::milliseconds Elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch());
  }
};

TEST_F(ExchangeTest, EmptyExpectedOnlySendsAndWaits) {
  // Ten polls are allowed, yet nothing is read: with no expected text the call ends after the 50
  // ms wait.
  EXPECT_EQ(link.ExchangeCommand("\r", "", 10), 0);
  EXPECT_EQ(port.written, (std::vector<std::string>{"\r"}));
  EXPECT_EQ(port.reads, 0);
  EXPECT_EQ(Elapsed(), 50ms);
}

TEST_F(ExchangeTest, ExpectedTextInTheReplyEndsThePolling) {
  port.answer = [](const std::string&) { return std::string("Config1?\r\nMeasInterval 60\r\nOK\r\n"); };
  EXPECT_EQ(link.ExchangeCommand("Config1?\r", "\r\nOK", 20), 0);
  EXPECT_EQ(port.written.size(), 1u);
  EXPECT_NE(link.Reply().Text().find("MeasInterval 60"), std::string_view::npos);
}

TEST_F(ExchangeTest, AnswerOnlyInTheSecondAttemptSendsTheCommandTwice) {
  int calls = 0;
  // The first attempt meets silence until its polls run out; the second gets the OK.
  port.answer = [&](const std::string&) { return ++calls == 2 ? std::string("OK\r\n") : std::string(); };
  EXPECT_EQ(link.ExchangeCommand("SaveConfig\r", "OK", 10), 0);
  EXPECT_EQ(port.written, (std::vector<std::string>{"SaveConfig\r", "SaveConfig\r"}));
  EXPECT_EQ(link.ExtraDelay(), 100);  // the failed first attempt lengthened the next wait
}

TEST_F(ExchangeTest, SilentLoggerGetsThreeAttemptsOfMaxPollsPlusOneReads) {
  constexpr int kPolls = 1000;
  // An empty command only listens. The polls come to 3 * 1001 = 3003 reads, and the time to 350 +
  // 3003 * 101 = 303653 virtual milliseconds.
  EXPECT_EQ(link.ExchangeCommand("", "MemoryDelete", kPolls), 1);
  EXPECT_EQ(port.reads, 3 * (kPolls + 1));
  // 50, 150 and 150 ms of waiting, a 1 ms pause and a 100 ms read per poll.
  EXPECT_EQ(Elapsed(), 350ms + 3 * (kPolls + 1) * 101ms);
}

TEST_F(ExchangeTest, EchoOfTheCommandNeverCountsAsTheAnswer) {
  struct Case {
    const char* command;
    const char* reply;
    int expected;
  };
  const Case cases[] = {
      {"Name TOKYO\r", "Name TOKYO\r\n", 1},            // echo only: no answer
      {"Name TOKYO\r", "Name TOKYO\r\nOK\r\n", 0},      // echo, then the answer
      {"Name TOKYO\r", "Name TOK", 1},                  // echo still arriving
      {"Operator OK\r", "\r\nOperator OK\r\n", 1},      // echo after a blank line
      {"Name TOKYO\r", "OK\r\n", 0},                    // no echo at all
      {"APN web\r", "APN web\r\nERROR: OK-less\r\n", 1},  // an OK inside a line is no answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // The same reply comes to every attempt, so a result of 1 means that no attempt took it for an
    // answer.
    port.answer = [&](const std::string&) { return std::string(c.reply); };
    EXPECT_EQ(link.ExchangeCommand(c.command, "OK", 2), c.expected);
  }
}

// One reply and the verdict on it: result is 0 if the expected text must be found and 1 if it must
// not.
struct LineStartCase {
  const char* name;
  std::string command;
  std::string expected;
  std::string reply;
  int result;
};

void PrintTo(const LineStartCase& c, std::ostream* os) { *os << c.name; }

class ExpectedAtLineStartTest : public ExchangeTest, public ::testing::WithParamInterface<LineStartCase> {};

// The reply arrives in 128-byte reads; an "OK" inside a value of the first read must not end
// the wait, or the rest of the reply is lost.
TEST_P(ExpectedAtLineStartTest, OnlyALineThatStartsWithTheAnswerCounts) {
  const LineStartCase& c = GetParam();
  port.answer = [&](const std::string&) { return c.reply; };
  EXPECT_EQ(link.ExchangeCommand(c.command, c.expected, 10), c.result);
  // When the answer is found, the buffer must hold the whole reply, which proves that the wait did
  // not end at an earlier OK.
  if (c.result == 0) {
    EXPECT_EQ(link.Reply().Text(), c.reply);
  }
}

// Longer than one 128-byte read. After "Name TOKYO\r\n" (12 bytes) the first read takes 116 of the
// x, so the real OK comes only with the second.
const std::string kLongTail(200, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpectedAtLineStartTest,
    ::testing::Values(
        LineStartCase{"ValueHoldingOk", "?\r", "OK", "Name TOKYO\r\n" + kLongTail + "\r\nOK\r\n", 0},
        LineStartCase{"ValueHoldingOkNoAnswer", "?\r", "OK", "Name BROOKLYN\r\nOperator TOKYO-TEL\r\n", 1},
        LineStartCase{"SetDefaultReport", "SetDefaultConfig\r", "OK",
                      "Operator TOKYO-TEL\r\n" + kLongTail + "\r\nOK\r\n", 0},
        LineStartCase{"OkAtTheStartOfTheReply", "SaveConfig\r", "OK", "OK\r\n", 0},
        LineStartCase{"OkAfterACarriageReturnOnly", "SaveConfig\r", "OK", "\rOK", 0},
        LineStartCase{"OkAfterALineFeedOnly", "SaveConfig\r", "OK", "x\nOK", 0},
        LineStartCase{"ExpectedWithItsOwnLineEnd", "Config1?\r", "\r\nOK", "a 1, M=1\r\nOK\r\n", 0},
        LineStartCase{"CountInsideALine", "", "MemoryDelete", "NoMemoryDelete 60\r\n", 1},
        LineStartCase{"ServiceModeAfterNoise", "Service\r", "Service mode started",
                      "Service\r\nService mode started\r\n", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExchangeTest, ReplyKeepsPrintableBytesAndLineEndsOnly) {
  // The length counts all 13 bytes; tab, 0x01, 0x7f and 0xff are dropped, which leaves 9. The
  // literal is split because C would otherwise be read as a hex digit of \xff.
  port.answer = [](const std::string&) { return std::string("A\tB\x01\x7f\xff" "C\r\nOK\r\n", 13); };
  EXPECT_EQ(link.ExchangeCommand("?\r", "OK", 5), 0);
  EXPECT_EQ(link.Reply().Text(), "ABC\r\nOK\r\n");
}

TEST_F(ExchangeTest, ReplyHoldsAtMost9999Bytes) {
  port.answer = [](const std::string&) { return std::string(12000, 'x'); };
  // 12000 bytes need 94 reads of 128, so 200 polls take in the entire reply and the limit comes
  // from the buffer.
  EXPECT_EQ(link.ExchangeCommand("??\r", "OK", 200), 1);
  EXPECT_EQ(link.Reply().Text().size(), kReplyBufferSize - 1);
}

TEST_F(ExchangeTest, ListeningKeepsWhatArrivedBeforeTheCall) {
  port.Arrive("MemoryDelete 60\r\n");
  // With an empty command nothing is sent and the input is not discarded; otherwise the count that
  // is already waiting would be lost.
  EXPECT_EQ(link.ExchangeCommand("", "MemoryDelete", 10), 0);
  EXPECT_EQ(port.discards, 0);
  EXPECT_TRUE(port.written.empty());
}

TEST_F(ExchangeTest, SendingDiscardsStaleInput) {
  port.Arrive("OK\r\n");  // left over from an earlier command
  // The scripted logger answers nothing here, so a result of 0 could come only from the stale OK.
  EXPECT_EQ(link.ExchangeCommand("SaveConfig\r", "OK", 1), 1);
}

TEST_F(ExchangeTest, ACommandWithALineEndInsideIsNotSent) {
  // Its own line end, CR or CR LF, is fine; one before it would make a second command line.
  EXPECT_EQ(link.ExchangeWholeCommand(std::string("SecPassConfirm alp\rZq9tail\r"), "", 0), std::nullopt);
  // A refused command gives nullopt, which differs from both 0 and 1, the results of an exchange
  // that took place.
  EXPECT_EQ(link.ExchangeWholeCommand(std::string("Name a\nb\r"), "", 0), std::nullopt);
  EXPECT_TRUE(port.written.empty());
  EXPECT_EQ(link.ExchangeWholeCommand(std::string("EWS 0\r\n"), "", 0), 0);
  EXPECT_EQ(link.ExchangeWholeCommand(std::string("\r"), "", 0), 0);
  EXPECT_EQ(port.written, (std::vector<std::string>{"EWS 0\r\n", "\r"}));
}

TEST_F(ExchangeTest, StopRequestEndsTheExchange) {
  link.RequestStop();
  // The stop was requested before the call, so the exception must come before anything is written.
  EXPECT_THROW(link.ExchangeCommand("?\r", "OK", 10), JobStopped);
  EXPECT_TRUE(port.written.empty());
}

TEST(ReplyBufferTest, ZeroingEmptiesTheText) {
  ReplyBuffer reply;
  const unsigned char text[] = "OK\r\n";
  reply.AppendFiltered(text, 4);
  reply.Zero();
  EXPECT_EQ(reply.Text(), "");
  EXPECT_FALSE(reply.Contains("OK"));
}

TEST(PortHandOffTest, SecondHolderWaitsForTheFirst) {
  PortHandOff handOff;
  PortLease first = handOff.Acquire();
  std::atomic<bool> acquired{false};
  std::thread job([&] {
    // Blocks until the first lease is released, and gives the port back when the thread function
    // ends.
    PortLease second = handOff.Acquire();
    acquired = true;
  });
  // Gives the thread time to reach Acquire. If it starts late, the check below still holds, so a
  // slow machine causes no false failure.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(acquired);
  // Must come before the join: the thread is waiting for this lease, and the join would wait for
  // the thread forever.
  first.Release();
  job.join();
  EXPECT_TRUE(acquired);
  EXPECT_FALSE(handOff.InUse());
}

}  // namespace
}  // namespace strandix
