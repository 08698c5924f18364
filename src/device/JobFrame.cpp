#include "device/JobFrame.h"

#include "device/PortNames.h"
#include "device/Trace.h"
#include "model/Text.h"
#include "script/ScriptParser.h"

namespace strandix {

std::string_view FinalMessageText(int status) {
  switch (status) {
    case JobNoResponse: return "No Response from Datalogger";
    case JobPortInUse: return "COM port used by another application";
    case JobCommunicationError: return "Communication Error. Check PC baud rate setting, please.";
    case JobPasswordRefused: return "Security Password Required or Incorrect\r\n";
    case JobRateFixed:
      return "The logger's new Serial2 rate differs from the PC baud rate, and this port cannot change "
             "its rate (a raw TCP connection to a network serial server). Nothing was sent.";
    case JobStopRequested: return "Stopped";
    default: return {};
  }
}

FinalMessage SerialFailureMessage(const CSerialException& failure) {
  FinalMessage message;
  const int status = SerialFailureStatus(failure);
  message.text = failure.m_dwError == CSerialException::kLeftExclusive ? "COM port left in exclusive use"
                                                                       : std::string(FinalMessageText(status));
  message.systemReason = failure.ErrorText();
  return message;
}

int SerialFailureStatus(const CSerialException& failure) {
  const bool inUse = failure.m_dwError == CSerialException::kPortInUse ||
                     failure.m_dwError == CSerialException::kLeftExclusive;
  return inUse ? JobPortInUse : JobCommunicationError;
}

namespace {

std::string_view JobTitle(BusyBit bit) {
  switch (bit) {
    case BusySend: return "Send";
    case BusyRetrieve: return "Retrieve";
    case BusySetDefault: return "Set default";
    case BusyDeleteMemory: return "Delete memory";
    default: return "Job";
  }
}

}  // namespace

JobFrame::JobFrame(JobContext& context, const JobProfile& profile)
    : context_(context), profile_(profile) {
  context_.link.GetTranscript().Begin(JobTitle(profile_.bit));
}

void JobFrame::FinishTranscript() {
  if (result.stopped) {
    context_.link.GetTranscript().FinishStopped(FinalMessageText(JobStopRequested));
    return;
  }
  const bool withReason = result.status == JobPortInUse || result.status == JobCommunicationError;
  const std::string_view text = failureText_.empty() ? FinalMessageText(result.status) : failureText_;
  context_.link.GetTranscript().Finish(result.status, text, withReason ? systemReason_ : "");
}

int JobFrame::Exchange(std::string_view command, std::string_view expected, int maxPolls) {
  if (command.empty()) return context_.link.ExchangeCommand({}, expected, maxPolls);
  // A command that cannot be sent whole counts as unanswered (a cut password would only be
  // refused).
  const std::optional<int> answer =
      context_.link.ExchangeWholeCommand(TextToSingleBytes(command), expected, maxPolls);
  return answer.value_or(expected.empty() ? 0 : 1);
}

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
  openRate_ = 0;
  OpenEightNoneOne(link, port, baud);
  openRate_ = baud;
  if (loggerRate_ == 0) loggerRate_ = baud;
  link.SetTimeouts(kJobTimeouts);
}

void JobFrame::Handshake() {
  Exchange("\r", "", 0);
  Wait(profile_.waitAfterReturn);
  if (result.status == JobOk) Exchange("Exit\r", "", 0);
  Wait(3);
  Progress(profile_.positionBeforeService);
  if (result.status == JobOk) mayBeInServiceMode_ = true;
  Ask("Service\r", "Service mode started", profile_.servicePolls);
  if (profile_.positionAfterService) Progress(*profile_.positionAfterService);
}

void JobFrame::ExitServiceMode() {
  Exchange("Exit\r", "", 0);
  mayBeInServiceMode_ = false;
}

void JobFrame::EndRefused(int status) {
  result.status = status;
  exitAfterRefusal_ = true;
}

void JobFrame::ConfirmPassword() {
  bool confirm = false;
  bool askUser = false;
  {
    auto config = Configuration().Lock();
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
      Configuration().Lock()->settings.securePassword = *typed;
      typedAtPrompt = true;
    }
  }
  if (!confirm) return;
  // Copied first: the configuration stays unlocked while the job waits on the port.
  const std::string password = Configuration().Lock()->settings.securePassword;
  SendPasswordConfirmation(password, 6);
  // A password typed at the prompt and refused is forgotten, so the next job asks again instead
  // of sending it once more. One the user put into the configuration stays.
  if (result.status != JobOk && typedAtPrompt) Configuration().Lock()->settings.securePassword.clear();
}

void JobFrame::ConfirmPasswordWhenAsked(const std::string& password) {
  if (LoggerAsksForPassword()) SendPasswordConfirmation(password, 2);
}

void JobFrame::SendPasswordConfirmation(const std::string& password, int position) {
  Progress(position);
  Wait(2);
  ZeroReply();
  Ask("SecPassConfirm " + password + "\r", "OK", 10);
  if (result.status != JobOk) result.status = JobPasswordRefused;
}

void JobFrame::ParseReply() {
  const std::string text(ReplyText());
  ParseScript(text, *Configuration().Lock());
}

void JobFrame::LeaveServiceMode() {
  Progress(profile_.positionBeforeExit);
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
  Trace("Handle Exception, Message %s\n", systemReason_.c_str());
  result.status = SerialFailureStatus(failure);
  if (message.text != FinalMessageText(result.status)) failureText_ = message.text;
  context_.link.Port().Close();
}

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
  if (result.status == JobPortInUse || result.status == JobCommunicationError || result.status == JobRateFixed) {
    message.systemReason = systemReason_;
  }
  message.applicationModal = profile_.applicationModal;
  context_.host.ShowFinalMessage(message);
}

JobResult JobFrame::End() {
  FinishTranscript();
  context_.link.Busy().Clear(profile_.bit);
  if (profile_.postsRefresh && !result.stopped) context_.host.PostRefreshAfterJob();
  return result;
}

}  // namespace strandix
