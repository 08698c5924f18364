#pragma once
// Where the sensor catalogue "sensor.ini" is found and how its file is read. The catalogue itself
// and the reading of its lines are the model's (model/SensorCatalogue.h).
//
// Where the file is looked for, first match wins:
//   1. "sensor.ini" in the working directory (the place a technician edits it);
//   2. $XDG_CONFIG_HOME/StrandixSetup/sensor.ini, or ~/.config/StrandixSetup/sensor.ini when
//      XDG_CONFIG_HOME is unset or not absolute (a per-user catalogue);
//   3. ../share/strandix/sensor.ini beside the running program's directory, which finds the
//      example catalogue both in an installed tree (PREFIX/bin) and in a build tree (build/bin);
//   4. the installed data directory and the build tree's data directory compiled into the program.

#include <filesystem>
#include <string>
#include <vector>

#include "model/LoggerConfiguration.h"

namespace strandix {

// The places "sensor.ini" is looked for, in order.
std::vector<std::filesystem::path> SensorCatalogueSearchPaths();

// Clears the catalogue and fills it from the first file of the list that can be opened. A
// missing or unreadable file leaves it empty. Only regular files are read: a place that holds
// anything else (a FIFO, a device, a directory) is passed over and, when passedOver is given,
// named there with the reason. Returns the file read, or an empty path.
std::filesystem::path LoadSensorCatalogue(SensorCatalogue& catalogue,
                                          const std::vector<std::filesystem::path>& searchPaths,
                                          std::vector<std::string>* passedOver = nullptr);

}  // namespace strandix
