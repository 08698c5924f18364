// The JSON Schema of the configuration: the shipped file is the schema the settings table and the
// channel schemas make, what --json writes passes it, and the checker names problems by path.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/cli/ConfigurationJson.h"
#include "app/cli/ConfigurationSchema.h"
#include "app/cli/JsonSchemaCheck.h"
#include "model/LoggerConfiguration.h"
#include "script/ScriptParser.h"
#include "script/script_test_support.h"

namespace strandix {
namespace {

using json = nlohmann::ordered_json;

// The schema as the shipped file holds it: indented, followed by a line end.
std::string SchemaFileText() { return ConfigurationSchema().dump(2) + "\n"; }

// With STRANDIX_UPDATE_GOLDEN=1 the test writes the file instead (and fails, so that an update is
// never taken for a pass).
TEST(ConfigurationSchema, TheShippedFileIsTheSchemaOfTheTables) {
  const std::string path = STRANDIX_SCHEMA_FILE;
  // Null when the variable is not set, so it is tested before a string is made from it.
  const char* update = std::getenv("STRANDIX_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // FAIL leaves the test.
    std::ofstream(path, std::ios::binary) << SchemaFileText();
    FAIL() << "wrote " << path;
  }
  // Binary, so that the comparison is byte for byte with no line ends converted.
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::string shipped{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(shipped, SchemaFileText()) << "regenerate with STRANDIX_UPDATE_GOLDEN=1";
}

// The names are checked in one direction and the counts then settle the other: if each written
// name is in the schema and both sides have the same number, the schema has no property that the
// form leaves out.
TEST(ConfigurationSchema, NamesEveryFieldTheJsonFormWrites) {
  const json form = ConfigurationToJson(*testing_support::EveryFieldSet());
  const json schema = ConfigurationSchema();
  for (const auto& [part, value] : form.items()) {
    // Has to end the test when it fails, because looking up a missing key in a const json object
    // is undefined.
    ASSERT_TRUE(schema["properties"].contains(part)) << part;
    const json& partSchema = schema["properties"][part];
    if (value.is_object() && partSchema.contains("properties")) {
      for (const auto& [name, member] : value.items()) EXPECT_TRUE(partSchema["properties"].contains(name)) << name;
      EXPECT_EQ(value.size(), partSchema["properties"].size()) << part;
    }
    // Arrays of objects are compared by the number of members in their first element; arrays of
    // plain values have no properties to count.
    if (value.is_array() && partSchema["items"].contains("properties")) {
      EXPECT_EQ(value[0].size(), partSchema["items"]["properties"].size()) << part;
    }
  }
}

TEST(ConfigurationSchema, MarksTheSecretsAndWhatASetupFileDoesNotCarry) {
  // A copy, so it does not depend on how long the schema it is taken from lives.
  const json settings = ConfigurationSchema()["properties"]["settings"]["properties"];
  for (const char* secret : {"modemPin", "password", "passwordConfig", "passwordApn", "password2", "securePassword"}) {
    // The default false makes a missing keyword fail the comparison with the field's name; it does
    // not throw.
    EXPECT_EQ(settings[secret].value("writeOnly", false), true) << secret;
  }
  EXPECT_FALSE(settings["name"].contains("writeOnly"));
  EXPECT_NE(settings["serialNumber"]["description"].get<std::string>().find("ignored when read"), std::string::npos);
  EXPECT_EQ(settings["name"]["description"], "System / Name");
}

// What --json writes for configurations made every way the command line makes them.
struct WrittenCase {
  const char* name;
  const char* script;  // read over a new configuration; "*" for the every-field configuration
};
void PrintTo(const WrittenCase& c, std::ostream* out) { *out << c.name; }

class WrittenForm : public testing::TestWithParam<WrittenCase> {};

TEST_P(WrittenForm, PassesTheSchema) {
  const std::string script = GetParam().script;
  // Any script but "*" starts from a new configuration, the empty one included, which then stays
  // as it was made.
  auto config = script == "*" ? testing_support::EveryFieldSet() : testing_support::NewConfiguration();
  if (script != "*") ParseScript(script, *config);
  const std::vector<SchemaProblem> problems = CheckConfigurationForm(ConfigurationToJson(*config));
  // The message is only built when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(problems.empty()) << problems.front().Text();
}

// OddCharacters puts 0x1f and 0x7f, the two ends of the character range that the schema's text
// patterns allow, into a name, and adds unusual numbers and times.
INSTANTIATE_TEST_SUITE_P(
    Configurations, WrittenForm,
    testing::Values(WrittenCase{"New", ""}, WrittenCase{"EveryField", "*"},
                    WrittenCase{"RetrieveReply",
                                "SN SX010742\r\nVersion 2.31\r\nVref 2500.000 mV\r\nDisplaySize 7\r\n"
                                "a 3, M=1, V=0, P=4, O=7, A=PT100\r\ns 4, C=x\r\ne 1, B=1x0\r\n"
                                "PasswordRequired\r\nDate 16.12.2026\r\nTime 01:13:52\r\n"},
                    WrittenCase{"OddCharacters", "Name \x1f\x7f\r\no 2, A=\x7f\r\nMeasDelay 300\r\nModemOnTime -1:5\r\n"}),
    [](const testing::TestParamInfo<WrittenCase>& info) { return info.param.name; });

TEST(SchemaCheck, NamesEachProblemByItsPath) {
  const json schema = ConfigurationSchema();
  json form = ConfigurationToJson(*testing_support::NewConfiguration());
  // Three different mistakes: a number that is neither 0 nor 1, a string where a number belongs,
  // and 2147483648, one more than a signed 32-bit integer holds. Positions in the paths count from
  // 0, as the indexes here do.
  form["analog"][2]["measure"] = 2;
  form["ews"][15]["notify"][3] = "1";
  form["settings"]["timeZone"] = 2147483648LL;
  const std::vector<SchemaProblem> problems = CheckAgainstSchema(schema, form);
  // Ends the test on a wrong count, so that the indexes below stay inside the vector.
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].Text(), "analog.2.measure: expected 0 or 1");
  EXPECT_EQ(problems[1].Text(), "ews.15.notify.3: expected 0 or 1");
  EXPECT_EQ(problems[2].Text(), "settings.timeZone: expected an integer from -2147483648 to 2147483647");
}

TEST(SchemaCheck, TakesWholeNumbersWrittenWithAPointAndStopsAtTheLimit) {
  const json schema = {{"type", "object"},
                       {"properties", {{"n", {{"type", "integer"}, {"minimum", 0}, {"maximum", 4294967295ULL}}}}},
                       {"additionalProperties", false}};
  // JSON has one kind of number: 5.0 is parsed as a floating-point value but is whole, so it
  // passes as an integer.
  EXPECT_TRUE(CheckAgainstSchema(schema, json::parse(R"({"n": 5.0})")).empty());
  EXPECT_TRUE(CheckAgainstSchema(schema, json::parse(R"({"n": 4294967295})")).empty());
  // The limit itself, 4294967295, passes above; one more is the first value to be refused.
  EXPECT_EQ(CheckAgainstSchema(schema, json::parse(R"({"n": 4294967296})")).size(), 1u);
  EXPECT_EQ(CheckAgainstSchema(schema, json::parse(R"({"n": -1})")).size(), 1u);
  // Three unknown members would make three problems, but the last argument ends the check after
  // two.
  EXPECT_EQ(CheckAgainstSchema(schema, json::parse(R"({"a": 1, "b": 2, "c": 3})"), 2).size(), 2u);
  const std::vector<SchemaProblem> root = CheckAgainstSchema(schema, json::array());
  ASSERT_EQ(root.size(), 1u);
  // The root has an empty path, so the text has no leading path and colon.
  EXPECT_EQ(root[0].Text(), "expected an object");
}

TEST(SchemaCheck, DoesNotDescendWhereTheSchemaDoesNot) {
  std::string deep;
  // Deep enough that a check which called itself for each level could exhaust the stack. The
  // schema wants an object as the first sensor, so the check reports that one array and goes no
  // deeper.
  for (int i = 0; i < 100000; ++i) deep += "[";
  for (int i = 0; i < 100000; ++i) deep += "]";
  json form = json::parse("{\"sensors\": [" + deep + "]}");
  const std::vector<SchemaProblem> problems = CheckConfigurationForm(form);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].Text(), "sensors.0: expected an object");
}

