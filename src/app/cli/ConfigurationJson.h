#pragma once
// The complete configuration as one JSON object whose field names are those of the model
// (strandix-cli --json), and the way back: every command that takes a setup file also takes this
// JSON form and reads from it exactly what File Open reads from the setup file it stands for.

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/JsonSchemaCheck.h"
#include "model/LoggerConfiguration.h"

namespace strandix {

nlohmann::ordered_json ConfigurationToJson(const LoggerConfiguration& config);

// The object, indented, followed by a line end. Text that is not valid UTF-8 is written with
// replacement characters rather than failing.
void WriteConfigurationJson(const LoggerConfiguration& config, std::ostream& out);

// Whether a file's content is meant as the JSON form: its first character after white space
// (and a UTF-8 byte order mark) is "{". No setup file begins so.
bool LooksLikeJsonForm(std::string_view bytes);

// The JSON value of the text; nothing, with the parser's reason in error, when it is not JSON.
std::optional<nlohmann::ordered_json> ParseJsonText(std::string_view text, std::string& error);

// What is wrong with a value as the JSON form, by path (ConfigurationSchema); empty when nothing.
std::vector<SchemaProblem> CheckConfigurationForm(const nlohmann::ordered_json& form);

// Assigns the values of the form to the fields of the same names; names the form leaves out keep
// their values, and so do the PC link, the sensor catalogue and the driver list. A value of the
// wrong type is skipped (a form that passed CheckConfigurationForm has none).
void AssignConfigurationJson(const nlohmann::ordered_json& form, LoggerConfiguration& config);

// The setup file a form stands for: the form's values assigned over base, written as File Save
// writes them. Read as File Open reads a file, it sets exactly what a setup file can set, so a
// JSON form can never set what a setup file cannot (the logger's clock, its serial number).
std::string SetupScriptOfForm(const nlohmann::ordered_json& form, const LoggerConfiguration& base);

// The place of the first number JSON cannot hold (an infinity or a NaN, as "Vref inf" in a setup
// file reads), such as "settings.vref" or "analog.3.a1"; "" when every number fits. JSON would
// show such a number as null, losing it, so the caller refuses to write it.
std::string NumberJsonCannotHold(const LoggerConfiguration& config);

}  // namespace strandix
