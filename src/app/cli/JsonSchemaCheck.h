#pragma once
// Checks a JSON value against a JSON Schema and names each problem by its path in the dotted
// form of strandix-cli ("analog.2.measure: expected 0 or 1"). It understands the keywords the
// configuration's schema uses (type, enum, minimum, maximum, pattern of the form
// "^PREFIX[CLASS]*$", properties, additionalProperties, items, minItems, maxItems) and ignores
// annotations; it descends only as deep as the schema does, so no input nesting can exhaust it.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace strandix {

struct SchemaProblem {
  std::string path;     // "analog.2.measure"; empty for the value as a whole
  std::string problem;  // "expected 0 or 1", "unknown name"

  std::string Text() const { return path.empty() ? problem : path + ": " + problem; }
  bool operator==(const SchemaProblem&) const = default;
};

// Every problem, in the order of the value's members, at most limit of them.
std::vector<SchemaProblem> CheckAgainstSchema(const nlohmann::ordered_json& schema,
                                              const nlohmann::ordered_json& value, std::size_t limit = 20);

// What the schema expects, in words ("0 or 1", "an integer from 0 to 255", "a list of 20 rows").
std::string ExpectedWords(const nlohmann::ordered_json& schema);

// Whether text matches a pattern of the form "^PREFIX[CLASS]*$" (CLASS: characters and ranges,
// with \xHH escapes). A pattern of another form matches nothing.
bool MatchesPattern(std::string_view pattern, std::string_view text);

}  // namespace strandix
