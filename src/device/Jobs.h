#pragma once
// The four device jobs and the serial-driver reader. Each job runs on its own worker thread
// (started by the document's launchers, SetupDocument.h) with its busy bit already set, and
// shares one frame: open the port, enter service mode, confirm the password where the job does,
// its own commands, leave service mode, close the port, at most one final message, clear its bit,
// and (all but send) post the refresh notice.
//
// A job reads and writes the configuration only under SharedConfiguration's lock, and only for
// short pieces of work (parsing one reply, building one line); never while it waits on the port
// or on the host.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/DeviceLink.h"
#include "device/JobHost.h"
#include "model/SharedConfiguration.h"

namespace strandix {

// The job status; its value at the end selects the final message.
enum JobStatus : int {
  JobOk = 0,
  JobNoResponse = 1,
  JobPortInUse = 5,
  JobCommunicationError = 6,
  JobPasswordRefused = 7,
  // A send whose Serial2 rate differs from the PC baud rate, over a link whose rate cannot
  // change (raw TCP): refused before anything is written.
  JobRateFixed = 8,
  // Ended by a stop request (DeviceLink::RequestStop): at its next step, after "Exit\r" when the
  // logger may be in service mode, with the port closed. Its message is "Stopped".
  JobStopRequested = 9,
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
};

struct JobContext {
  DeviceLink& link;
  SharedConfiguration& configuration;
  JobHost& host;
  // A retrieve that does not succeed puts back the configuration it started from, so that what
  // the user had open is not replaced by the reset tables (the desktop application). Without it
  // the tables keep what arrived (strandix-cli writes that to its output).
  bool restoreFailedRetrieve = false;
  // For a send of the changes only: the logger's configuration as a retrieve just read it. The
  // send then leaves out every setting line that the logger already holds as it would be sent,
  // and the early-warning switches and the "Serial2" rate change unless they are needed; the
  // logger ends in the state a full send leaves.
  std::optional<LoggerConfiguration> loggerState = std::nullopt;
};

// Each runs the whole job on the calling thread, clears the job's busy bit as its last action but
// one and returns what happened.
JobResult RunSendJob(JobContext& context);
JobResult RunRetrieveJob(JobContext& context);
JobResult RunSetDefaultJob(JobContext& context);
JobResult RunDeleteMemoryJob(JobContext& context);

// Turns the reply to "SerialDriver?\r" into the driver list: the echo of the query is removed
// where it stands, then one entry per line longer than 4 characters ("number,isDriver,name").
// Entries after the last one written keep their content.
void ReadSerialDrivers(std::string_view reply, SerialDriverList& drivers);

}  // namespace strandix
