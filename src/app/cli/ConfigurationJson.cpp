#include "app/cli/ConfigurationJson.h"

#include <type_traits>
#include <variant>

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
  result["analog"] = Rows(config.analog, [](const AnalogChannel& r) {
    return json{{"measure", r.measure}, {"ratio", r.ratio},     {"vect", r.vect},
                {"range", r.range},     {"polarity", r.polarity}, {"sensor", r.sensor},
                {"poly", r.poly},       {"output", r.output}};
  });
  result["digital"] = Rows(config.digital, [](const DigitalChannel& r) {
    return json{{"measure", r.measure}, {"type", r.type},    {"sensor", r.sensor},
                {"poly", r.poly},       {"output", r.output}};
  });
  result["internal"] = Rows(config.internal, [](const InternalChannel& r) {
    return json{{"source", r.source}, {"poly", r.poly},     {"output", r.output},
                {"input1", r.input1}, {"input2", r.input2}};
  });
  result["serial"] = Rows(config.serial, [](const SerialChannel& r) {
    return json{{"measure", r.measure},   {"comPort", r.comPort}, {"baud", r.baud},
                {"dataBits", r.dataBits}, {"parity", r.parity},   {"stopBits", r.stopBits},
                {"driver", r.driver},     {"address", r.address}};
  });
  result["outputs"] = Rows(config.outputs, [](const OutputChannel& r) {
    return json{{"input", r.input}, {"min", r.min},   {"max", r.max},    {"sdev", r.sdev},
                {"vect", r.vect},   {"poly", r.poly}, {"alias", r.alias}};
  });
  result["polynomials"] = Rows(config.polynomials, [](const Polynomial& r) {
    return json{{"a0", Number(r.a0)}, {"a1", Number(r.a1)}, {"a2", Number(r.a2)}, {"a3", Number(r.a3)}};
  });
  result["ews"] = Rows(config.ews, [](const EwsChannel& r) {
    return json{{"input", r.input},
                {"type", r.type},
                {"measInterval", r.measInterval},
                {"logInterval", r.logInterval},
                {"modemInterval", r.modemInterval},
                {"alarm", r.alarm},
                {"units", r.units},
                {"notify", r.notify}};
  });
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

}  // namespace strandix
