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
    default: return {};
  }
}

JobFrame::JobFrame(JobContext& context, const JobProfile& profile)
    : context_(context), profile_(profile) {}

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

int JobFrame::PortNumber() {
  const Text comPort = Configuration().Lock()->pcLink.comPort;
  return ReadInteger(comPort.size() > 3 ? std::string_view(comPort).substr(3) : std::string_view());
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
  // The port stays open; the next Open closes it.
}

void JobFrame::OnStopped() {
  // The program is closing: release the device at once and end without a word.
  result.stopped = true;
  context_.link.Port().Close();
}

void JobFrame::ShowFinalMessage() {
  const std::string_view text = FinalMessageText(status);
  if (result.stopped || text.empty()) return;
  FinalMessage message;
  message.text = std::string(text);
  if (status == JobPortInUse || status == JobCommunicationError) message.systemReason = systemReason_;
  message.applicationModal = profile_.applicationModal;
  context_.host.ShowFinalMessage(message);
}

JobResult JobFrame::End() {
  result.status = status;
  context_.link.Busy().Clear(profile_.bit);
  if (profile_.postsRefresh && !result.stopped) context_.host.PostRefreshAfterJob();
  return result;
}

}  // namespace strandix
