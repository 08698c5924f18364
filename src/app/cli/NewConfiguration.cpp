/*
 * Resets a configuration to defaults, then overwrites its port flags by probing and loads the
 * sensor catalogue.
 */
#include "app/cli/NewConfiguration.h"

#include "device/SerialPort.h"
#include "model/SensorCatalogue.h"

namespace strandix {

void MakeNewConfiguration(LoggerConfiguration& config) {
  ResetToDefaults(config);
  config.pcLink.comPortAvailable.fill(0);
  for (int port = 1; port <= kMaxComPort; ++port) {
    // The index is the port number, so entry 0 is never probed; any result but 1 counts as
    // unavailable.
    config.pcLink.comPortAvailable[port] = ProbePort(port) == 1 ? 1 : 0;
  }
  LoadSensorCatalogue(config);
}

}  // namespace strandix
