// The transcript of a job: password masking in pieces, escaping, the bound, and whole jobs
// against the emulated logger, with and without its echo.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmulatorFixture.h"
#include "device/Transcript.h"

namespace strandix {
namespace {

// One run of text through the mask. Each piece goes in by its own Filter call, so the places where
// the text is cut belong to the case. The received flag gives the direction: true for text from
// the logger, false for text sent to it.
struct MaskCase {
  const char* name;
  bool received;
  std::vector<std::string> pieces;
  std::string expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// the raw parameter.
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class PasswordMaskTest : public ::testing::TestWithParam<MaskCase> {};

// Only the joined output is compared, so Filter may hold text back until it can tell whether a
// keyword is complete; Flush then hands out the rest. For example, "Pass", "word my", " secret"
// and "\r\nOK\r\n" must join to "Password ***\r\nOK\r\n".
TEST_P(PasswordMaskTest, HidesEveryPasswordValue) {
  const MaskCase& c = GetParam();
  PasswordMask mask(c.received);
  std::string out;
  for (const std::string& piece : c.pieces) out += mask.Filter(piece);
  out += mask.Flush();
  EXPECT_EQ(out, c.expected);
}

// The rows fix these rules: a value runs to the line end, spaces included, and becomes three stars
// whatever its length, while an empty value stays empty. A keyword counts after other text such as
// "> ", but not inside a longer word such as MyPassword. "Password Required" stays readable only
// when received, since in sent text "Required" could be a real password.
INSTANTIATE_TEST_SUITE_P(
    Lines, PasswordMaskTest,
    ::testing::Values(
        MaskCase{"Confirmation", false, {"SecPassConfirm s3cret\r"}, "SecPassConfirm ***\r"},
        MaskCase{"EveryKeyword", false,
                 {"SecurePassword a\rPassword b\rPassword2 c\rPasswordConfig d\rPasswordApn e\rModemPIN 1234\r"},
                 "SecurePassword ***\rPassword ***\rPassword2 ***\rPasswordConfig ***\rPasswordApn ***\r"
                 "ModemPIN ***\r"},
        MaskCase{"OtherLinesUntouched", false, {"Name Summit\rAPN internet\r"}, "Name Summit\rAPN internet\r"},
        MaskCase{"SplitInsideKeywordAndValue", true, {"Pass", "word my", " secret", "\r\nOK\r\n"},
                 "Password ***\r\nOK\r\n"},
        MaskCase{"EchoAfterOtherText", true, {"> SecPassConfirm abc\r\n"}, "> SecPassConfirm ***\r\n"},
        MaskCase{"LoggersNoticeShown", true, {"Service mode started\r\nPassword Required\r\n"},
                 "Service mode started\r\nPassword Required\r\n"},
        MaskCase{"RequiredAsSentValueHidden", false, {"Password Required\r"}, "Password ***\r"},
        MaskCase{"EmptyValueKept", false, {"ModemPIN \r"}, "ModemPIN \r"},
        MaskCase{"ValueWithoutLineEnd", true, {"PasswordApn abc"}, "PasswordApn ***"},
        MaskCase{"KeywordInsideAWordIsNot", true, {"MyPassword x\r\n"}, "MyPassword x\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The input holds nine bytes. The backslash is doubled so that a real one cannot be mistaken for
// the start of an escape, and bytes without a short form become \x with two upper-case hex digits.
TEST(EscapeBytesTest, EscapesControlAndNonPrintableBytes) {
  EXPECT_EQ(EscapeBytes(std::string("A\r\n\t\\\x01\x7f\xe9z", 9)), "A\\r\\n\\t\\\\\\x01\\x7F\\xE9z");
}

// Each of the 2000 entries carries 33 bytes of data, about 66000 in all against a bound of 4096,
// so old entries must go. The whole text may exceed the bound a little, and the test allows 512
// bytes for that. The clock advances after each Record, so the last entry is stamped 1999 ms, not
// 2000.
TEST(TranscriptTest, StaysWithinItsBoundAndSaysWhatItDropped) {
  FakeClock clock;
  Transcript transcript(clock, 4096);
  transcript.Begin("Live measurement");
  for (int i = 0; i < 2000; ++i) {
    transcript.Record(Transcript::Direction::Received, "15.03.2024 12:00:00 21.4 1013.2\r\n");
    clock.Advance(std::chrono::milliseconds(1));
  }
  transcript.Finish(0, "");
  const std::string text = transcript.Text();
  EXPECT_LT(text.size(), 4096u + 512u);
  EXPECT_NE(text.find("earlier entries dropped)"), std::string::npos);
  EXPECT_NE(text.find("    1999 ms  RX  15.03.2024"), std::string::npos);  // the newest is kept
  EXPECT_NE(text.find("End, status 0: done"), std::string::npos);
}

// Begin drops the old entries but must not restart the revision: it has to rise past the value
// read after Finish, so that someone comparing revisions notices the new job.
TEST(TranscriptTest, BeginForgetsThePreviousJob) {
  FakeClock clock;
  Transcript transcript(clock);
  transcript.Begin("Send");
  transcript.Record(Transcript::Direction::Sent, "Name A\r");
  transcript.Finish(1, "No Response from Datalogger");
  const auto revision = transcript.Revision();
  transcript.Begin("Retrieve");
  EXPECT_GT(transcript.Revision(), revision);
  EXPECT_EQ(transcript.Text().find("Name A"), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so this is a "starts
  // with" check.
  EXPECT_EQ(transcript.Text().rfind("Retrieve, started ", 0), 0u);
}

// ---- whole jobs against the emulated logger ----

using TranscriptJobTest = testing::EmulatorFixture;

struct JobCase {
  const char* name;
  bool echo;
};
void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

// Combines the emulator fixture with a parameter, so that the same job runs against a logger that
// echoes commands and one that does not.
class TranscriptEndToEndTest : public testing::EmulatorFixture,
                               public ::testing::WithParamInterface<JobCase> {
 protected:
  // The tests search the whole transcript for this value, so it must not occur in any text that
  // the transcript may rightly show.
  static constexpr const char* kSecret = "Zq9secret";

  // The logger and the configuration get the same password, because the job has to pass the
  // logger's password request to end with JobOk.
  void StartProtected() {
    LoggerSimSettings settings = Quiet();
    settings.password = kSecret;
    settings.echo = GetParam().echo;
    StartLogger(settings);
    configuration.Lock()->settings.securePassword = kSecret;
  }

  // Finds the first occurrence only. A missing text is recorded as a failure here and npos is
  // returned; as npos is the largest value, an order check with it on the right would pass, so the
  // failure recorded here is what counts.
  static std::size_t At(const std::string& text, const std::string& what) {
    const auto at = text.find(what);
    EXPECT_NE(at, std::string::npos) << "missing: " << what << "\n" << text;
    return at;
  }
};

TEST_P(TranscriptEndToEndTest, RetrieveIsRecordedInOrderWithThePasswordMasked) {
  StartProtected();
  const JobResult result = Run(&CVantrelSetupDoc::StartRetrieve);
  ASSERT_EQ(result.status, JobOk);
  const std::string text = link.GetTranscript().Text();

  EXPECT_EQ(text.rfind("Retrieve, started ", 0), 0u);
  // The transcript holds escaped text: "\\r" in these strings is a visible backslash and r, and
  // the "\n" after it is the real line end of the entry.
  EXPECT_LT(At(text, "--  Open COM5 at 115200 baud"), At(text, "TX  \\r\n"));
  EXPECT_LT(At(text, "TX  \\r\n"), At(text, "TX  Exit\\r\n"));
  EXPECT_LT(At(text, "TX  Exit\\r\n"), At(text, "TX  Service\\r\n"));
  // The notice is searched without an RX prefix, so other received text may stand before it in the
  // same entry.
  EXPECT_LT(At(text, "TX  Service\\r\n"), At(text, "Service mode started\\r\\nPassword Required\\r\\n"));
  EXPECT_LT(At(text, "Password Required"), At(text, "TX  SecPassConfirm ***\\r\n"));
  EXPECT_LT(At(text, "--  Close"), At(text, "End, status 0: done"));
  // Covers both directions at once: the password as sent and, with an echoing logger, as it comes
  // back.
  EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
  if (GetParam().echo) At(text, "RX  SecPassConfirm ***");
}

INSTANTIATE_TEST_SUITE_P(Logger, TranscriptEndToEndTest,
                         ::testing::Values(JobCase{"Plain", false}, JobCase{"Echoing", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One send against an echoing logger. The send's many short waits run on a virtual clock, as
// they only give a real logger time to answer, and the emulator answers at once; the reads
// still wait on the real line.
class TranscriptSendTest : public ::testing::Test {
 protected:
  static constexpr const char* kSecret = "Zq9secret";
  void SetUp() override {
    LoggerSimSettings settings;
    settings.liveInterval = std::chrono::milliseconds(0);
    settings.password = kSecret;
    settings.echo = true;
    logger = std::make_unique<LoggerSimulator>(settings);
    logger->Start();
    // The number must match the "COM5" set in the configuration below, so that the job reaches the
    // emulator's terminal.
    port.Route(5, logger->SlavePath());
    link.probe = [](int) { return -1; };
    document.OnNewDocument();
    auto config = configuration.Lock();
    config->pcLink.comPort = "COM5";
    config->pcLink.pcBaud = "115200";
    config->settings.securePassword = kSecret;
  }
  // Starts the job through the given member function and blocks until it has finished, so the
  // transcript is complete when the caller reads it. A launcher that returns false is recorded but
  // does not stop the test.
  JobResult Run(bool (CVantrelSetupDoc::*launcher)()) {
    EXPECT_TRUE((document.*launcher)());
    return document.WaitForJob();
  }
  static std::size_t At(const std::string& text, const std::string& what) {
    const auto at = text.find(what);
    EXPECT_NE(at, std::string::npos) << "missing: " << what << "\n" << text;
    return at;
  }

  // Members are built in this order and destroyed in reverse. The link takes the port and clock,
  // and the document takes the configuration, link and host, so each must stay below what it is
  // built from; the document then goes first and the logger last.
  std::unique_ptr<LoggerSimulator> logger;
  RoutedSerialPort port;
  FakeClock clock;
  DeviceLink link{port, clock};
  SharedConfiguration configuration;
  testing::RecordingHost host;
  CVantrelSetupDoc document{configuration, link, host};
};

TEST_F(TranscriptSendTest, SendHidesEveryPasswordLineAndItsEcho) {
  {
    // The handle lives only in this block, so it is gone before the job starts and needs the
    // configuration itself.
    auto config = configuration.Lock();
    // The mail password contains kSecret, so the single search for kSecret below covers this line
    // as well as the secure password. The PIN shares nothing with it and needs its own search.
    config->settings.password = "Mail-" + std::string(kSecret);
    config->settings.modemPin = "4711";
    config->settings.security = "1";
  }
  const JobResult result = Run(&CVantrelSetupDoc::StartSend);
  ASSERT_EQ(result.status, JobOk);
  const std::string text = link.GetTranscript().Text();
  EXPECT_EQ(text.rfind("Send, started ", 0), 0u);
  // The TX prefix matters: without it, "Password ***" would also be found inside "SecurePassword
  // ***".
  At(text, "TX  Password ***\\r");
  At(text, "TX  ModemPIN ***\\r");
  At(text, "TX  SecurePassword ***\\r");
  EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
  EXPECT_EQ(text.find("4711"), std::string::npos) << text;
  // Sent commands end in a carriage return alone, so the escaped pair \r\n marks text that came
  // back from the logger.
  At(text, "Password ***\\r\\n");  // the echo
  At(text, "SecPassConfirm ***\\r\\n");
  At(text, "End, status 0: done");
}


// The port is routed to a path that cannot be opened, so the job fails before any exchange with
// the logger. The transcript must still be closed properly, with the failed step, the final status
// 6 and the system's own reason.
TEST_F(TranscriptJobTest, TranscriptOfAPortThatDoesNotOpenNamesTheReason) {
  StartLogger();
  port.Route(kPort, "/nonexistent/tty");
  const JobResult result = Run(&CVantrelSetupDoc::StartRetrieve);
  ASSERT_EQ(result.status, JobCommunicationError);
  const std::string text = link.GetTranscript().Text();
  EXPECT_NE(text.find("--  Failed: "), std::string::npos) << text;
  EXPECT_NE(text.find("End, status 6: Communication Error."), std::string::npos) << text;
  EXPECT_NE(text.find("System reason: "), std::string::npos) << text;
}

}  // namespace
}  // namespace strandix
