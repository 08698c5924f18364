#pragma once
// What the device jobs share, and the serial-driver reader; the jobs themselves are the rows of
// the job table (JobTable.h). Each job runs on its own worker thread (started by the document's
// launchers, SetupDocument.h) with its busy bit already set, and
// shares one frame: open the port, enter service mode, confirm the password where the job does,
// its own commands, leave service mode, close the port, at most one final message, clear its bit,
// and (all but send) post the refresh notice.
//
// A job reads and writes the configuration only under SharedConfiguration's lock, and only for
// short pieces of work (parsing one reply, building one line); never while it waits on the port
// or on the host.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/DeviceLink.h"
#include "device/JobHost.h"
#include "device/JobTable.h"
#include "model/SharedConfiguration.h"
#include "script/ConfigurationCompare.h"

namespace strandix {

// The job status; its value at the end selects the final message.
enum JobStatus : int {
  JobOk = 0,
  JobNoResponse = 1,
  // A send with a backup whose backup file could not be written: nothing was sent. The same
  // number as strandix-cli's exit status for a file that cannot be written.
  JobBackupFailed = 2,
  JobPortInUse = 5,
  JobCommunicationError = 6,
  JobPasswordRefused = 7,
  // A send whose Serial2 rate differs from the PC baud rate, over a link whose rate cannot
  // change (raw TCP): refused before anything is written.
  JobRateFixed = 8,
  // A send or comparison that expects a serial number found the logger reporting another one;
  // nothing was written.
  JobOtherSerial = 9,
  // Ended by a stop request (DeviceLink::RequestStop): at its next step, after "Exit\r" when the
  // logger may be in service mode, with the port closed. Its message is "Stopped".
  JobStopRequested = 10,
};

// What a stopped send tells its user besides "Stopped".
inline constexpr const char* kStoppedSendNotice =
    "The logger may hold part of the new configuration, unsaved, until it is sent again.";

// The status a serial failure ends a job or the live reader with: JobPortInUse when another
// program holds the port, JobCommunicationError for every other failure.
int SerialFailureStatus(const CSerialException& failure);

// The final message box text of a status, or empty for JobOk.
std::string_view FinalMessageText(int status);

// The final message of a serial failure: the text of its status and the system's reason. A
// terminal left in exclusive mode by a killed program is named as such, not as a port in use.
FinalMessage SerialFailureMessage(const CSerialException& failure);
// Whether the logger reported the serial number expected of it (blanks around either ignored),
// and the detail of a refusal when it did not.
bool SameSerialNumber(std::string_view expected, std::string_view reported);
std::string OtherSerialDetail(std::string_view expected, std::string_view reported);

struct JobResult {
  int status = JobOk;
  // The send job's lines that got no "OK" or could not be sent, each with its own line end
  // (CR or CR LF); password lines by their keyword alone.
  std::vector<std::string> failedCommands;
  // The send job's setting lines put on the wire (confirmed or not), without the early-warning
  // switches, the clock lines, "Serial2" and "SaveConfig".
  int settingLinesSent = 0;
  bool stopped = false;  // status is JobStopRequested
  // What the user should know besides the status's message (a stopped send: kStoppedSendNotice).
  std::string notice;

  // The serial number the logger reported (a retrieve, or the read at the start of a send).
  std::string loggerSerial;
  // A send that read the logger first (SendSession::ReadsFirst): the configuration sent against
  // the logger's as read, read-only settings included, and what came of it.
  std::vector<Difference> differences;
  std::string backupPath;      // where the logger's configuration was kept (SendSession::keepBackup)
  bool nothingToSend = false;  // changes only: nothing sendable differed, no clock to set; nothing written
  bool declined = false;       // the user did not confirm the preview; nothing written
  // A send with SendSession::verify: how many changes it carried (the sendable differences when
  // it read first, else the setting lines sent), whether the logger was read back, and the
  // sendable settings that differ from what was sent.
  std::size_t changes = 0;
  bool verified = false;
  std::vector<Difference> notTaken;
};

// The logger's configuration kept before a send writes anything: the path of the file, or the
// reason it could not be written.
struct BackupOutcome {
  std::string path;
  std::string error;
};

// What a send does besides writing the configuration. Without any of it the send is the full
// send of the page's Send button. With any of the reading parts the job reads the logger first,
// in the same service session as the writing, and decides there whether and what to write.
struct SendSession {
  // Read first; send only the lines that carry a sendable difference, with the full send's
  // framing where the changes need it. Nothing sendable to change and no clock to set: nothing
  // is written (JobResult::nothingToSend).
  bool changesOnly = false;
  // Read first; show the differences through JobHost::ConfirmSend and write only on a yes.
  bool preview = false;
  // Non-empty: read first and refuse (JobOtherSerial) a logger that reports another serial number.
  std::string expectSerial{};
  // The serial number of the document's last retrieve, shown in the preview beside the logger's.
  std::string previousSerial{};
  // Set: read first and keep the logger's configuration with it before anything is written; an
  // error ends the job (JobBackupFailed) with nothing written. Called on the job's thread.
  std::function<BackupOutcome(const LoggerConfiguration&)> keepBackup{};
  // Read the logger back after the send, in a service session of its own, and compare.
  bool verify = false;

  bool ReadsFirst() const { return changesOnly || preview || !expectSerial.empty() || keepBackup; }
};

struct JobContext {
  DeviceLink& link;
  SharedConfiguration& configuration;
  JobHost& host;
  // A retrieve that does not succeed puts back the configuration it started from, so that what
  // the user had open is not replaced by the reset tables (the desktop application). Without it
  // the tables keep what arrived (strandix-cli writes that to its output).
  bool restoreFailedRetrieve = false;
  // What a send does besides writing (reading first, only the changes, verifying).
  SendSession send = {};
  // Where a send that reads the logger puts what it read (the document's logger copy); without
  // it the job keeps the reading to itself.
  SharedConfiguration* loggerCopy = nullptr;
};

// Turns the reply to "SerialDriver?\r" into the driver list: the echo of the query is removed
// where it stands, then one entry per line longer than 4 characters ("number,isDriver,name").
// Entries after the last one written keep their content.
void ReadSerialDrivers(std::string_view reply, SerialDriverList& drivers);

}  // namespace strandix
