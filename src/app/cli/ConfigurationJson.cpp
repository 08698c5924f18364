/*
 * Converts a logger configuration to one ordered JSON object and reads such an object back.
 * Channel tables and settings are walked through their schema tables of member pointers, so
 * writing and reading share the same names, while the sensors, drivers and PC link have their own
 * writing code and are not read. The way back ends in text: the form's values are assigned to a
 * copy of a configuration, and that copy is written out as a setup script. Assignment silently
 * skips what does not fit, so CheckConfigurationForm has to run first for a user to learn of
 * mistakes.
 */
#include "app/cli/ConfigurationJson.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <type_traits>
#include <variant>

#include "app/cli/ConfigurationSchema.h"
#include "model/ChannelSchemas.h"
#include "model/SettingsRegistry.h"
#include "script/ScriptWriter.h"

namespace strandix {

namespace {

using json = nlohmann::ordered_json;

// 32-bit floats go out as the double of the same exact value.
json Number(float value) { return static_cast<double>(value); }

// For tables that have no column schema: toJson makes the object of one row. Every row of the
// array is written, unused ones too, so a position in the JSON list is the row's index.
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
      // A column keeps its member pointer in a variant, so the body is compiled for each member
      // type and the float branch is chosen at compile time.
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
    // The schema and AssignSettings pass over the same settings. The three have to agree: the
    // schema allows no unlisted name, so a setting written here but left out there would make the
    // program's own output invalid.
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
  // The table is indexed by COM number and index 0 is left out. If only entries 3 and 7 are 1, the
  // list is [3, 7].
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

// ---- reading ----

void Assign(const json& value, Text& target) {
  // The text is taken without a look at its length or characters; the schema's patterns are what
  // keep line breaks out.
  if (value.is_string()) target = value.get<std::string>();
}

void Assign(const json& value, float& target) {
  // Whole numbers are accepted too, so 2 and 2.0 give the same value. A number that came from a
  // float narrows back to exactly that float. The schema's limits keep larger magnitudes from
  // reaching the cast.
  if (value.is_number()) target = static_cast<float>(value.get<double>());
}

// An integer field; the schema keeps the value within the field's range.
template <typename T>
  requires std::is_integral_v<T>
void Assign(const json& value, T& target) {
  if (value.is_number_integer()) {
    target = static_cast<T>(value.get<std::int64_t>());
  } else if (value.is_number_float()) {
    // JSON Schema counts 1.0 as an integer, while the parser stores it as a floating-point number,
    // so it has to be converted here. A fraction would be cut off toward zero.
    target = static_cast<T>(value.get<double>());
  }
}

void Assign(const json& value, NotifyFlags& target) {
  if (!value.is_array()) return;
  // Flags are matched by position; those without an entry keep their value, and surplus entries
  // are ignored.
  for (std::size_t k = 0; k < target.size() && k < value.size(); ++k) Assign(value[k], target[k]);
}

template <typename Row, std::size_t N>
void AssignRows(const json& form, const char* name, const TableSchema<Row>& schema, std::array<Row, N>& table) {
  const auto rows = form.find(name);
  if (rows == form.end() || !rows->is_array()) return;
  // Rows are matched by position: the first entry goes to table[0]. A short list, a row that is
  // not an object or an absent column leaves the present value standing, and entries beyond the
  // table are dropped.
  for (std::size_t n = 0; n < N && n < rows->size(); ++n) {
    const json& row = (*rows)[n];
    if (!row.is_object()) continue;
    for (const Column<Row>& column : schema.columns) {
      const auto value = row.find(std::string(column.jsonName));
      if (value == row.end()) continue;
      // The member's type selects the Assign overload, so a new member type in the schemas needs
      // an overload of its own to compile.
      std::visit([&](auto member) { Assign(*value, table[n].*member); }, column.member);
    }
  }
}

void AssignSettings(const json& form, LoggerSettings& settings) {
  const auto object = form.find("settings");
  if (object == form.end() || !object->is_object()) return;
  for (const Setting& setting : AllSettings()) {
    if (!setting.HoldsValue()) continue;
    for (const SettingField& field : setting.Fields()) {
      const auto value = object->find(std::string(field.jsonName));
      if (value == object->end()) continue;
      std::visit([&](auto member) { Assign(*value, settings.*member); }, field.member);
    }
  }
}

}  // namespace

json ConfigurationToJson(const LoggerConfiguration& config) {
  json result;
  // The keys appear in the output in the order of these assignments. The same names stand as
  // literals in AssignConfigurationJson and ConfigurationSchema; a name changed only here would be
  // passed over without a word on reading.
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
  // Two blanks of indentation, and characters outside ASCII left unescaped. With the library's
  // default handler, dump would throw on text that is not valid UTF-8.
  out << ConfigurationToJson(config).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
      << '\n';
}

bool LooksLikeJsonForm(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  // Empty or blank text is no form, and neither is a JSON list, whose first character is "[".
  return first != std::string_view::npos && bytes[first] == '{';
}

std::optional<json> ParseJsonText(std::string_view text, std::string& error) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  try {
    return json::parse(text);
  } catch (const json::exception& e) {
    // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." without its tag.
    error = e.what();
    if (const std::size_t tagEnd = error.find("] "); error.starts_with("[json.exception") && tagEnd != std::string::npos) {
      error.erase(0, tagEnd + 2);
    }
    return std::nullopt;
  }
}

