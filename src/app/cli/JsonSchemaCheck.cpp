/*
 * Checks a JSON value against the subset of JSON Schema handled here and reports each mismatch as
 * a path with words for what was expected. CheckAgainstSchema starts a Checker at the root, which
 * tests a value by itself before descending into its rows and members, and collects problems up to
 * a limit. Patterns are matched by a small matcher of their own, which accepts a single form: a
 * literal prefix followed by one repeated character class. The wording comes from the same schema
 * node that failed, so message and check agree.
 */
#include "app/cli/JsonSchemaCheck.h"

#include <cmath>
#include <optional>
#include <utility>

#include "app/cli/ConfigurationSchema.h"
#include "model/Numbers.h"

namespace strandix {

namespace {

using json = nlohmann::ordered_json;

// One character of a pattern's class: a literal or a \xHH escape. Nothing when malformed.
std::optional<unsigned char> TakeClassCharacter(std::string_view& pattern) {
  // On success the character is removed from the front of the view, so repeated calls walk through
  // the class. An escape takes four characters: \x7E gives 7 * 16 + 14 = 126.
  if (pattern.empty()) return std::nullopt;
  if (pattern.front() != '\\') {
    const auto c = static_cast<unsigned char>(pattern.front());
    pattern.remove_prefix(1);
    return c;
  }
  if (pattern.size() < 4 || pattern[1] != 'x') return std::nullopt;
  unsigned value = 0;
  for (const char digit : pattern.substr(2, 2)) {
    value *= 16;
    if (digit >= '0' && digit <= '9') {
      value += static_cast<unsigned>(digit - '0');
    } else if (digit >= 'a' && digit <= 'f') {
      value += static_cast<unsigned>(digit - 'a' + 10);
    } else if (digit >= 'A' && digit <= 'F') {
      value += static_cast<unsigned>(digit - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  pattern.remove_prefix(4);
  return static_cast<unsigned char>(value);
}

// A float without a fraction counts as an integer, so 3.0 passes and 3.5 does not. Infinity equals
// its own floor, which is why finiteness is tested first.
bool IsWholeNumber(const json& value) {
  if (value.is_number_integer()) return true;
  if (!value.is_number_float()) return false;
  const double number = value.get<double>();
  return std::isfinite(number) && std::floor(number) == number;
}

bool HasType(const json& value, const std::string& type) {
  if (type == "string") return value.is_string();
  if (type == "integer") return IsWholeNumber(value);
  if (type == "number") return value.is_number();
  if (type == "object") return value.is_object();
  if (type == "array") return value.is_array();
  if (type == "boolean") return value.is_boolean();
  // A type name not listed above restricts nothing.
  return true;
}

// A bound as the schema holds it, written as a person reads it.
std::string BoundWords(const json& bound) {
  return bound.is_number_float() ? FormatGeneral6(bound.get<double>()) : bound.dump();
}

// The sign of value - bound; exact for integers, which a double cannot always hold.
int Compare(const json& value, const json& bound) {
  // As doubles, 9007199254740993 and 9007199254740992 would compare equal, so two integers are
  // compared as integers. The signs are settled first: a negative value must not be read as
  // unsigned, and an unsigned one may exceed the signed range.
  if (value.is_number_integer() && bound.is_number_integer()) {
    const bool valueNegative = !value.is_number_unsigned() && value.get<std::int64_t>() < 0;
    const bool boundNegative = !bound.is_number_unsigned() && bound.get<std::int64_t>() < 0;
    if (valueNegative != boundNegative) return valueNegative ? -1 : 1;
    if (valueNegative) {
      const auto a = value.get<std::int64_t>();
      const auto b = bound.get<std::int64_t>();
      return a < b ? -1 : (a > b ? 1 : 0);
    }
    const auto a = value.get<std::uint64_t>();
    const auto b = bound.get<std::uint64_t>();
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  // At least one side is a float here, so both are compared as doubles.
  const double a = value.get<double>();
  const double b = bound.get<double>();
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Both bounds are inclusive, and an absent bound does not limit. The contains test must come
// before the subscript, because reading a missing key of a const object is undefined in this
// library.
bool InRange(const json& schema, const json& value) {
  if (schema.contains("minimum") && Compare(value, schema["minimum"]) < 0) return false;
  if (schema.contains("maximum") && Compare(value, schema["maximum"]) > 0) return false;
  return true;
}

// Walks schema and value in parallel. The problems are in the order of the walk, and their number
// never exceeds the limit.
class Checker {
 public:
  explicit Checker(std::size_t limit) : limit_(limit) {}

  void Check(const json& schema, const json& value, const std::string& path) {
    if (problems.size() >= limit_) return;
    // A value that does not fit gives one problem and its contents are skipped, so a text in place
    // of a list is not followed by complaints about its rows.
    if (!Fits(schema, value)) {
      problems.push_back({path, "expected " + ExpectedWords(schema)});
      return;
    }
    if (value.is_array() && schema.contains("items")) {
      // Row indexes count from zero and join the path like names do: member "b" in the second row
      // of "a" is reported as "a.1.b".
      for (std::size_t i = 0; i < value.size(); ++i) Check(schema["items"], value[i], Member(path, std::to_string(i)));
    }
    if (value.is_object()) CheckMembers(schema, value, path);
  }

  std::vector<SchemaProblem> problems;

 private:
  static std::string Member(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "." + name;
  }

  // Everything about the value itself; members and rows are checked on their own.
  static bool Fits(const json& schema, const json& value) {
    // The type is tested before the keywords that depend on it. Those apply only to values of
    // their own kind, so a schema without a type can still carry a range or a pattern.
    if (schema.contains("type") && !HasType(value, schema["type"].get<std::string>())) return false;
    if (schema.contains("enum")) {
      bool listed = false;
      for (const json& allowed : schema["enum"]) {
        // true is not 1, and 1.0 is 1, as JSON Schema compares them.
        if (allowed.is_number() && value.is_number() && !value.is_boolean()) {
          listed = listed || allowed.get<double>() == value.get<double>();
        } else {
          listed = listed || allowed == value;
        }
      }
      if (!listed) return false;
    }
    if (value.is_number() && !InRange(schema, value)) return false;
    if (value.is_string() && schema.contains("pattern") &&
        !MatchesPattern(schema["pattern"].get<std::string>(), value.get<std::string>())) {
      return false;
    }
    if (value.is_array()) {
      if (schema.contains("minItems") && value.size() < schema["minItems"].get<std::size_t>()) return false;
      if (schema.contains("maxItems") && value.size() > schema["maxItems"].get<std::size_t>()) return false;
    }
    return true;
  }

  void CheckMembers(const json& schema, const json& value, const std::string& path) {
    // Unknown names are reported only where the schema says additionalProperties is false;
    // elsewhere they pass unchecked.
    const bool closed = schema.contains("additionalProperties") && schema["additionalProperties"] == false;
    // The loop runs over the members the value has, so a name that is absent from it produces no
    // problem here.
    for (const auto& [name, member] : value.items()) {
      if (problems.size() >= limit_) return;
      if (schema.contains("properties") && schema["properties"].contains(name)) {
        Check(schema["properties"][name], member, Member(path, name));
      } else if (closed) {
        problems.push_back({Member(path, name), "unknown name"});
      }
    }
  }

  std::size_t limit_;
};

}  // namespace

// Any pattern of another shape, or with a malformed escape, matches no text. With "^A[0-9]*$" the
// anchors and the closing bracket are cut off, which leaves the prefix "A" and the class "0-9".
bool MatchesPattern(std::string_view pattern, std::string_view text) {
  if (!pattern.starts_with('^') || !pattern.ends_with("]*$")) return false;
  pattern.remove_prefix(1);
  pattern.remove_suffix(3);
  const std::size_t open = pattern.find('[');
  if (open == std::string_view::npos) return false;
  const std::string_view prefix = pattern.substr(0, open);
  std::string_view members = pattern.substr(open + 1);
  std::vector<std::pair<unsigned char, unsigned char>> ranges;
  while (!members.empty()) {
    const std::optional<unsigned char> first = TakeClassCharacter(members);
    if (!first) return false;
    // A single character is stored as a range from itself to itself, so the test below needs one
    // form only.
    std::optional<unsigned char> last = first;
    // A hyphen forms a range only when something follows it. In "0-9-" the first hyphen joins 0
    // and 9, while the last stands for itself.
    if (members.size() > 1 && members.front() == '-') {
      members.remove_prefix(1);
      last = TakeClassCharacter(members);
      if (!last) return false;
    }
    ranges.emplace_back(*first, *last);
  }
  if (!text.starts_with(prefix)) return false;
  for (const char c : text.substr(prefix.size())) {
    // The comparison is by byte and unsigned, so bytes above 0x7F order after ASCII where char is
    // signed. Nothing after the prefix is also a match, since the class may repeat zero times.
    const auto code = static_cast<unsigned char>(c);
    bool inClass = false;
    for (const auto& [low, high] : ranges) inClass = inClass || (code >= low && code <= high);
    if (!inClass) return false;
  }
  return true;
}

std::string ExpectedWords(const json& schema) {
  if (schema.contains("enum")) {
    const json& allowed = schema["enum"];
    // One allowed value stands alone, two read "1 or 2", and more read "one of 1, 2, 3". Texts
    // keep their JSON quotes.
    std::string words = allowed.size() > 2 ? "one of " : "";
    for (std::size_t i = 0; i < allowed.size(); ++i) {
      if (i > 0) words += allowed.size() == 2 ? " or " : ", ";
      words += allowed[i].dump();
    }
    return words;
  }
  const std::string type = schema.value("type", "");
  const auto range = [&schema] {
    // The range is worded only when both bounds exist; with a single bound the message names just
    // the type, although the check still applies that bound.
    if (!schema.contains("minimum") || !schema.contains("maximum")) return std::string();
    return " from " + BoundWords(schema["minimum"]) + " to " + BoundWords(schema["maximum"]);
  };
  if (type == "integer") return "an integer" + range();
  if (type == "number") return "a number" + range();
  if (type == "string") {
    if (!schema.contains("pattern")) return "a text";
    const std::string pattern = schema["pattern"].get<std::string>();
    const std::string_view words = PatternExplanation(pattern);
    // A pattern without an explanation is shown as it stands.
    return words.empty() ? "a text matching " + pattern : "a text of " + std::string(words);
  }
  if (type == "array") {
    // A length is named only when the minimum and maximum agree. The entries are called rows when
    // they are objects, otherwise values.
    if (schema.contains("minItems") && schema.contains("maxItems") && schema["minItems"] == schema["maxItems"]) {
      const std::string entries = schema.contains("items") && schema["items"].value("type", "") == "object"
                                      ? " rows"
                                      : " values";
      return "a list of " + schema["minItems"].dump() + entries;
    }
    return "a list";
  }
  if (type == "object") return "an object";
  if (type == "boolean") return "true or false";
  return "a value";
}

std::vector<SchemaProblem> CheckAgainstSchema(const json& schema, const json& value, std::size_t limit) {
  Checker checker(limit);
  checker.Check(schema, value, "");
  // A member of a local object is not moved implicitly on return, so the explicit move saves
  // copying the list.
  return std::move(checker.problems);
}

}  // namespace strandix
