#pragma once
// The complete configuration as one JSON object whose field names are those of the model
// (strandix-cli --json).

#include <nlohmann/json.hpp>
#include <ostream>

#include "model/LoggerConfiguration.h"

namespace strandix {

nlohmann::ordered_json ConfigurationToJson(const LoggerConfiguration& config);

// The object, indented, followed by a line end. Text that is not valid UTF-8 is written with
// replacement characters rather than failing.
void WriteConfigurationJson(const LoggerConfiguration& config, std::ostream& out);

}  // namespace strandix
