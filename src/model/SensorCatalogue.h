#pragma once
// The sensor catalogue "sensor.ini": the sensors the Analog and Digital pages offer, with their
// presets. Read at every new configuration, never written. Where the file is looked for and how
// it is read is the document's (document/CatalogueFiles.h).

#include <istream>
#include <string>

#include "model/LoggerConfiguration.h"

namespace strandix {

// Empties all entries: kind and name "", polarity "BIP", range "2500", ratio 0, coefficients
// 0, no channels. digitalType and vect keep what they held.
void ClearSensorCatalogue(SensorCatalogue& catalogue);

// Fills the catalogue from the lines of a "sensor.ini" stream, after clearing it.
void ReadSensorCatalogue(std::istream& in, SensorCatalogue& catalogue);

}  // namespace strandix
