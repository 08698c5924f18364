#pragma once
// The user-level operations, each decided once here: what it did, what the user is told and the
// exit status strandix-cli ends with. The window and strandix-cli call these and show the one
// OperationResult they return; neither words a failure, counts a difference or picks a status of
// its own, so the two can never disagree.
//
// The operations on the document itself (New, Open, Save, the device jobs) are CVantrelSetupDoc's
// members; Open and Save return an OperationResult, and a device job's JobResult becomes one
// through SendOutcome or JobOutcome once the job has ended.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "device/JobTable.h"
#include "device/Jobs.h"
#include "document/FileWriting.h"
#include "model/LoggerConfiguration.h"
#include "script/ConfigurationCompare.h"

namespace strandix {

// What an operation came to. The numbers are strandix-cli's exit statuses; 5 to 10 are a failed
// device job's JobStatus, carried unchanged.
enum OperationStatus : int {
  OperationDone = JobOk,
  OperationDifferent = 1,        // a comparison found differences
  OperationFileFailed = 2,       // a file could not be read or written, or is not a setup file
  OperationUnconfirmedLines = 3,  // a send whose lines did not all get their "OK"
  OperationNotVerified = 4,      // a send read back: the logger did not take every change
  // Refused because a device job uses the configuration; nothing was read, written or sent.
  // The window says nothing (its job controls show the job); strandix-cli never meets it.
  OperationRefusedBusy = 11,
};

struct OperationResult {
  int status = OperationDone;
  // What the user reads, naming the file or device, as a sentence without its full stop:
  // "'site.txt' is not a setup file", "cannot write 'a.txt'", "1 change verified". Empty when
  // nothing needs saying.
  std::string message;
  // Why, in the system's words ("Permission denied") or the operation's ("the file is empty");
  // empty when the message says it all.
  std::string reason;
  int systemError = 0;  // the errno behind reason, where the system gave one
  std::string subject;  // the file, device or address the operation worked on
  // The settings involved: the differences a comparison found, the settings a verified send did
  // not take, the read-only settings that differ when a send had nothing to carry.
  std::vector<Difference> settings;

  bool Succeeded() const { return status == OperationDone; }
  // The message and its reason on one line: "cannot write 'a.txt': Permission denied".
  std::string Sentence() const;
};

// A failure to read or write a file: OperationFileFailed with message, the reason and its errno.
OperationResult FileFailure(std::string message, std::string path, std::string reason, int systemError);
// Refused while a device job runs: "a job is using the logger; the file was not <done>".
OperationResult RefusedWhileBusy(std::string path, std::string_view done);

// The whole file, or why it cannot be read ("cannot read 'PATH'" and the system's reason).
OperationResult ReadWholeFile(const std::filesystem::path& path, std::string& text);
// Content written to path as ReplaceFileContent writes it (never left half written), or why it
// could not be ("cannot write 'PATH'" and the system's reason).
OperationResult WriteWholeFile(const std::filesystem::path& path, std::string_view content,
                               ReplacedMode mode = ReplacedMode::Kept);
// Setup-file text read over configuration, as File Open reads it: refused, before anything
// changes, when no line of it is a setup-file line (lines end in CR LF and one starts with a
// keyword the setup file writes), since reading it would leave the configuration as it is and a
// later Save or Send would pass that off as the file's; name names it in the message.
OperationResult ReadSetupText(const std::string& name, std::string_view text, LoggerConfiguration& configuration);
// configuration written as a setup file at path, replacing it only once the new content is
// complete on the disk (ReplaceFileContent).
OperationResult WriteSetupFile(const std::filesystem::path& path, const LoggerConfiguration& configuration);

// A setup file read over a new configuration with the defaults, as File Open reads it after File
// New, without touching any document: one side of a comparison. On failure the result says why.
OperationResult ReadSetupFileAlone(const std::filesystem::path& path, LoggerConfiguration& configuration);

// Compare a with b (a file, the document or the logger as read): OperationDifferent with the
// differences in settings, read-only ones included, or OperationDone when they hold the same.
OperationResult Compare(const LoggerConfiguration& a, const LoggerConfiguration& b);
// Compare the configuration with a setup file read as ReadSetupFileAlone reads it.
OperationResult CompareWithSetupFile(const LoggerConfiguration& configuration, const std::filesystem::path& path);

// What a send session (SendSession) that has ended came to:
// - a failed job: its JobStatus and final message;
// - nothing to send: done, "The logger already holds every setting a send carries; nothing was
//   sent", with the read-only settings that differ;
// - verified: done or OperationNotVerified, the verification report, the settings not taken;
// - lines without their "OK": OperationUnconfirmedLines (the job has listed them);
// - otherwise done, with no message.
OperationResult SendOutcome(const JobResult& result);

// What any other device job that has ended came to: its JobStatus and final message, or
// OperationUnconfirmedLines for a send whose lines did not all get their "OK", or done.
OperationResult JobOutcome(const JobResult& result);

// "3 changes to send (1 read-only setting differs)": what the read at the start of a send of the
// changes only found.
std::string ChangesToSendSummary(const std::vector<Difference>& differences);

inline constexpr const char* kNothingToSendMessage =
    "the logger already holds every setting a send carries; nothing was sent";

}  // namespace strandix
