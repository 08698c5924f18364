#pragma once
// The frame every device job shares (internal to the jobs): the status, progress, opening the
// port from the "PC COM" settings, the service-mode handshake, the password confirmation,
// leaving service mode, the serial-failure handler and the end of the job.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/Jobs.h"

namespace strandix {

// What a protected logger answers to every command until its password is confirmed.
inline constexpr std::string_view kPasswordRequired = "Password Required";

// What differs between the jobs in the frame.
struct JobProfile {
  JobKind kind;  // its row of the job table: the busy bit and the transcript's heading
  std::optional<int> firstPosition = std::nullopt;
  int positionAfterOpen;
  long waitAfterReturn;         // ms after the opening "\r"
  int positionBeforeService;
  int servicePolls;
  std::optional<int> positionAfterService = std::nullopt;
  int positionBeforeExit;
  long waitAfterClose;          // ms after closing, before progress 0
  bool postsRefresh;
  bool applicationModal;        // the final message box's modality
};

class JobFrame {
 public:
  JobFrame(JobContext& context, const JobProfile& profile);

  // The job's status (its value at the end selects the final message), what failed and whether
  // it was stopped: what End returns.
  JobResult result;

  DeviceLink& Link() { return context_.link; }
  SharedConfiguration& Configuration() { return context_.configuration; }
  JobHost& Host() { return context_.host; }

  void Progress(int position);
  // For a job made of several parts (a send that reads first and reads back after): the
  // positions 0..100 of the part that follows are shown within from..to of the bar, and its
  // closing 0 is not shown. ProgressWithin(0, 100) shows positions as they are again.
  void ProgressWithin(int from, int to);
  void Wait(long milliseconds) { context_.link.Wait(milliseconds); }
  void ZeroReply() { context_.link.Reply().Zero(); }
  std::string_view ReplyText() { return context_.link.Reply().Text(); }

  // One exchange of a command held as configuration text, converted to single bytes. Result 0 or
  // 1 as DeviceLink::ExchangeCommand; a command that cannot be sent whole
  // (DeviceLink::ExchangeWholeCommand) is not sent and counts as unanswered.
  int Exchange(std::string_view command, std::string_view expected, int maxPolls);
  // An exchange only while the status is 0; its result becomes the status.
  void Ask(std::string_view command, std::string_view expected, int maxPolls);

  // The port number and baud rate of the "PC COM" settings.
  int PortNumber();
  std::uint32_t PcBaud();
  // Opens the port 8N1 without flow control and sets the job time-outs.
  void OpenPort(int port, std::uint32_t baud);
  // "\r", "Exit\r", "Service\r" with the profile's waits, polls and positions. From "Service\r"
  // on the logger may be in service mode, until ExitServiceMode().
  void Handshake();
  // "Exit\r", awaiting nothing: the logger is back in normal mode.
  void ExitServiceMode();
  // The logger talks at a new rate from now on (after the send's "Serial2" line).
  void LoggerTalksAt(std::uint32_t rate) { loggerRate_ = rate; }
  // The password confirmation of the retrieve and delete-memory jobs: a logger that asks for the
  // password marks the configuration protected and the user is asked for a missing one; a
  // protected configuration is confirmed even when the logger did not ask. A password typed at
  // the prompt and refused is forgotten.
  void ConfirmPassword() { ConfirmPassword(Configuration()); }
  // The same for a read into another configuration (a copy of the document's): its password is
  // confirmed, and a password typed at the prompt is kept there.
  void ConfirmPassword(SharedConfiguration& target);
  // The send job's confirmation: only when the logger asks, with the password being sent.
  void ConfirmPasswordWhenAsked(const std::string& password);
  // Whether the reply holds the logger's "Password Required" (right after the handshake).
  bool LoggerAsksForPassword() { return ReplyText().find(kPasswordRequired) != std::string_view::npos; }
  // Hands the reply to the script parser.
  void ParseReply() { ParseReply(Configuration()); }
  void ParseReply(SharedConfiguration& target);
  // The retrieve's queries after the handshake and the password ("?", "SerialDriver?", the
  // configuration queries), each reply parsed into target as it arrives; stays in service mode.
  void ReadConfiguration(SharedConfiguration& target);
  // "Exit\r" while the status is 0 (or after EndRefused), then flush and close with the
  // profile's positions.
  void LeaveServiceMode();
  // The logger refused the job's command (it answered "Password Required"): the job ends with
  // status, but the logger is in service mode and still gets "Exit\r" when the job leaves it.
  void EndRefused(int status);

  // Runs part of a job inside the handler for serial failures and stop requests; false when it
  // was cut short by either.
  template <class Body>
  bool Guarded(Body&& body);

  // Ends the job's work with a status of its own and the detail shown under its message.
  void Refuse(int refusal, std::string reason);

  // Shows the final message of the status. A stopped job shows nothing here: whoever stopped it
  // says so (the window's status bar, strandix-cli's "Stopped").
  void ShowFinalMessage();
  // Clears the job's bit, posts the refresh notice if the job has one, returns the result.
  JobResult End();

 private:
  // "SecPassConfirm" with the password after the progress position; without its "OK" (or when
  // the job had already failed) the job ends as JobPasswordRefused.
  void SendPasswordConfirmation(const std::string& password, int position);
  void OnSerialFailure(const CSerialException& failure);
  // Ends the job as stopped: "Exit\r" when the logger may be in service mode, the port closed.
  void OnStopped();
  // "Exit\r" after a stop, at the rate the logger talks at now (the port is opened again for it
  // when the send had closed it or changed the rate); a failure is only traced.
  void ExitAfterStop();
  // Ends the link's transcript with the status and its message (only the first call counts).
  void FinishTranscript();

  JobContext& context_;
  const JobProfile& profile_;
  std::string systemReason_;
  std::uint32_t errorCode_ = 0;  // the serial failure's code behind systemReason_, if any
  std::string failureText_;  // the message of a serial failure, when it is not its status's
  bool mayBeInServiceMode_ = false;
  bool exitAfterRefusal_ = false;
  int portNumber_ = 0;
  std::uint32_t openRate_ = 0;    // the rate the port was last opened at
  std::uint32_t loggerRate_ = 0;  // the rate the logger talks at
  int progressFrom_ = 0;
  int progressTo_ = 100;
};

template <class Body>
bool JobFrame::Guarded(Body&& body) {
  try {
    body();
    return true;
  } catch (const CSerialException& failure) {
    // A write or drain cut short by the stop request ends the job as stopped, not failed.
    if (context_.link.StopRequested()) {
      OnStopped();
    } else {
      OnSerialFailure(failure);
    }
  } catch (const JobStopped&) {
    OnStopped();
  }
  return false;
}

}  // namespace strandix
