#pragma once
// The command groups of strandix-cli. Each group adds its subcommands to the application; a
// subcommand's callback does its work and leaves the exit status in the context.

#include <CLI/CLI.hpp>
#include <istream>
#include <ostream>
#include <string>

#include "app/cli/Cli.h"

namespace strandix {

struct CliContext {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  int exitStatus = kExitSuccess;
  // The stop signal that stopped the command's job (SIGINT, SIGTERM, SIGHUP), 0 for none; the
  // command then ends with 128 + its number.
  int stopSignal = 0;

  // Writes the one-line error message "strandix-cli: <message>" and sets the status.
  void Fail(int status, const std::string& message);
};

void AddFileCommands(CLI::App& app, CliContext& context);    // new, convert
void AddPortsCommand(CLI::App& app, CliContext& context);    // ports
void AddDeviceCommands(CLI::App& app, CliContext& context);  // retrieve, send, set-default, ...
void AddLiveCommand(CLI::App& app, CliContext& context);     // live
void AddDoctorCommand(CLI::App& app, CliContext& context);   // doctor
void AddDiffCommand(CLI::App& app, CliContext& context);     // diff
void AddRenderCommand(CLI::App& app, CliContext& context);   // render

}  // namespace strandix
