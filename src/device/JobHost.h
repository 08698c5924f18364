#pragma once
// How the device jobs reach the user. The desktop application and strandix-cli each implement
// this small interface; the core knows nothing else about either.
//
// Every call comes from a job's worker thread. The implementation carries the work out where it
// belongs (the window thread in the desktop application) and, except for PostRefreshAfterJob,
// returns only when it is done, so the job waits as it must for a dialog's answer. A host that
// cannot reach its user (the window is closing) must return at once with the "cancelled" or
// "dismissed" outcome instead of blocking.

#include <optional>
#include <string>
#include <vector>

namespace strandix {

// The one message a job may show at its end.
struct FinalMessage {
  std::string text;          // e.g. "No Response from Datalogger"
  std::string systemReason;  // the operating system's text for a serial failure, or empty
  bool applicationModal = false;  // the set-default job's box; the others are system-modal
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
};

}  // namespace strandix
