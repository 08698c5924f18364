#include "app/cli/ConfigurationJson.h"

#include <cmath>
#include <type_traits>
#include <variant>

#include "model/ChannelSchemas.h"
#include "model/SettingsRegistry.h"

namespace strandix {

namespace {

using json = nlohmann::ordered_json;

// 32-bit floats go out as the double of the same exact value.
json Number(float value) { return static_cast<double>(value); }

template <typename Row, std::size_t N, typename ToJson>
json Rows(const std::array<Row, N>& table, ToJson toJson) {
  json rows = json::array();
  for (const Row& row : table) rows.push_back(toJson(row));
  return rows;
}

// The rows of a channel table, each an object of its schema's columns in model order.
template <typename Row, std::size_t N>
json Rows(const TableSchema<Row>& schema, const std::array<Row, N>& table) {
  json rows = json::array();
  for (const Row& row : table) {
    json object = json::object();
    for (const Column<Row>& column : schema.columns) {
      std::visit(
          [&](auto member) {
            const auto& value = row.*member;
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, float>) {
              object[std::string(column.jsonName)] = Number(value);
            } else {
              object[std::string(column.jsonName)] = value;
            }
          },
          column.member);
    }
    rows.push_back(std::move(object));
  }
  return rows;
}

// Every setting field in model order, under its JSON name.
json Settings(const LoggerSettings& s) {
  json object = json::object();
  for (const Setting& setting : AllSettings()) {
    if (!setting.HoldsValue()) continue;
    for (const SettingField& field : setting.Fields()) {
      std::visit(
          [&](auto member) {
            const auto& value = s.*member;
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, float>) {
              object[std::string(field.jsonName)] = Number(value);
            } else {
              object[std::string(field.jsonName)] = value;
            }
          },
          field.member);
    }
  }
  return object;
}

json PcLink(const PcLinkSettings& p) {
  json available = json::array();
  for (int port = 1; port <= kMaxComPort; ++port) {
    if (p.comPortAvailable[port] == 1) available.push_back(port);
  }
  return json{{"comPort", p.comPort},
              {"pcBaud", p.pcBaud},
              {"deviceName", p.deviceName},
              {"setSystemTime", p.setSystemTime},
              {"setTime", p.setTime},
              {"comPortAvailable", available}};
}

}  // namespace

json ConfigurationToJson(const LoggerConfiguration& config) {
  json result;
  result["analog"] = Rows(kAnalogTable, config.analog);
  result["digital"] = Rows(kDigitalTable, config.digital);
  result["internal"] = Rows(kInternalTable, config.internal);
  result["serial"] = Rows(kSerialTable, config.serial);
  result["outputs"] = Rows(kOutputTable, config.outputs);
  result["polynomials"] = Rows(kPolynomialTable, config.polynomials);
  result["ews"] = Rows(kEwsTable, config.ews);
  result["smsNumbers"] = config.smsNumbers;
  result["settings"] = Settings(config.settings);
  result["pcLink"] = PcLink(config.pcLink);
  result["sensors"] = Rows(config.sensors, [](const SensorEntry& r) {
    return json{{"kind", r.kind},         {"name", r.name},         {"polarity", r.polarity},
                {"range", r.range},       {"digitalType", r.digitalType}, {"ratio", r.ratio},
                {"vect", r.vect},         {"a0", Number(r.a0)},     {"a1", Number(r.a1)},
                {"a2", Number(r.a2)},     {"a3", Number(r.a3)},     {"channels", r.channels}};
  });
  result["serialDrivers"] = Rows(config.serialDrivers, [](const SerialDriverEntry& r) {
    return json{{"number", r.number}, {"isDriver", r.isDriver}, {"name", r.name}};
  });
  return result;
}

void WriteConfigurationJson(const LoggerConfiguration& config, std::ostream& out) {
  out << ConfigurationToJson(config).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
      << '\n';
}

namespace {

// The place of the first number that is not finite: JSON writes it as null.
std::string FirstNonFinite(const nlohmann::ordered_json& value, const std::string& place) {
  if (value.is_number_float() && !std::isfinite(value.get<double>())) return place;
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      if (std::string found = FirstNonFinite(member, place.empty() ? key : place + "." + key); !found.empty()) return found;
    }
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (std::string found = FirstNonFinite(value[i], place + "[" + std::to_string(i) + "]"); !found.empty()) return found;
    }
  }
  return {};
}

}  // namespace

std::string NumberJsonCannotHold(const LoggerConfiguration& config) { return FirstNonFinite(ConfigurationToJson(config), ""); }

}  // namespace strandix
