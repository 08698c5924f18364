// Placeholder: this command group is not built yet and adds no subcommands.
#include "app/cli/Commands.h"

namespace strandix {

void AddDeviceCommands(CLI::App&, CliContext&) {}

}  // namespace strandix
