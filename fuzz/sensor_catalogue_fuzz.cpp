// The "sensor.ini" reader on any file content.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "model/SensorCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each input gets its own catalogue, so what an earlier input left in one cannot change how this
  // one is read.
  auto catalogue = std::make_unique<strandix::SensorCatalogue>();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  strandix::ReadSensorCatalogue(in, *catalogue);
  return 0;
}
