// retrieve, send, set-default and delete-memory: the device jobs of the desktop application's
// buttons, run on a new configuration exactly as the button would run them.

#include <unistd.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "script/ConfigurationCompare.h"

namespace strandix {

namespace {

constexpr int kExitUnconfirmedLines = 3;
constexpr int kExitNotVerified = 4;

struct DeviceOptions {
  LinkOptions link;
  std::string input;      // -i FILE, or send's FILE
  std::string output;     // -o OUT; empty: standard output
  std::string transcript;  // --transcript FILE; empty: none
  bool json = false;
  bool setSystemTime = false;
  bool setTime = false;
  bool yes = false;       // --yes: the destructive jobs run without asking
  bool changesOnly = false;  // send: retrieve first and send only what differs
  bool verify = false;       // send: retrieve afterwards and compare with what was sent
};

enum class Job { Retrieve, Send, SetDefault, DeleteMemory };

void AddOutputOptions(CLI::App& command, DeviceOptions& options) {
  command.add_option("-o,--output", options.output,
                     "Write to this file instead of standard output (\"-\": standard output)")
      ->option_text("OUT");
  command.add_flag("--json", options.json, "Write the configuration as JSON instead of a setup file");
}

bool Launch(CVantrelSetupDoc& document, Job job) {
  switch (job) {
    case Job::Retrieve: return document.StartRetrieve();
    case Job::Send: return document.StartSend();
    case Job::SetDefault: return document.StartSetDefault();
    case Job::DeleteMemory: return document.StartDeleteMemory();
  }
  return false;
}

// What a destructive job does, for its question and for its refusal.
std::string DestructiveEffect(Job job, const std::string& port) {
  return job == Job::SetDefault
             ? "set-default replaces every setting of the logger on " + port +
                   " with its default configuration"
             : "delete-memory erases every measurement stored in the logger on " + port;
}

// Set-default and delete-memory cannot be undone: they run only when --yes was given or the
// user answers "y" on a terminal. Without a terminal there is nobody to ask, so they refuse.
bool Confirmed(CliContext& context, const DeviceOptions& options, Job job) {
  if (options.yes || (job != Job::SetDefault && job != Job::DeleteMemory)) return true;
  const std::string effect = DestructiveEffect(job, options.link.port);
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

// Reads the logger into the document's logger copy; false, with the exit status of the job, when
// the retrieve fails.
bool RetrieveLoggerCopy(CliContext& context, CVantrelSetupDoc& document) {
  document.StartRetrieveLoggerCopy();
  const JobResult result = document.WaitForJob();
  if (result.status == JobOk) return true;
  context.exitStatus = result.status;
  return false;
}

// send --changes-only and --verify: a retrieve before the send (only what differs is sent) and
// one after it (what the logger did not take is listed, exit status 4).
void RunCheckedSend(CliContext& context, const DeviceOptions& options, CliSession& session) {
  CVantrelSetupDoc& document = session.Document();
  const LoggerConfiguration sent = *session.Configuration().Lock();
  std::size_t changes = 0;
  JobResult result;
  if (options.changesOnly) {
    if (!RetrieveLoggerCopy(context, document)) return;
    const LoggerConfiguration before = *document.LoggerCopy().Lock();
    changes = CompareConfigurations(sent, before).size();
    context.err << "strandix-cli: " << changes << (changes == 1 ? " change" : " changes") << " to send\n";
    // Nothing to change and no clock to set: the logger is left alone, as the desktop leaves it,
    // rather than rewriting its stored configuration with what it already holds.
    if (changes == 0 && !options.setTime && !options.setSystemTime) {
      context.err << "strandix-cli: the logger already holds this configuration; nothing was sent\n";
      return;
    }
    document.StartSendChanges(before);
  } else {
    document.StartSend();
  }
  result = document.WaitForJob();
  if (result.status != JobOk) {
    context.exitStatus = result.status;
    return;
  }
  if (!result.failedCommands.empty()) context.exitStatus = kExitUnconfirmedLines;
  if (!options.verify) return;
  if (!options.changesOnly) changes = static_cast<std::size_t>(result.settingLinesSent);
  if (!RetrieveLoggerCopy(context, document)) return;
  const std::vector<Difference> notTaken = CompareConfigurations(sent, *document.LoggerCopy().Lock());
  context.out << VerificationReport(changes, notTaken) << '\n';
  if (!notTaken.empty()) context.exitStatus = kExitNotVerified;
}

void RunDeviceCommand(CliContext& context, const DeviceOptions& options, Job job) {
  const std::optional<int> portNumber = CheckLinkOptions(context, options.link);
  if (!portNumber) return;
  if (!Confirmed(context, options, job)) return;

  CliSession session(context, *portNumber, options.link.device);
  session.StopOnSignals();
  if (!session.NewAndOpen(options.input)) return;
  session.UseLink(options.link);
  if (job == Job::Send) {
    auto config = session.Configuration().Lock();
    config->pcLink.setSystemTime = options.setSystemTime ? 1 : 0;
    config->pcLink.setTime = options.setTime ? 1 : 0;
  }

  if (job == Job::Send && (options.changesOnly || options.verify)) {
    RunCheckedSend(context, options, session);
    session.WriteTranscript(options.transcript);
    return;
  }

  Launch(session.Document(), job);
  const JobResult result = session.Document().WaitForJob();
  // A stopped job leaves the output alone: what it read is incomplete.
  if (result.stopped) {
    session.WriteTranscript(options.transcript);
    return;
  }

  if (job == Job::Retrieve || job == Job::SetDefault) {
    if (!session.Write(options.output, options.json)) {
      session.WriteTranscript(options.transcript);
      return;
    }
  }
  if (result.status != JobOk) {
    context.exitStatus = result.status;
  } else if (!result.failedCommands.empty()) {
    context.exitStatus = kExitUnconfirmedLines;
  }
  session.WriteTranscript(options.transcript);
}

CLI::App* AddDeviceCommand(CLI::App& app, CliContext& context, const char* name, const char* help,
                           Job job) {
  auto options = std::make_shared<DeviceOptions>();
  CLI::App* command = app.add_subcommand(name, help);
  if (job == Job::Send) {
    command->add_option("FILE", options->input, "The setup file to send")->required();
  }
  AddLinkOptions(*command, options->link);
  AddTranscriptOption(*command, options->transcript);
  if (job != Job::Send) {
    command->add_option("-i,--input", options->input, "Open this setup file over the new configuration first")
        ->option_text("FILE");
  }
  if (job == Job::Retrieve || job == Job::SetDefault) AddOutputOptions(*command, *options);
  if (job == Job::SetDefault || job == Job::DeleteMemory) {
    command->add_flag("-y,--yes", options->yes, "Do not ask for confirmation");
  }
  if (job == Job::Send) {
    command->add_flag("--set-system-time", options->setSystemTime, "Set the logger's clock from the PC's");
    command->add_flag("--set-time", options->setTime, "Set the logger's clock from the file's date and time");
    command->add_flag("--changes-only", options->changesOnly,
                      "Retrieve first and send only the settings that differ from the logger's");
    command->add_flag("--verify", options->verify,
                      "Retrieve afterwards and list the settings the logger did not take (exit status 4)");
  }
  command->callback([&context, options, job] { RunDeviceCommand(context, *options, job); });
  return command;
}

}  // namespace

void AddDeviceCommands(CLI::App& app, CliContext& context) {
  AddDeviceCommand(app, context, "retrieve",
                   "Read the logger's configuration and write it as a setup file (or JSON)", Job::Retrieve);
  AddDeviceCommand(app, context, "send", "Write the setup file FILE into the logger and store it there",
                   Job::Send);
  AddDeviceCommand(app, context, "set-default",
                   "Reset the logger to its default configuration and write what it reports", Job::SetDefault);
  AddDeviceCommand(app, context, "delete-memory", "Delete the logger's internal measurement memory",
                   Job::DeleteMemory);
}

}  // namespace strandix
