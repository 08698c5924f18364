#pragma once
// The sensor catalogue as the input pages use it: the names offered on one input row, and the
// entry behind a picked name.

#include <QStringList>

#include <optional>
#include <string_view>

#include "model/LoggerConfiguration.h"

namespace strandix {

// The names of the entries of `kind` ("analog" or "digital") offered on input `channel`
// (1-based), in catalogue order. The walk stops after the first entry with an empty name.
QStringList SensorNamesFor(const SensorCatalogue& catalogue, std::string_view kind, int channel);

// The first entry whose name is exactly `name`, of any kind.
std::optional<SensorEntry> FindSensor(const SensorCatalogue& catalogue, std::string_view name);

}  // namespace strandix
