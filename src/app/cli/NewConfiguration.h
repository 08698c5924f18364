#pragma once

#include "model/LoggerConfiguration.h"

namespace strandix {

// Makes a new configuration as File New does: the New values, the available COM ports and the
// sensor catalogue.
void MakeNewConfiguration(LoggerConfiguration& config);

}  // namespace strandix
