// new and convert: setup files without a logger, through the same document as File New, File
// Open and File Save.

#include <memory>

#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"

namespace strandix {

namespace {

// Where and in which form a command writes its result. Each command has its own instance, so the
// options of new and convert never mix.
struct OutputOptions {
  std::string path;  // empty: standard output
  bool json = false;
};

// Binds the options to the fields by reference, so the struct must stay alive until parsing is
// over; the callers ensure this with a shared pointer held by their callback.
void AddOutputOptions(CLI::App& command, OutputOptions& options) {
  command.add_option("-o,--output", options.path,
                     "Write to this file instead of standard output (\"-\": standard output)");
  command.add_flag("--json", options.json,
                   "Write the complete configuration as JSON instead of a setup file");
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
    CliSession session(context);
    // No setup file is named here, so nothing is opened over the fresh configuration. The write
    // happens only when that step succeeded.
    if (session.NewAndOpen({})) session.Write(newOptions->path, newOptions->json);
  });

  auto convertOptions = std::make_shared<OutputOptions>();
  // Kept apart from OutputOptions because only convert takes an input. It is shared with the
  // callback for the same lifetime reason as the options.
  auto input = std::make_shared<std::string>();
  CLI::App* convert = app.add_subcommand(
      "convert",
      "Make a new configuration, open the setup file IN over it as File Open does, and write "
      "it as File Save does");
  convert->add_option("IN", *input, "The setup file to read")->required();
  AddOutputOptions(*convert, *convertOptions);
  convert->callback([&context, convertOptions, input] {
    CliSession session(context);
    // The output is written only after the input has been opened, so an input that cannot be
    // opened leaves an existing output file as it was.
    if (session.NewAndOpen(*input)) session.Write(convertOptions->path, convertOptions->json);
  });
}

}  // namespace strandix
