#pragma once
// How the device jobs reach the user. The desktop application and strandix-cli each implement
// this small interface; the core knows nothing else about either.
//
// Every call comes from a job's worker thread. The implementation carries the work out where it
// belongs (the window thread in the desktop application) and, except for PostRefreshAfterJob,
// returns only when it is done, so the job waits as it must for a dialog's answer. A host that
// cannot reach its user (the window is closing) must return at once with the "cancelled" or
// "dismissed" outcome instead of blocking.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "script/ConfigurationCompare.h"

namespace strandix {

// The one message a job may show at its end.
struct FinalMessage {
  std::string text;          // e.g. "No Response from Datalogger"
  std::string systemReason;  // the operating system's text for a serial failure, or empty
  // The same failure as numbers, for whoever acts on it: the job's JobStatus, and the serial
  // failure's code (an errno value, or one of CSerialException's own codes; 0 when none).
  int status = 0;
  std::uint32_t errorCode = 0;
  bool applicationModal = false;  // the set-default job's box; the others are system-modal
};

// What a send that reads the logger first is about to write, for the user's yes.
struct SendPreview {
  std::vector<Difference> differences;  // this configuration against the logger's, read-only ones included
  bool changesOnly = false;             // only the sendable differences go; otherwise everything
  bool setsClock = false;               // the logger's clock is set too
  std::string loggerSerial;             // the serial number the logger reports
  std::string previousSerial;           // the serial number of the document's last retrieve, or empty
};

class JobHost {
 public:
  virtual ~JobHost() = default;

  // Progress 0..100 of the running job, for the bar of the page in front.
  virtual void ReportProgress(int position) = 0;

  // Shows the message box titled "Error Message" and returns when it is dismissed.
  virtual void ShowFinalMessage(const FinalMessage& message) = 0;

  // Shows the send job's "Commands with no response" list (password lines by keyword alone)
  // and returns when it is dismissed.
  virtual void ShowFailedCommands(const std::vector<std::string>& commands) = 0;

  // Asks for the logger's security password; nothing when the dialog is cancelled.
  virtual std::optional<std::string> AskPassword() = 0;

  // Tells the main window that a job changed the tables; posted, never waited for.
  virtual void PostRefreshAfterJob() = 0;

  // Shows what a send is about to write (SendSession::preview) and returns whether to write it;
  // the logger waits in service mode meanwhile. A host without a user says yes.
  virtual bool ConfirmSend(const SendPreview& /*preview*/) { return true; }
};

}  // namespace strandix
