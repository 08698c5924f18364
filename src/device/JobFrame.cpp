/*
 * Carries one job on the logger from opening the port to the final message. Handshake switches the
 * logger to service mode, the password and configuration steps talk to it there, and
 * LeaveServiceMode sends it back and closes the port. The steps share result.status: Ask sends
 * only while it is JobOk, so after a failure the remaining steps still run, but their Ask calls
 * put nothing on the line. Serial failures and stops arrive as exceptions, which OnSerialFailure
 * and OnStopped turn into a status. ShowFinalMessage and End come last, whichever way the job
 * ended.
 */
#include "device/JobFrame.h"

#include <array>

#include "device/PortNames.h"
#include "device/Trace.h"
#include "model/Text.h"
#include "script/ScriptParser.h"

namespace strandix {

// A status without a case gives an empty text, which ShowFinalMessage takes as nothing to show.
std::string_view FinalMessageText(int status) {
  switch (status) {
    case JobNoResponse: return "No Response from Datalogger";
    case JobPortInUse: return "COM port used by another application";
    case JobCommunicationError: return "Communication Error. Check PC baud rate setting, please.";
    case JobPasswordRefused: return "Security Password Required or Incorrect\r\n";
    case JobRateFixed:
      return "The logger's new Serial2 rate differs from the PC baud rate, and this port cannot change "
             "its rate (a raw TCP connection to a network serial server). Nothing was sent.";
    case JobBackupFailed:
      return "The logger's configuration could not be kept as a backup. Nothing was sent.";
    case JobOtherSerial:
      return "The logger reports another serial number than the one expected. Nothing was sent.";
    case JobStopRequested: return "Stopped";
    default: return {};
  }
}

// A port left in exclusive use has its own text but shares JobPortInUse with a busy port.
// OnSerialFailure relies on that difference to notice that the text must be kept apart from the
// status.
FinalMessage SerialFailureMessage(const CSerialException& failure) {
  FinalMessage message;
  const int status = SerialFailureStatus(failure);
  message.text = failure.m_dwError == CSerialException::kLeftExclusive ? "COM port left in exclusive use"
                                                                       : std::string(FinalMessageText(status));
  message.systemReason = failure.ErrorText();
  message.status = status;
  message.errorCode = failure.m_dwError;
  return message;
}

namespace {

// Trims spaces only, not tabs or line ends, and returns a view into the caller's text. For "  123
// " first is 2 and the last non-blank is at 4, so 3 characters remain.
std::string_view WithoutBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// Blanks around the numbers do not count, but case, leading zeros and inner blanks do. Two blank
// numbers are the same.
bool SameSerialNumber(std::string_view expected, std::string_view reported) {
  return WithoutBlanks(expected) == WithoutBlanks(reported);
}

std::string OtherSerialDetail(std::string_view expected, std::string_view reported) {
  const std::string_view shown = WithoutBlanks(reported);
  return "the logger reports serial number " + (shown.empty() ? std::string("(none)") : std::string(shown)) +
         ", expected " + std::string(WithoutBlanks(expected));
}

// Every error code other than these two counts as a communication error.
int SerialFailureStatus(const CSerialException& failure) {
  const bool inUse = failure.m_dwError == CSerialException::kPortInUse ||
                     failure.m_dwError == CSerialException::kLeftExclusive;
  return inUse ? JobPortInUse : JobCommunicationError;
}

JobFrame::JobFrame(JobContext& context, const JobProfile& profile)
    : context_(context), profile_(profile) {
  context_.link.GetTranscript().Begin(DescribeJob(profile_.kind).transcriptTitle);
}

void JobFrame::FinishTranscript() {
  if (result.stopped) {
    context_.link.GetTranscript().FinishStopped(FinalMessageText(JobStopRequested));
    return;
  }
  // A reason given to Refuse with another status is left out of the transcript's end;
  // ShowFinalMessage may still show it.
  const bool withReason = result.status == JobPortInUse || result.status == JobCommunicationError;
  const std::string_view text = failureText_.empty() ? FinalMessageText(result.status) : failureText_;
  context_.link.GetTranscript().Finish(result.status, text, withReason ? systemReason_ : "");
}

// Maps a step's 0..100 into the range set by ProgressWithin: with 50..100, position 40 is reported
// as 50 + 40 * 50 / 100 = 70. In a narrowed range 0 is dropped, so the closing Progress(0) of
// LeaveServiceMode does not throw the bar back between parts.
void JobFrame::Progress(int position) {
  if (progressFrom_ == 0 && progressTo_ == 100) {
    context_.host.ReportProgress(position);
    return;
  }
  if (position == 0) return;
  context_.host.ReportProgress(progressFrom_ + position * (progressTo_ - progressFrom_) / 100);
}

void JobFrame::ProgressWithin(int from, int to) {
  progressFrom_ = from;
  progressTo_ = to;
}

int JobFrame::Exchange(std::string_view command, std::string_view expected, int maxPolls) {
  if (command.empty()) return context_.link.ExchangeCommand({}, expected, maxPolls);
  // A command that cannot be sent whole counts as unanswered (a cut password would only be
  // refused).
  const std::optional<int> answer =
      context_.link.ExchangeWholeCommand(TextToSingleBytes(command), expected, maxPolls);
  // With nothing expected, an unsent command gives 0, just as ExchangeCommand does when it has no
  // answer to look for.
  return answer.value_or(expected.empty() ? 0 : 1);
}

// The first failure sticks: later calls neither send anything nor overwrite the status.
void JobFrame::Ask(std::string_view command, std::string_view expected, int maxPolls) {
  if (result.status == JobOk) result.status = Exchange(command, expected, maxPolls);
}

int JobFrame::PortNumber() {
  const Text comPort = Configuration().Lock()->pcLink.comPort;
  return ReadComPortNumber(comPort);
}

std::uint32_t JobFrame::PcBaud() {
  return ReadBaudRate(Configuration().Lock()->pcLink.pcBaud);
}

void JobFrame::OpenPort(int port, std::uint32_t baud) {
  SerialLink& link = context_.link.Port();
  portNumber_ = port;
  // Stays 0 if the opening throws, so ExitAfterStop cannot take the port for one open at the
  // logger's rate.
  openRate_ = 0;
  OpenEightNoneOne(link, port, baud);
  openRate_ = baud;
  // Only the first successful opening sets this; reopening at another PC rate does not change what
  // the logger is assumed to use.
  if (loggerRate_ == 0) loggerRate_ = baud;
  link.SetTimeouts(kJobTimeouts);
}

// The return and "Exit\r" expect nothing, so their exchanges end after the short delay without
// reading an answer. Only "Service\r" decides the status.
void JobFrame::Handshake() {
  Exchange("\r", "", 0);
  Wait(profile_.waitAfterReturn);
  if (result.status == JobOk) Exchange("Exit\r", "", 0);
  Wait(3);
  Progress(profile_.positionBeforeService);
  // Set before the command goes out, because a stop can throw out of Ask after the logger has
  // already received it.
  if (result.status == JobOk) mayBeInServiceMode_ = true;
  Ask("Service\r", "Service mode started", profile_.servicePolls);
  if (profile_.positionAfterService) Progress(*profile_.positionAfterService);
}

// Goes through Exchange, not Ask, so that it is sent after a refusal too. The flag falls only once
// the exchange has returned; a stop in the middle of it leaves the flag set, and OnStopped sends
// the command again.
void JobFrame::ExitServiceMode() {
  Exchange("Exit\r", "", 0);
  mayBeInServiceMode_ = false;
}

// For a refusal by a logger that still answers: the flag lets LeaveServiceMode send "Exit\r"
// although the status is no longer JobOk.
void JobFrame::EndRefused(int status) {
  result.status = status;
  exitAfterRefusal_ = true;
}

// Confirms when the logger asks or the configuration already has security "1". The user is asked
// only if the logger wants a password and none is stored; if the prompt is dismissed, the empty
// password is still sent and the logger decides.
void JobFrame::ConfirmPassword(SharedConfiguration& target) {
  bool confirm = false;
  bool askUser = false;
  {
    auto config = target.Lock();
    if (LoggerAsksForPassword()) {
      config->settings.security.assign(1, '1');  // "1"; assign() sidesteps a false -Wrestrict of GCC 12
      askUser = config->settings.securePassword.empty();
    }
    confirm = config->settings.security == "1";
  }
  bool typedAtPrompt = false;
  if (askUser) {
    // The dialog runs without the configuration lock: the window thread needs it meanwhile.
    if (std::optional<std::string> typed = context_.host.AskPassword()) {
      target.Lock()->settings.securePassword = *typed;
      typedAtPrompt = true;
    }
  }
  if (!confirm) return;
  // Copied first: the configuration stays unlocked while the job waits on the port.
  const std::string password = target.Lock()->settings.securePassword;
  SendPasswordConfirmation(password, 6);
  // A password typed at the prompt and refused is forgotten, so the next job asks again instead
  // of sending it once more. One the user put into the configuration stays.
  if (result.status != JobOk && typedAtPrompt) target.Lock()->settings.securePassword.clear();
}

void JobFrame::ConfirmPasswordWhenAsked(const std::string& password) {
  if (LoggerAsksForPassword()) SendPasswordConfirmation(password, 2);
}

void JobFrame::SendPasswordConfirmation(const std::string& password, int position) {
  Progress(position);
  Wait(2);
  ZeroReply();
  Ask("SecPassConfirm " + password + "\r", "OK", 10);
  // Silence counts as a refusal too, since Ask reports only whether "OK" came.
  if (result.status != JobOk) result.status = JobPasswordRefused;
}

void JobFrame::ParseReply(SharedConfiguration& target) {
  const std::string text(ReplyText());
  ParseScript(text, *target.Lock());
}

namespace {

struct Query {
  std::string_view command;
  int maxPolls;
  int positionAfter;
};

// The configuration queries of a retrieve after "?\r" and "SerialDriver?\r", in order.
constexpr std::array<Query, 11> kConfigurationQueries{{
    {"Config1?\r", 20, 47},
    {"Config2?\r", 20, 54},
    {"Config3?\r", 20, 59},
    {"Config4?\r", 20, 66},
    {"Config5?\r", 20, 80},
    {"EarlyWarning?\r", 20, 85},
    {"Modem?\r", 10, 90},
    {"Modem2?\r", 10, 92},
    {"System?\r", 10, 94},
    {"Security?\r", 10, 96},
    {"??\r", 10, 99},
}};
// The last five queries are followed by a further short wait.
constexpr std::size_t kQueriesWithTrailingWait = 5;

}  // namespace

void JobFrame::ReadConfiguration(SharedConfiguration& target) {
  Progress(10);
  Wait(2);
  // Emptied before each query because Ask sends nothing after a failure; ParseReply then finds no
  // text instead of reading the previous answer again.
  ZeroReply();
  Ask("?\r", "OK", 10);
  ParseReply(target);
  Progress(20);

  ZeroReply();
  Wait(2);
  // Unlike the plain "OK" above, this needs a line end right before it. A limit of 100 allows 101
  // reads of up to 128 bytes in each of three attempts.
  Ask("SerialDriver?\r", "\r\nOK", 100);
  {
    const std::string reply(ReplyText());
    ReadSerialDrivers(reply, target.Lock()->serialDrivers);
  }
  Progress(40);

  for (std::size_t i = 0; i < kConfigurationQueries.size(); ++i) {
    const Query& query = kConfigurationQueries[i];
    ZeroReply();
    Wait(2);
    Ask(query.command, "\r\nOK", query.maxPolls);
    // 11 - 5 = 6, so the extra wait starts with "Modem?\r".
    if (i >= kConfigurationQueries.size() - kQueriesWithTrailingWait) Wait(2);
    ParseReply(target);
    Progress(query.positionAfter);
  }
  ZeroReply();
}

void JobFrame::LeaveServiceMode() {
  Progress(profile_.positionBeforeExit);
  // After other failures, such as no answer, no "Exit\r" is sent and the port is just closed.
  if (result.status == JobOk || exitAfterRefusal_) ExitServiceMode();
  Progress(100);
  Wait(2);
  SerialLink& link = context_.link.Port();
  link.Flush();
  link.Close();
  if (profile_.waitAfterClose > 0) Wait(profile_.waitAfterClose);
  Progress(0);
}

void JobFrame::OnSerialFailure(const CSerialException& failure) {
  const FinalMessage message = SerialFailureMessage(failure);
  systemReason_ = message.systemReason;
  errorCode_ = message.errorCode;
  Trace("Handle Exception, Message %s\n", systemReason_.c_str());
  result.status = SerialFailureStatus(failure);
  if (message.text != FinalMessageText(result.status)) failureText_ = message.text;
  context_.link.Port().Close();
}

// Unlike EndRefused, this does not ask LeaveServiceMode for an "Exit\r"; it keeps a reason for the
// final message.
void JobFrame::Refuse(int refusal, std::string reason) {
  result.status = refusal;
  systemReason_ = std::move(reason);
}

void JobFrame::OnStopped() {
  result.status = JobStopRequested;
  result.stopped = true;
  // A logger left in service mode would stop measuring until the next job: it gets "Exit\r".
  if (mayBeInServiceMode_) ExitAfterStop();
  context_.link.Port().Close();
}

// The stop request is still set, so an ordinary exchange would throw JobStopped before writing;
// SendAfterStop does not check it. The port is opened anew if it is closed or at another rate:
// open at 19200 with the logger at 9600, "Exit\r" would not be understood. A serial failure here
// is only traced, and the job still ends as stopped.
void JobFrame::ExitAfterStop() {
  mayBeInServiceMode_ = false;
  SerialLink& link = context_.link.Port();
  try {
    if (!link.IsPortOpen() || openRate_ != loggerRate_) OpenPort(portNumber_, loggerRate_);
    context_.link.SendAfterStop("Exit\r");
  } catch (const CSerialException& failure) {
    Trace("Handle Exception, Message %s\n", failure.ErrorText().c_str());
  }
}

void JobFrame::ShowFinalMessage() {
  // A failed job leaves no descriptor behind: on Linux one left open on an unplugged USB adapter
  // keeps its device name reserved (the adapter comes back under another name) and our lock.
  if (result.status != JobOk) context_.link.Port().Close();
  // The transcript ends before the message box, which may stay up for a long time.
  FinishTranscript();
  const std::string_view text = FinalMessageText(result.status);
  if (result.stopped || text.empty()) return;
  FinalMessage message;
  message.text = failureText_.empty() ? std::string(text) : failureText_;
  message.status = result.status;
  // Only these statuses show the stored reason and error code; for others the text stands alone.
  if (result.status == JobPortInUse || result.status == JobCommunicationError || result.status == JobRateFixed ||
      result.status == JobBackupFailed || result.status == JobOtherSerial) {
    message.systemReason = systemReason_;
    message.errorCode = errorCode_;
  }
  message.applicationModal = profile_.applicationModal;
  context_.host.ShowFinalMessage(message);
}

// Finishes the transcript here as well, for a job that ends without ShowFinalMessage. The busy bit
// is cleared before the refresh is posted, so the refresh does not find this job still marked as
// running.
JobResult JobFrame::End() {
  FinishTranscript();
  context_.link.Busy().Clear(DescribeJob(profile_.kind).bit);
  if (profile_.postsRefresh && !result.stopped) context_.host.PostRefreshAfterJob();
  return result;
}

}  // namespace strandix
