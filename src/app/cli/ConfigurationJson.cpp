#include "app/cli/ConfigurationJson.h"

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

json Settings(const LoggerSettings& s) {
  return json{
      {"serialNumber", s.serialNumber},
      {"firmware", s.firmware},
      {"name", s.name},
      {"measInterval", s.measInterval},
      {"measDelay", s.measDelay},
      {"logInterval", s.logInterval},
      {"repInterval", s.repInterval},
      {"vref", Number(s.vref)},
      {"serial1", s.serial1},
      {"serial2", s.serial2},
      {"dataFormat", s.dataFormat},
      {"rs485", s.rs485},
      {"rs485Address", s.rs485Address},
      {"ewsEnabled", s.ewsEnabled},
      {"dateDay", s.dateDay},
      {"dateMonth", s.dateMonth},
      {"dateYear", s.dateYear},
      {"timeHour", s.timeHour},
      {"timeMinute", s.timeMinute},
      {"timeSecond", s.timeSecond},
      {"displaySize", s.displaySize},
      {"modemInterval", Number(s.modemInterval)},
      {"modemOnHour", s.modemOnHour},
      {"modemOnMinute", s.modemOnMinute},
      {"modemOnDuration", s.modemOnDuration},
      {"timeZone", s.timeZone},
      {"modemPin", s.modemPin},
      {"modemNumber", s.modemNumber},
      {"apn", s.apn},
      {"ip", s.ip},
      {"emailFrom", s.emailFrom},
      {"emailTo", s.emailTo},
      {"userName", s.userName},
      {"password", s.password},
      {"timeServer", s.timeServer},
      {"modemMode", s.modemMode},
      {"attachment", s.attachment},
      {"networkType", s.networkType},
      {"networkOperator", s.networkOperator},
      {"smsCenter", s.smsCenter},
      {"ipConnect", s.ipConnect},
      {"ipConfig", s.ipConfig},
      {"userNameConfig", s.userNameConfig},
      {"passwordConfig", s.passwordConfig},
      {"userNameApn", s.userNameApn},
      {"passwordApn", s.passwordApn},
      {"latitude", s.latitude},
      {"longitude", s.longitude},
      {"altitude", s.altitude},
      {"psLevel", s.psLevel},
      {"reportFile", s.reportFile},
      {"modemDebug", s.modemDebug},
      {"ip2", s.ip2},
      {"userName2", s.userName2},
      {"password2", s.password2},
      {"wmoId", s.wmoId},
      {"ipReport", s.ipReport},
      {"reportServerType", s.reportServerType},
      {"dataFormat2", s.dataFormat2},
      {"security", s.security},
      {"securePassword", s.securePassword},
  };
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