struct PatternCase {
  const char* pattern;
  const char* text;
  bool matches;
};

TEST(SchemaCheck, MatchesThePatternsOfTheSchema) {
  // The doubled backslashes hand the matcher the four characters \x1f, which it has to decode
  // itself. The ranges 1f-2b and 2d-7f leave out only 2c, the comma: "a,b" fails, while "a-b+"
  // passes with both neighbours of the comma, + (2b) and - (2d). A tab (09) lies below the range
  // and the two bytes of the accented letter above it. "COM" passes because the star also allows
  // nothing after the prefix, and a pattern cut off in the middle matches nothing, not even empty
  // text.
  for (const PatternCase& c : {PatternCase{"^[\\x1f-\\x7f]*$", "Station 1", true},
                               PatternCase{"^[\\x1f-\\x7f]*$", "", true},
                               PatternCase{"^[\\x1f-\\x7f]*$", "a\tb", false},
                               PatternCase{"^[\\x1f-\\x7f]*$", "caf\xc3\xa9", false},
                               PatternCase{"^[\\x1f-\\x2b\\x2d-\\x7f]*$", "a,b", false},
                               PatternCase{"^[\\x1f-\\x2b\\x2d-\\x7f]*$", "a-b+", true},
                               PatternCase{"^P[\\x1f-\\x2b\\x2d-\\x7f]*$", "P12", true},
                               PatternCase{"^P[\\x1f-\\x2b\\x2d-\\x7f]*$", "12", false},
                               PatternCase{"^COM[\\x1f-\\x2b\\x2d-\\x7f]*$", "COM", true},
                               PatternCase{"^[a-z]+$", "abc", false},  // another form matches nothing
                               PatternCase{"^[\\x1", "", false}}) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.text), c.matches) << c.pattern << " " << c.text;
  }
}

}  // namespace
}  // namespace strandix
