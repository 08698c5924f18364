/*
 * Filters the sensor catalogue for one input row and finds entries by name; the two functions that
 * take the shared configuration wrap this in its lock.
 */
#include "ui/SensorLists.h"

#include <vector>

#include "model/SharedConfiguration.h"
#include "ui/DropDowns.h"

namespace strandix {

QStringList SensorNamesFor(const SensorCatalogue& catalogue, std::string_view kind, int channel) {
  QStringList names;
  for (const SensorEntry& entry : catalogue) {
    // Channels count from 1 and the array from 0: channel 3 reads channels[2], and channel 0 must
    // not be passed.
    if (entry.kind == kind && entry.channels[channel - 1] == 1) {
      names << QString::fromStdString(entry.name);
    }
    // Tested after the entry was handled, so a matching entry with an empty name is still listed
    // before the walk ends.
    if (entry.name.empty()) break;
  }
  return names;
}

std::optional<SensorEntry> FindSensor(const SensorCatalogue& catalogue, std::string_view name) {
  for (const SensorEntry& entry : catalogue) {
    // The entry is copied into the result, so it stays valid after LookUpSensor() has released the
    // lock.
    if (entry.name == name) return entry;
  }
  return std::nullopt;
}

void FillSensorDropDowns(SharedConfiguration& shared, std::string_view kind, int rows,
                         const std::function<QComboBox*(int)>& boxOfRow) {
  std::vector<QStringList> lists(rows);
  {
    auto config = shared.Lock();
    for (int i = 0; i < rows; ++i) lists[i] = SensorNamesFor(config->sensors, kind, i + 1);
  }
  for (int i = 0; i < rows; ++i) {
    if (QComboBox* box = boxOfRow(i)) ReplaceItems(box, lists[i], true);
  }
}

std::optional<SensorEntry> LookUpSensor(SharedConfiguration& shared, const QString& name) {
  auto config = shared.Lock();
  return FindSensor(config->sensors, name.toStdString());
}

}  // namespace strandix
