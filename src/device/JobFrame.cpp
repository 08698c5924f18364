#include "device/JobFrame.h"

#include "device/Trace.h"
#include "model/Numbers.h"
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
    default: return {};
  }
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
    context_.link.GetTranscript().Finish(status, "Stopped");
    return;
  }
  const bool withReason = status == JobPortInUse || status == JobCommunicationError;
  context_.link.GetTranscript().Finish(status, FinalMessageText(status), withReason ? systemReason_ : "");
}

int JobFrame::Exchange(std::string_view command, std::string_view expected, int maxPolls) {
  // A command that holds a character above 255, or does not fit the logger's 127-byte line, is
  // not sent at all: it counts as unanswered (a cut password would only be refused, and could
  // lock the logger's input with a line it cannot take).
  const std::optional<std::string> bytes = TextToSingleBytes(command);
  if (!command.empty() && (!bytes || bytes->empty() || bytes->size() > kMaxCommandBytes)) {
    return expected.empty() ? 0 : 1;
  }
  return context_.link.ExchangeCommand(bytes.value_or(std::string()), expected, maxPolls);
}

void JobFrame::Ask(std::string_view command, std::string_view expected, int maxPolls) {
  if (status == JobOk) status = Exchange(command, expected, maxPolls);
}

int PcComPortNumber(std::string_view comPort) {
  return ReadInteger(comPort.size() > 3 ? comPort.substr(3) : std::string_view());
}

int JobFrame::PortNumber() {
  const Text comPort = Configuration().Lock()->pcLink.comPort;
  return PcComPortNumber(comPort);
}

std::uint32_t JobFrame::PcBaud() {
  return static_cast<std::uint32_t>(ReadInteger(Configuration().Lock()->pcLink.pcBaud));
}

void JobFrame::OpenPort(int port, std::uint32_t baud) {
  SerialLink& link = context_.link.Port();
  link.Open(port, baud, 0, 8, 0, 0, false);
  link.SetTimeouts(kJobTimeouts);
}

void JobFrame::Handshake() {
  Exchange("\r", "", 0);
  Wait(profile_.waitAfterReturn);
  if (status == JobOk) Exchange("Exit\r", "", 0);
  Wait(3);
  Progress(profile_.positionBeforeService);
  Ask("Service\r", "Service mode started", profile_.servicePolls);
  if (profile_.positionAfterService) Progress(*profile_.positionAfterService);
}

void JobFrame::ConfirmPassword() {
  bool confirm = false;
  bool askUser = false;
  {
    auto config = Configuration().Lock();
    if (ReplyText().find("Password Required") != std::string_view::npos) {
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
  Progress(6);
  Wait(2);
  ZeroReply(3000);
  const Text line = "SecPassConfirm " + Configuration().Lock()->settings.securePassword + "\r";
  Ask(line, "OK", 10);
  if (status != JobOk) {
    status = JobPasswordRefused;
    // A password typed at the prompt and refused is forgotten, so the next job asks again
    // instead of sending it once more. One the user put into the configuration stays.
    if (typedAtPrompt) Configuration().Lock()->settings.securePassword.clear();
  }
}

void JobFrame::ParseReply() {
  const std::string text(ReplyText());
  ParseScript(text, *Configuration().Lock());
}

void JobFrame::LeaveServiceMode() {
  Progress(profile_.positionBeforeExit);
  if (status == JobOk) Exchange("Exit\r", "", 0);
  Progress(100);
  Wait(2);
  SerialLink& link = context_.link.Port();
  link.Flush();
  link.Close();
  if (profile_.waitAfterClose > 0) Wait(profile_.waitAfterClose);
  Progress(0);
}

void JobFrame::OnSerialFailure(const CSerialException& failure) {
  systemReason_ = failure.ErrorText();
  Trace("Handle Exception, Message %s\n", systemReason_.c_str());
  status = failure.m_dwError == CSerialException::kPortInUse ? JobPortInUse : JobCommunicationError;
  context_.link.Port().Close();
}

void JobFrame::Refuse(int refusal, std::string reason) {
  status = refusal;
  systemReason_ = std::move(reason);
}

void JobFrame::OnStopped() {
  // The program is closing: release the device at once and end without a word.
  result.stopped = true;
  context_.link.Port().Close();
}

void JobFrame::ShowFinalMessage() {
  // A failed job leaves no descriptor behind: on Linux one left open on an unplugged USB adapter
  // keeps its device name reserved (the adapter comes back under another name) and our lock.
  if (status != JobOk) context_.link.Port().Close();
  // The transcript ends before the message box, which may stay up for a long time.
  FinishTranscript();
  const std::string_view text = FinalMessageText(status);
  if (result.stopped || text.empty()) return;
  FinalMessage message;
  message.text = std::string(text);
  if (status == JobPortInUse || status == JobCommunicationError || status == JobRateFixed) {
    message.systemReason = systemReason_;
  }
  message.applicationModal = profile_.applicationModal;
  context_.host.ShowFinalMessage(message);
}

JobResult JobFrame::End() {
  result.status = status;
  FinishTranscript();
  context_.link.Busy().Clear(profile_.bit);
  if (profile_.postsRefresh && !result.stopped) context_.host.PostRefreshAfterJob();
  return result;
}

}  // namespace strandix
