// Placeholder: this command group is not built yet and adds no subcommands.
#include "app/cli/Commands.h"

namespace strandix {

void AddLiveCommand(CLI::App&, CliContext&) {}

}  // namespace strandix
