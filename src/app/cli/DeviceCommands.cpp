// One command per row of the job table (retrieve, send, set-default, delete-memory): the device
// jobs of the desktop application's buttons, run on a new configuration exactly as the button
// would run them.

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "document/Operations.h"

namespace strandix {

namespace {

struct DeviceOptions {
  LinkOptions link;
  std::string input;      // -i FILE, or send's FILE
  std::string output;     // -o OUT; empty: standard output
  std::string transcript;  // --transcript FILE; empty: none
  bool json = false;
  bool setSystemTime = false;
  bool setTime = false;
  bool yes = false;       // --yes: the destructive jobs run without asking
  bool changesOnly = false;  // send: read first and send only what differs
  bool verify = false;       // send: read back afterwards and compare with what was sent
  std::string backup;        // send --backup DIR: keep what the logger held there first
  std::string expectSerial;  // send --expect-serial SN: refuse a logger with another serial number
};

void AddOutputOptions(CLI::App& command, DeviceOptions& options) {
  command.add_option("-o,--output", options.output,
                     "Write to this file instead of standard output (\"-\": standard output)")
      ->option_text("OUT");
  command.add_flag("--json", options.json, "Write the configuration as JSON instead of a setup file");
}

// A job that cannot be undone (set-default, delete-memory) runs only when --yes was given or the
// user answers "y" on a terminal. Without a terminal there is nobody to ask, so it refuses.
bool Confirmed(CliContext& context, const DeviceOptions& options, const JobDescription& job) {
  if (options.yes || !job.confirmation) return true;
  const std::string effect = FillInJobText(job.confirmation->commandLineEffect, options.link.port);
  const bool terminal = &context.in == &std::cin && ::isatty(STDIN_FILENO) != 0;
  if (!terminal) {
    context.Fail(kExitUsage, effect + "; nothing was sent: confirm with --yes");
    return false;
  }
  context.err << effect << ". Continue? [y/N] " << std::flush;
  std::string answer;
  std::getline(context.in, answer);
  if (answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes") return true;
  context.Fail(kExitUsage, "cancelled; nothing was sent");
  return false;
}


// send with --changes-only, --verify, --backup or --expect-serial: one job that reads the logger
// first where any of them needs it, writes in the same service session, and reads the logger
// back after with --verify.
void RunSendSession(CliContext& context, const DeviceOptions& options, CliSession& session) {
  SendSession send;
  send.changesOnly = options.changesOnly;
  send.verify = options.verify;
  send.expectSerial = options.expectSerial;
  if (!options.backup.empty()) {
    const std::filesystem::path folder = options.backup;
    send.keepBackup = [folder](const LoggerConfiguration& logger) {
      return KeepLoggerBackup(folder, logger, std::time(nullptr));
    };
  }
  CVantrelSetupDoc& document = session.Document();
  document.StartSendSession(std::move(send));
  const JobResult result = document.WaitForJob();
  if (!result.backupPath.empty()) context.out << "Backup: " << result.backupPath << '\n';
  const OperationResult outcome = SendOutcome(result);
  context.exitStatus = outcome.status;
  if (result.status != JobOk) return;  // the job has shown its message
  if (options.changesOnly) context.err << "strandix-cli: " << ChangesToSendSummary(result.differences) << '\n';
  if (result.nothingToSend) {
    context.err << "strandix-cli: " << outcome.message << '\n';
    if (options.verify) context.out << "Nothing to send\n";
  } else if (result.verified) {
    context.out << outcome.message << '\n';
  }
}

// --backup DIR names a folder that exists: checked before the logger is touched.
bool BackupFolderUsable(CliContext& context, const std::string& folder) {
  if (folder.empty()) return true;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(folder, error);
  if (std::filesystem::is_directory(status)) return true;
  const std::string reason = status.type() == std::filesystem::file_type::not_found ? "no such folder"
                             : error                                                ? error.message()
                                                                                    : "not a folder";
  context.Fail(kExitUsage, "--backup " + folder + ": " + reason + "; nothing was sent");
  return false;
}

void RunDeviceCommand(CliContext& context, const DeviceOptions& options, const JobDescription& job) {
  const std::optional<int> portNumber = CheckLinkOptions(context, options.link);
  if (!portNumber) return;
  if (!Confirmed(context, options, job)) return;
  if (!BackupFolderUsable(context, options.backup)) return;

  CliSession session(context, *portNumber, options.link.device);
  session.StopOnSignals();
  if (!session.NewAndOpen(options.input)) return;
  session.UseLink(options.link);
  if (job.kind == JobKind::Send) {
    auto config = session.Configuration().Lock();
    config->pcLink.setSystemTime = options.setSystemTime ? 1 : 0;
    config->pcLink.setTime = options.setTime ? 1 : 0;
  }

  if (job.kind == JobKind::Send &&
      (options.changesOnly || options.verify || !options.backup.empty() || !options.expectSerial.empty())) {
    RunSendSession(context, options, session);
    session.WriteTranscript(options.transcript);
    return;
  }

  session.Document().StartJob(job.kind);
  const JobResult result = session.Document().WaitForJob();
  // A stopped job leaves the output alone: what it read is incomplete.
  if (result.stopped) {
    session.WriteTranscript(options.transcript);
    return;
  }

  if (job.readsIntoConfiguration) {
    if (!session.Write(options.output, options.json)) {
      session.WriteTranscript(options.transcript);
      return;
    }
  }
  context.exitStatus = JobOutcome(result).status;
  session.WriteTranscript(options.transcript);
}

// The command of a row of the job table. The send alone takes its file as an argument and has
// options of its own.
void AddDeviceCommand(CLI::App& app, CliContext& context, const JobDescription& job) {
  auto options = std::make_shared<DeviceOptions>();
  CLI::App* command = app.add_subcommand(job.command, job.commandHelp);
  const bool send = job.kind == JobKind::Send;
  if (send) {
    command->add_option("FILE", options->input, "The setup file to send")->required();
  }
  AddLinkOptions(*command, options->link);
  AddTranscriptOption(*command, options->transcript);
  if (!send) {
    command->add_option("-i,--input", options->input, "Open this setup file over the new configuration first")
        ->option_text("FILE");
  }
  if (job.readsIntoConfiguration) AddOutputOptions(*command, *options);
  if (job.confirmation) {
    command->add_flag("-y,--yes", options->yes, "Do not ask for confirmation");
  }
  if (send) {
    command->add_flag("--set-system-time", options->setSystemTime, "Set the logger's clock from the PC's");
    command->add_flag("--set-time", options->setTime, "Set the logger's clock from the file's date and time");
    command->add_flag("--changes-only", options->changesOnly,
                      "Read the logger first and send only the settings that differ from its own, in the "
                      "same session; nothing when none differs");
    command->add_flag("--verify", options->verify,
                      "Read the logger back afterwards and list the settings it did not take (exit status 4)");
    command->add_option("--backup", options->backup,
                        "Read the logger first and keep what it holds as DIR/<serial>-<UTC time>.txt before "
                        "anything is written; prints \"Backup: PATH\"")
        ->option_text("DIR");
    AddExpectSerialOption(*command, options->expectSerial,
                          "Read the logger first and send nothing when it reports another serial number "
                          "(exit status 9)");
  }
  command->callback([&context, options, &job] { RunDeviceCommand(context, *options, job); });
}

}  // namespace

void AddDeviceCommands(CLI::App& app, CliContext& context) {
  for (const JobDescription& job : kJobTable) AddDeviceCommand(app, context, job);
}

}  // namespace strandix
