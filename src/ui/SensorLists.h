#pragma once
// The sensor catalogue as the input pages use it: the names offered on one input row, and the
// entry behind a picked name.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>

#include "model/LoggerConfiguration.h"

class QComboBox;

namespace strandix {

// The names of the entries of `kind` ("analog" or "digital") offered on input `channel`
// (1-based), in catalogue order. The walk stops after the first entry with an empty name.
QStringList SensorNamesFor(const SensorCatalogue& catalogue, std::string_view kind, int channel);

// The first entry whose name is exactly `name`, of any kind.
std::optional<SensorEntry> FindSensor(const SensorCatalogue& catalogue, std::string_view name);

class SharedConfiguration;

// Refills the SENSOR drop-down of each of `rows` input rows (boxOfRow(i) for input i + 1) with
// the names of `kind` offered on it, keeping each box's text; a row the page did not build (no
// box) is skipped. The catalogue is read under the configuration lock; the widgets are changed
// after it is released.
void FillSensorDropDowns(SharedConfiguration& shared, std::string_view kind, int rows,
                         const std::function<QComboBox*(int)>& boxOfRow);

// The entry behind a name picked in a SENSOR drop-down, read under the configuration lock.
std::optional<SensorEntry> LookUpSensor(SharedConfiguration& shared, const QString& name);

}  // namespace strandix