std::vector<SchemaProblem> CheckConfigurationForm(const json& form) {
  // Built on the first call and kept until the program ends; later calls only read it.
  static const json schema = ConfigurationSchema();
  return CheckAgainstSchema(schema, form);
}

void AssignConfigurationJson(const json& form, LoggerConfiguration& config) {
  if (!form.is_object()) return;
  AssignRows(form, "analog", kAnalogTable, config.analog);
  AssignRows(form, "digital", kDigitalTable, config.digital);
  AssignRows(form, "internal", kInternalTable, config.internal);
  AssignRows(form, "serial", kSerialTable, config.serial);
  AssignRows(form, "outputs", kOutputTable, config.outputs);
  AssignRows(form, "polynomials", kPolynomialTable, config.polynomials);
  AssignRows(form, "ews", kEwsTable, config.ews);
  // The phone numbers are a plain list without columns, so they are matched by position here:
  // entry 0 is T1.
  if (const auto sms = form.find("smsNumbers"); sms != form.end() && sms->is_array()) {
    for (std::size_t k = 0; k < config.smsNumbers.size() && k < sms->size(); ++k) Assign((*sms)[k], config.smsNumbers[k]);
  }
  AssignSettings(form, config.settings);
}

std::string SetupScriptOfForm(const json& form, const LoggerConfiguration& base) {
  // The values go into a heap copy, so base stays unchanged even where it is the live
  // configuration. Names the form leaves out appear in the script with base's values, so reading
  // the script gives them the values they already had.
  auto config = std::make_unique<LoggerConfiguration>(base);
  AssignConfigurationJson(form, *config);
  std::ostringstream script;
  WriteSetupScript(*config, script);
  return script.str();
}
namespace {

// The place of the first number that is not finite: JSON writes it as null.
std::string FirstNonFinite(const nlohmann::ordered_json& value, const std::string& place) {
  if (value.is_number_float() && !std::isfinite(value.get<double>())) return place;
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      // The place grows by a key or a list index counted from 0, and the test for an empty place
      // avoids a leading dot. A NaN in a1 of the fourth analog row is reached by "analog",
      // "analog.3" and "analog.3.a1".
      if (std::string found = FirstNonFinite(member, place.empty() ? key : place + "." + key); !found.empty()) return found;
    }
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (std::string found = FirstNonFinite(value[i], place + "." + std::to_string(i)); !found.empty()) return found;
    }
  }
  return {};
}

}  // namespace

// The complete JSON value is built just to be searched. That way each number that would be written
// is tested, the sensor coefficients included, without a separate list of float fields to
// maintain.
std::string NumberJsonCannotHold(const LoggerConfiguration& config) { return FirstNonFinite(ConfigurationToJson(config), ""); }

}  // namespace strandix
