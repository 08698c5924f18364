#include "app/cli/NewConfiguration.h"

#include "model/SensorCatalogue.h"

namespace strandix {

void MakeNewConfiguration(LoggerConfiguration& config) {
  ResetToDefaults(config);
  config.pcLink.comPortAvailable.fill(0);
  LoadSensorCatalogue(config);
}

}  // namespace strandix
