#pragma once
// The complete configuration as one JSON object whose field names are those of the model
// (strandix-cli --json).

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "model/LoggerConfiguration.h"

namespace strandix {

nlohmann::ordered_json ConfigurationToJson(const LoggerConfiguration& config);

// The object, indented, followed by a line end. Text that is not valid UTF-8 is written with
// replacement characters rather than failing.
void WriteConfigurationJson(const LoggerConfiguration& config, std::ostream& out);

// The place of the first number JSON cannot hold (an infinity or a NaN, as "Vref inf" in a setup
// file reads), such as "settings.vref" or "analog[3].a1"; "" when every number fits. JSON would
// show such a number as null, losing it, so the caller refuses to write it.
std::string NumberJsonCannotHold(const LoggerConfiguration& config);

}  // namespace strandix
