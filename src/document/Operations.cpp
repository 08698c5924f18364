/*
 * Turns the end of reading, writing, comparing or sending into one OperationResult with its
 * status, message, reason and the settings involved. The file functions build on each other, so a
 * failure met in ReadWholeFile or ReadSetupText travels unchanged through ReadSetupFileAlone up to
 * CompareWithSetupFile. Job results take a separate path: SendOutcome settles the cases peculiar
 * to a send and leaves the rest to JobOutcome. Nothing is kept between calls.
 */
#include "document/Operations.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <utility>

#include "document/FileWriting.h"
#include "script/ScriptParser.h"
#include "script/ScriptWriter.h"
#include "script/SetupFile.h"

namespace strandix {

std::string OperationResult::Sentence() const {
  if (reason.empty()) return message;
  return message + ": " + reason;
}

namespace {

// Leaves systemError at 0 and subject empty; callers that know them fill them in afterwards.
OperationResult Outcome(int status, std::string message, std::string reason = {}) {
  OperationResult result;
  result.status = status;
  result.message = std::move(message);
  result.reason = std::move(reason);
  return result;
}

// Success is the default status with an empty message, so the caller has nothing to show.
OperationResult DoneWith(std::string subject) {
  OperationResult result;
  result.subject = std::move(subject);
  return result;
}

}  // namespace

OperationResult FileFailure(std::string message, std::string path, std::string reason, int systemError) {
  OperationResult result = Outcome(OperationFileFailed, std::move(message), std::move(reason));
  result.systemError = systemError;
  result.subject = std::move(path);
  return result;
}

OperationResult RefusedWhileBusy(std::string path, std::string_view done) {
  OperationResult result = Outcome(OperationRefusedBusy, "a job is using the logger; the file was not " + std::string(done));
  result.subject = std::move(path);
  return result;
}

OperationResult ReadWholeFile(const std::filesystem::path& path, std::string& text) {
  // An error_code tests true when its value is not zero, so this branch is the failure path.
  if (const std::error_code error = ReadFileBytes(path, text)) {
    return FileFailure("cannot read '" + path.string() + "'", path.string(), error.message(), error.value());
  }
  return DoneWith(path.string());
}

OperationResult ReadSetupText(const std::string& name, std::string_view text, LoggerConfiguration& configuration) {
  if (std::string reason = NotASetupFileReason(text); !reason.empty()) {
    return FileFailure("'" + name + "' is not a setup file", name, std::move(reason), 0);
  }
  std::istringstream in{std::string(text)};
  if (!ReadSetupLines(in, configuration)) {
    // Copied first, because building the message strings allocates and may overwrite errno.
    const int error = errno;
    return FileFailure("cannot read '" + name + "'", name, std::strerror(error), error);
  }
  return DoneWith(name);
}

OperationResult WriteWholeFile(const std::filesystem::path& path, std::string_view content, ReplacedMode mode) {
  const FileResult written = ReplaceFileContent(path, content, mode);
  if (!written) {
    return FileFailure("cannot write '" + path.string() + "'", path.string(), written.error, written.systemError);
  }
  return DoneWith(path.string());
}

OperationResult WriteSetupFile(const std::filesystem::path& path, const LoggerConfiguration& configuration) {
  std::ostringstream text;
  WriteSetupScript(configuration, text);
  // The view points into the buffer of text, which outlives the call, so the script is not copied
  // here.
  return WriteWholeFile(path, text.view());
}

OperationResult ReadSetupFileAlone(const std::filesystem::path& path, LoggerConfiguration& configuration) {
  // The reset comes before the read, so a file that cannot be read leaves the caller's
  // configuration at the defaults, not at its former values.
  ResetToDefaults(configuration);
  std::string text;
  if (OperationResult read = ReadWholeFile(path, text); !read.Succeeded()) return read;
  return ReadSetupText(path.string(), text, configuration);
}

OperationResult Compare(const LoggerConfiguration& a, const LoggerConfiguration& b) {
  OperationResult result;
  result.settings = CompareConfigurations(a, b);
  if (!result.settings.empty()) result.status = OperationDifferent;
  return result;
}

OperationResult CompareWithSetupFile(const LoggerConfiguration& configuration, const std::filesystem::path& path) {
  LoggerConfiguration file;
  OperationResult read = ReadSetupFileAlone(path, file);
  // Returned as it is, so an unreadable file ends as OperationFileFailed and is not mistaken for a
  // difference.
  if (!read.Succeeded()) return read;
  OperationResult result = Compare(configuration, file);
  result.subject = path.string();
  return result;
}

OperationResult JobOutcome(const JobResult& result) {
  if (result.status != JobOk) {
    // The job's host has shown this message already; the result carries it for the record.
    return Outcome(result.status, std::string(FinalMessageText(result.status)), result.notice);
  }
  // JobOk alone does not mean that each line was confirmed, so the failed commands are looked at
  // as well.
  if (!result.failedCommands.empty()) return Outcome(OperationUnconfirmedLines, {});
  return {};
}

OperationResult SendOutcome(const JobResult& result) {
  if (result.status != JobOk) return JobOutcome(result);
  if (result.nothingToSend) {
    // Whatever still differs is read-only: no send changes it.
    OperationResult outcome = Outcome(OperationDone, kNothingToSendMessage);
    outcome.settings = result.differences;
    return outcome;
  }
  // What the read-back found outranks the replies to single lines. With one setting not taken and
  // two failed commands the status is 4, not 3; with every setting taken and two failed commands
  // it is 3, still with the verification report as its message.
  if (result.verified) {
    OperationResult outcome = Outcome(OperationDone, VerificationReport(result.changes, result.notTaken));
    outcome.settings = result.notTaken;
    if (!result.notTaken.empty()) {
      outcome.status = OperationNotVerified;
    } else if (!result.failedCommands.empty()) {
      outcome.status = OperationUnconfirmedLines;
    }
    return outcome;
  }
  return JobOutcome(result);
}

namespace {

// Only 1 takes the singular, so 0 gives "0 changes".
std::string Count(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string ChangesToSendSummary(const std::vector<Difference>& differences) {
  const std::size_t changes = SendableDifferences(differences).size();
  // Relies on the sendable differences being a subset of all of them, since a larger count would
  // wrap the unsigned result. Five differences with three sendable give "3 changes to send (2
  // read-only settings differ)".
  const std::size_t readOnly = differences.size() - changes;
  std::string summary = Count(changes, "change", "changes") + " to send";
  if (readOnly > 0) {
    summary += " (" + Count(readOnly, "read-only setting differs", "read-only settings differ") + ")";
  }
  return summary;
}

}  // namespace strandix
