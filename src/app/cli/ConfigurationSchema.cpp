/*
 * Builds the draft-07 JSON Schema of the configuration's JSON form from the same column and
 * setting tables that write and read that form. Each channel table becomes a list of fixed length
 * whose row objects get one sub-schema per column, chosen by the column's form; a setting's field
 * gets one by its C++ type and the setting's form. What a setup file does not carry is still
 * allowed and described as ignored, so that the output of --json stays valid input.
 * PatternExplanation gives the words for the patterns used here and finds them by their exact
 * text.
 */
#include "app/cli/ConfigurationSchema.h"

#include <array>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <variant>

#include "model/ChannelSchemas.h"
#include "model/SettingsRegistry.h"

namespace strandix {

namespace {

using json = nlohmann::ordered_json;

// The characters a line of a setup file keeps (the reader drops the others): 31 to 127, so no
// line break can reach a value, and no character outside ASCII, which a setup file cannot hold.
constexpr std::string_view kLineTextPattern = "^[\\x1f-\\x7f]*$";
// In a channel line a comma starts the next key=value pair, so a channel value cannot hold one.
constexpr std::string_view kChannelTextPattern = "^[\\x1f-\\x2b\\x2d-\\x7f]*$";
// The end of kChannelTextPattern without its "^", so that PrefixedPattern can put letters in
// front. The gap between the two ranges is \x2c, the comma.
constexpr std::string_view kChannelCharacters = "[\\x1f-\\x2b\\x2d-\\x7f]*$";

// PatternExplanation pairs these words with the patterns above; a change to a character range
// needs the same change in its words.
constexpr std::string_view kLineTextWords = "printable ASCII characters";
constexpr std::string_view kChannelTextWords = "printable ASCII characters without a comma";

json TextSchema(std::string_view pattern) { return {{"type", "string"}, {"pattern", pattern}}; }

// A channel value written without its leading letters ("P3" as "3", "COM2" as "2").
std::string PrefixedPattern(std::string_view prefix) {
  // The letters are required, and the rest need only be channel characters: for "P" the pattern
  // matches "P3" and a bare "P", but not "3".
  return "^" + std::string(prefix) + std::string(kChannelCharacters);
}

// A flag is the number 0 or 1; true and false are not integers in JSON Schema. The inner {0, 1}
// becomes a JSON list, because its elements are not pairs that start with a string.
json FlagSchema() { return {{"type", "integer"}, {"enum", {0, 1}}}; }

json NamesOf(CodeList codes) {
  json names = json::array();
  for (const Code& code : codes) names.push_back(code.name);
  return {{"type", "string"}, {"enum", names}};
}

template <typename T>
json IntegerSchema() {
  // The limits are those of the field's own type, 0 to 255 for a std::uint8_t, so the cast in
  // Assign loses nothing. T's limits must themselves fit in std::int64_t.
  return {{"type", "integer"},
          {"minimum", static_cast<std::int64_t>(std::numeric_limits<T>::min())},
          {"maximum", static_cast<std::int64_t>(std::numeric_limits<T>::max())}};
}

// A 32-bit float: any number within its range.
json FloatSchema() {
  const double limit = std::numeric_limits<float>::max();
  // The lower limit is the negated maximum, since numeric_limits<float>::min() is the smallest
  // positive normal value and not the lowest one.
  return {{"type", "number"}, {"minimum", -limit}, {"maximum", limit}};
}

json ListOf(std::size_t count, json items) {
  // Equal minimum and maximum demand exactly count entries: a form that names a table gives all
  // its rows, though a row may leave out columns.
  return {{"type", "array"}, {"minItems", count}, {"maxItems", count}, {"items", std::move(items)}};
}

// A field of a setting: a text is what a setup line keeps; a number is its field's C++ type.
json SettingFieldSchema(const Setting& setting, const SettingMember& member) {
  return std::visit(
      [&](auto pointer) -> json {
        using T = std::remove_reference_t<decltype(std::declval<LoggerSettings&>().*pointer)>;
        // The C++ type decides first and the setting's form second. A text is one of the code
        // names for a Choice and free line text otherwise; a whole number is 0 or 1 for the two
        // flag forms and otherwise whatever its type holds.
        if constexpr (std::is_same_v<T, Text>) {
          return setting.form == ValueForm::Choice ? NamesOf(setting.codes) : TextSchema(kLineTextPattern);
        } else if constexpr (std::is_same_v<T, float>) {
          return FloatSchema();
        } else {
          if (setting.form == ValueForm::Flag || setting.form == ValueForm::StrictFlag) return FlagSchema();
          return IntegerSchema<T>();
        }
      },
      member);
}

// Whether a setup file carries the setting: only such a value is read from the JSON form.
bool CarriedByFile(const Setting& setting) { return setting.fileLine != 0 && setting.form != ValueForm::Blank; }

std::string SettingDescription(const Setting& setting) {
  std::string text = setting.page.empty() ? std::string(setting.keyword)
                                          : std::string(setting.page) + " / " + std::string(setting.caption);
  if (setting.secret) text += "; a secret";
  // Such a value stays an allowed property because --json writes it; only the description tells
  // the user that it has no effect when read.
  if (!CarriedByFile(setting)) text += "; not part of a setup file: ignored when read";
  return text;
}

json SettingsSchema() {
  json properties = json::object();
  for (const Setting& setting : AllSettings()) {
    if (!setting.HoldsValue()) continue;
    for (const SettingField& field : setting.Fields()) {
      json schema = {{"description", SettingDescription(setting)}};
      // The description goes in first and the type and limits are merged after it. The two share
      // no key, so neither overwrites the other.
      schema.update(SettingFieldSchema(setting, field.member));
      // In JSON Schema, writeOnly is an annotation for tools that use the schema; it does not make
      // any value invalid.
      if (setting.secret) schema["writeOnly"] = true;
      properties[std::string(field.jsonName)] = std::move(schema);
    }
  }
  // Closing the object to other names makes a misspelt setting a reported problem, where
  // AssignSettings would just not find it. No name is required, so a form may leave settings out.
  return {{"description", "The logger's settings of the System, Modem and Extra pages"},
          {"type", "object"},
          {"properties", std::move(properties)},
          {"additionalProperties", false}};
}

template <typename Row>
json ColumnSchema(const Column<Row>& column) {
  switch (column.form) {
    case ColumnForm::Text:
    case ColumnForm::OutputInput: return TextSchema(kChannelTextPattern);
    case ColumnForm::Flag: return FlagSchema();
    // The prefix is a single char without a terminating zero, hence the view of length 1.
    case ColumnForm::Reference: return TextSchema(PrefixedPattern(std::string_view(&column.prefix, 1)));
    case ColumnForm::ComPort: return TextSchema(PrefixedPattern("COM"));
    case ColumnForm::Range: return NamesOf(kRangeCodes);
    case ColumnForm::Polarity: return NamesOf(kPolarityCodes);
    case ColumnForm::DigitalType: return NamesOf(kDigitalTypeCodes);
    case ColumnForm::NotifyBits: return ListOf(kSmsNumbers, FlagSchema());
    case ColumnForm::Coefficient: return FloatSchema();
  }
  // Reached by a form that has no case above; an empty schema accepts any value. A new ColumnForm
  // therefore needs its own case to be checked at all.
  return json::object();
}

template <typename Row>
std::string ColumnDescription(const Column<Row>& column, std::size_t rows) {
  std::string text = column.caption.empty() ? std::string(column.jsonName) : std::string(column.caption);
  // A column with write order 0 is in no setup file, so its row range does not matter and is not
  // mentioned.
  if (column.writeOrder == 0) return text + "; not part of a setup file: ignored when read";
  // firstRow and lastRow count from 1, while the text counts from 0 as JSON lists do. With
  // firstRow 1, lastRow 8 and 20 rows it says "rows 0 to 7 only". A lastRow beyond the table is
  // cut to its end, and a column used in all rows gets no remark.
  const int last = std::min<int>(column.lastRow, static_cast<int>(rows));
  if (column.firstRow != 1 || last != static_cast<int>(rows)) {
    text += "; rows " + std::to_string(column.firstRow - 1) + " to " + std::to_string(last - 1) +
            " only (counted from 0): ignored in the others";
  }
  return text;
}

template <typename Row>
json TableSchemaOf(const TableSchema<Row>& table, std::size_t rowCount, std::string_view description) {
  json properties = json::object();
  for (const Column<Row>& column : table.columns) {
    json schema = {{"description", ColumnDescription(column, rowCount)}};
    schema.update(ColumnSchema(column));
    properties[std::string(column.jsonName)] = std::move(schema);
  }
  json rows = ListOf(rowCount, {{"type", "object"}, {"properties", std::move(properties)}, {"additionalProperties", false}});
  json schema = {{"description", description}};
  // Merged in after the description, so that the description leads in the ordered output.
  schema.update(rows);
  return schema;
}

// The parts --json writes that no setup file holds.
json IgnoredPart(std::string_view description, std::string_view type) {
  // Only the outer type is described, since nothing is read from these parts. They still need an
  // entry, because the top level allows no unlisted names.
  json schema = {{"description", std::string(description) + ": written by --json, ignored when read"},
                 {"type", type}};
  if (type == "array") schema["items"] = {{"type", "object"}};
  return schema;
}

}  // namespace

json ConfigurationSchema() {
  // These names have to match those ConfigurationToJson writes; a part added there and not here
  // would turn the program's own output into an invalid form. None is required, so a form may hold
  // just the parts it sets.
  json properties = json::object();
  properties["analog"] = TableSchemaOf(kAnalogTable, kAnalogRows, "Analog page: AIN1..AIN20");
  properties["digital"] = TableSchemaOf(kDigitalTable, kDigitalRows, "Digital page: DIN1..DIN8");
  properties["internal"] = TableSchemaOf(kInternalTable, kInternalRows, "Internal page: IIN1..IIN24");
  properties["serial"] = TableSchemaOf(kSerialTable, kSerialRows, "Serial page: SIN1..SIN8");
  properties["outputs"] = TableSchemaOf(kOutputTable, kOutputRows, "Output page: O1..O32");
  properties["polynomials"] =
      TableSchemaOf(kPolynomialTable, kPolynomialRows, "Output page: polynomials P1..P16");
  properties["ews"] = TableSchemaOf(kEwsTable, kEwsRows, "EWS page: early-warning rules EWS1..EWS16");
  json sms = {{"description", "EWS page: SMS phone numbers T1..T16"}};
  // The phone numbers take the line pattern, which, unlike the channel pattern, allows a comma.
  sms.update(ListOf(kSmsNumbers, TextSchema(kLineTextPattern)));
  properties["smsNumbers"] = std::move(sms);
  properties["settings"] = SettingsSchema();
  properties["pcLink"] = IgnoredPart("The PC side of the link (COM port, PC baud rate, logger model, clock)", "object");
  properties["sensors"] = IgnoredPart("The sensor catalogue (sensor.ini)", "array");
  properties["serialDrivers"] = IgnoredPart("The logger's serial-driver list", "array");
  return {{"$schema", "http://json-schema.org/draft-07/schema#"},
          {"title", "StrandixSetup configuration"},
          {"description",
           "A logger's configuration as strandix-cli --json writes it. Every command that takes a setup file "
           "also takes this form and reads from it exactly what a setup file carries."},
          {"type", "object"},
          {"properties", std::move(properties)},
          {"additionalProperties", false}};
}

std::string_view PatternExplanation(std::string_view pattern) {
  // The keys come from the same constants and PrefixedPattern calls as the schema, so they match
  // character for character. A Reference column with a letter other than P or O needs a new entry
  // here. The strings are static, so the returned view stays valid after the call.
  static const std::array<std::pair<std::string, std::string>, 5> kExplanations{{
      {std::string(kLineTextPattern), std::string(kLineTextWords)},
      {std::string(kChannelTextPattern), std::string(kChannelTextWords)},
      {PrefixedPattern("P"), "\"P\" and a polynomial number (\"P3\"), " + std::string(kChannelTextWords)},
      {PrefixedPattern("O"), "\"O\" and an output number (\"O12\"), " + std::string(kChannelTextWords)},
      {PrefixedPattern("COM"), "\"COM\" and a port number (\"COM2\"), " + std::string(kChannelTextWords)},
  }};
  for (const auto& [known, words] : kExplanations) {
    if (known == pattern) return words;
  }
  // An empty answer means the pattern is not one of those above, so a caller has to be ready for a
  // pattern without words.
  return {};
}

}  // namespace strandix
