/*
 * Builds the parser, lets each command group register on it with one shared context, then parses.
 * Nothing else is run after the parse, so the final status comes from what the context holds by
 * then.
 */
#include "app/cli/Cli.h"

#include <exception>

#include "app/cli/Commands.h"

namespace strandix {

void CliContext::Fail(int status, const std::string& message) {
  err << "strandix-cli: " << message << '\n';
  exitStatus = status;
}

int RunCli(int argc, const char* const* argv, std::istream& in, std::ostream& out,
           std::ostream& err) {
  CLI::App app{"StrandixSetup on the command line: setup files and data loggers.",
               "strandix-cli"};
  app.set_version_flag("--version", std::string("strandix-cli ") + STRANDIX_VERSION);
  app.require_subcommand(1);

  CliContext context{in, out, err};
  AddFileCommands(app, context);
  AddPortsCommand(app, context);
  AddDeviceCommands(app, context);
  AddLiveCommand(app, context);
  AddDoctorCommand(app, context);
  AddDiffCommand(app, context);
  AddRenderCommand(app, context);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version end parsing through this path with status 0.
    const int status = app.exit(error, out, err);
    // Folds the parser library's many error codes into one: any non-zero status becomes 2.
    return status == 0 ? kExitSuccess : kExitUsage;
  } catch (const std::exception& error) {
    context.Fail(1, error.what());
  }
  // A stop signal outranks any status set through Fail: signal 2 gives 130 even after a failure
  // stored 1.
  if (context.stopSignal != 0) return 128 + context.stopSignal;
  return context.exitStatus;
}

}  // namespace strandix
