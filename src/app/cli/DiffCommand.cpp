// diff: the settings in which two configurations differ, each a setup file or the connected
// logger (read by a retrieve, never written).

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "document/Operations.h"

namespace strandix {

namespace {

constexpr const char* kLoggerSide = "logger";

struct DiffOptions {
  std::string a;
  std::string b;
  LinkOptions link;
  std::string transcript;  // --transcript FILE: what the retrieve of the logger side exchanged
  bool json = false;
  std::string expectSerial;  // --expect-serial SN: refuse a logger with another serial number
};

// One side: the setup file opened over a new configuration, or the logger's configuration as
// "retrieve -i FILE" reads it, FILE being the other side when that is a file (its stored
// password confirms a protected logger; the prompt only when it holds none). Nothing, with the
// error reported and the exit status set, when it cannot be had.
std::optional<LoggerConfiguration> ReadSide(CliContext& context, const DiffOptions& options,
                                            const std::string& side, const std::string& otherSide) {
  if (side != kLoggerSide) {
    CliSession session(context);
    if (!session.NewAndOpen(side)) return std::nullopt;
    return *session.Configuration().Lock();
  }
  const std::optional<int> portNumber = CheckLinkOptions(context, options.link);
  if (!portNumber) return std::nullopt;
  CliSession session(context, *portNumber, options.link.device);
  session.StopOnSignals();
  if (!session.NewAndOpen(otherSide != kLoggerSide ? otherSide : std::string())) return std::nullopt;
  session.UseLink(options.link);
  // The logger copy, as the send of the changes only reads it: the configuration stays as opened.
  session.Document().StartRetrieveLoggerCopy();
  const JobResult result = session.Document().WaitForJob();
  session.WriteTranscript(options.transcript);
  if (result.status != JobOk) {
    context.exitStatus = result.status;
    return std::nullopt;
  }
  LoggerConfiguration logger = *session.Document().LoggerCopy().Lock();
  if (!options.expectSerial.empty() && !SameSerialNumber(options.expectSerial, logger.settings.serialNumber)) {
    context.Fail(JobOtherSerial, DeviceName(*portNumber, options.link.device) + ": " +
                                     OtherSerialDetail(options.expectSerial, logger.settings.serialNumber) +
                                     "; nothing was compared");
    return std::nullopt;
  }
  return logger;
}

void WriteDifferences(std::ostream& out, const std::vector<Difference>& differences, bool json) {
  if (!json) {
    for (const Difference& difference : differences) out << DifferenceLine(difference) << '\n';
    return;
  }
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Difference& d : differences) {
    list.push_back({{"page", d.page}, {"row", d.row}, {"field", d.field}, {"keyword", d.keyword},
                    {"a", d.a}, {"b", d.b}, {"sendable", d.Sendable()}});
  }
  out << list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

void RunDiff(CliContext& context, const DiffOptions& options) {
  // Both sides are read before anything is printed; a side that fails ends the command.
  const std::optional<LoggerConfiguration> a = ReadSide(context, options, options.a, options.b);
  if (!a) return;
  const std::optional<LoggerConfiguration> b = ReadSide(context, options, options.b, options.a);
  if (!b) return;
  const OperationResult compared = Compare(*a, *b);
  WriteDifferences(context.out, compared.settings, options.json);
  // A transcript that could not be written has already set its status.
  if (context.exitStatus == kExitSuccess) context.exitStatus = compared.status;
}

}  // namespace

void AddDiffCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<DiffOptions>();
  CLI::App* command = app.add_subcommand(
      "diff",
      "List the settings in which A and B differ, one line each (\"page / row / field: A-value -> "
      "B-value\", \" (read-only)\" after a setting no send changes); A and B are setup files or the "
      "word \"logger\" for the connected logger, read over the other side's file. Exit status 0 when "
      "equal, 1 when different");
  command->add_option("A", options->a, "A setup file, or \"logger\"")->required();
  command->add_option("B", options->b, "A setup file, or \"logger\"")->required();
  AddLinkOptions(*command, options->link);
  AddTranscriptOption(*command, options->transcript);
  command->add_flag("--json", options->json, "Write the differences as a JSON array");
  AddExpectSerialOption(*command, options->expectSerial,
                        "Compare nothing when the logger reports another serial number (exit status 9)");
  command->callback([&context, options] { RunDiff(context, *options); });
}

}  // namespace strandix
