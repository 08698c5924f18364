#pragma once
// The JSON Schema of the configuration's JSON form (what --json writes and what every command
// that takes a setup file also reads), made from the settings table and the channel schemas so
// that it can never disagree with them. data/configuration.schema.json is this schema as a file.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace strandix {

nlohmann::ordered_json ConfigurationSchema();

// Words for a person instead of a schema's "pattern", for the patterns ConfigurationSchema uses;
// empty for any other pattern.
std::string_view PatternExplanation(std::string_view pattern);

}  // namespace strandix
