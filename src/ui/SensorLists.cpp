#include "ui/SensorLists.h"

namespace strandix {

QStringList SensorNamesFor(const SensorCatalogue& catalogue, std::string_view kind, int channel) {
  QStringList names;
  for (const SensorEntry& entry : catalogue) {
    if (entry.kind == kind && entry.channels[channel - 1] == 1) {
      names << QString::fromStdString(entry.name);
    }
    if (entry.name.empty()) break;
  }
  return names;
}

std::optional<SensorEntry> FindSensor(const SensorCatalogue& catalogue, std::string_view name) {
  for (const SensorEntry& entry : catalogue) {
    if (entry.name == name) return entry;
  }
  return std::nullopt;
}

}  // namespace strandix
