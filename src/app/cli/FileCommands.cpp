// new and convert: setup files without a logger.

#include <memory>
#include <sstream>

#include "app/cli/Commands.h"
#include "app/cli/ConfigurationJson.h"
#include "app/cli/NewConfiguration.h"
#include "script/ScriptWriter.h"
#include "script/SetupFile.h"

namespace strandix {

namespace {

struct OutputOptions {
  std::string path;  // empty: standard output
  bool json = false;
};

void AddOutputOptions(CLI::App& command, OutputOptions& options) {
  command.add_option("-o,--output", options.path, "Write to this file instead of standard output");
  command.add_flag("--json", options.json,
                   "Write the complete configuration as JSON instead of a setup file");
}

// Writes the configuration as a setup file or as JSON, to the file or to standard output.
void Emit(CliContext& context, const OutputOptions& options, const LoggerConfiguration& config) {
  std::ostringstream content;
  if (options.json) {
    WriteConfigurationJson(config, content);
  } else {
    WriteSetupScript(config, content);
  }
  if (options.path.empty()) {
    context.out << content.view();
    context.out.flush();
    if (!context.out) context.Fail(kExitUsage, "cannot write standard output");
    return;
  }
  if (const std::error_code error = WriteFileBytes(options.path, content.view())) {
    context.Fail(kExitUsage, "cannot write '" + options.path + "': " + error.message());
  }
}

}  // namespace

void AddFileCommands(CLI::App& app, CliContext& context) {
  auto newOptions = std::make_shared<OutputOptions>();
  CLI::App* newCommand = app.add_subcommand(
      "new",
      "Make a new configuration as File New does (defaults, available COM ports, the sensor "
      "catalogue \"sensor.ini\") and write it as a setup file");
  AddOutputOptions(*newCommand, *newOptions);
  newCommand->callback([&context, newOptions] {
    auto config = std::make_unique<LoggerConfiguration>();
    MakeNewConfiguration(*config);
    Emit(context, *newOptions, *config);
  });

  auto convertOptions = std::make_shared<OutputOptions>();
  auto input = std::make_shared<std::string>();
  CLI::App* convert = app.add_subcommand(
      "convert",
      "Make a new configuration, open the setup file IN over it as File Open does, and write "
      "it as File Save does");
  convert->add_option("IN", *input, "The setup file to read")->required();
  AddOutputOptions(*convert, *convertOptions);
  convert->callback([&context, convertOptions, input] {
    auto config = std::make_unique<LoggerConfiguration>();
    MakeNewConfiguration(*config);
    if (const std::error_code error = OpenSetupFile(*input, *config)) {
      context.Fail(kExitUsage, "cannot read '" + *input + "': " + error.message());
      return;
    }
    Emit(context, *convertOptions, *config);
  });
}

}  // namespace strandix
