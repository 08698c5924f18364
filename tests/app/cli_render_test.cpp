// strandix-cli render: a base configuration, JSON merge patches and values set by path.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/cli_test_support.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;
using cli_testing::CliRun;
using cli_testing::RunCliInProcess;

// Gives each test a folder with a fresh base.txt made by the program's own "new" command. Tests
// render from it into out.txt and read the effect through "diff", so they state only what changed.
class CliRender : public testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test renders from a missing
  // base.
  void SetUp() override { ASSERT_EQ(RunCliInProcess({"new", "-o", Path("base.txt")}).status, 0); }

  // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
  // before the path is returned. Binary mode writes them unchanged.
  std::string Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return Path(name);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Renders base.txt with the arguments into out.txt and returns the run.
  CliRun Render(std::vector<std::string> args) {
    // The fixed part goes in front, so a test passes only its overlays and values, in the order
    // they are to apply.
    args.insert(args.begin(), {"render", Path("base.txt"), "-o", Path("out.txt")});
    return RunCliInProcess(std::move(args));
  }
  std::string DiffFromBase() { return RunCliInProcess({"diff", Path("base.txt"), Path("out.txt")}).out; }

  // The folder must be declared before the reference below it, since members are initialised in
  // that order and dir_ refers to the path inside folder_.
  cli_testing::TestFolder folder_{"strandix-render-"};
  const fs::path& dir_ = folder_.Path();
};

// Shows the order of precedence: the site overlay sets the name to SITE, but the value given by
// path wins and the file says STATION7. Paths count from 0 where the file's names count from 1, so
// analog.2 is AIN3 and polynomials.1 is P2. In the notify mask, index 15 is the leftmost digit.
TEST_F(CliRender, OverlaysThenValuesByPathGiveTheStationsFile) {
  // In a JSON merge patch null removes the member. The diff shows no change for it, so a part that
  // is absent after merging ends up with the values the new file had.
  const std::string site = Put("site.json", R"({"settings": {"measInterval": 30, "name": "SITE"},
                                               "outputs": null})");
  const std::string station = Put("station.json", R"({"settings": {"logInterval": 600}})");
  const CliRun run = Render({"--overlay", site, "--overlay", station, "--set", "settings.name=STATION7", "--set",
                             "analog.2.measure=1", "--set", "smsNumbers.0=+41790000001", "--set",
                             "polynomials.1.a1=0.5", "--set", "ews.0.notify.15=1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(DiffFromBase(),
            "System / Name:  -> STATION7\n"
            "System / MeasInterval: 0 -> 30\n"
            "System / LogInterval: 0 -> 600\n"
            "Analog / AIN3 / MEASURE: 0 -> 1\n"
            "EWS / EWS1 / T1..T16: 0000000000000000 -> 1000000000000000\n"
            "Output / P2 / A1: 0 -> 0.5\n"
            "EWS / T1 / SMS Phone Number:  -> +41790000001\n");
}

// The base is recognised as JSON without an option; --json here chooses the form of the output,
// which goes to standard output because no -o is given.
TEST_F(CliRender, TakesAJsonBaseAndWritesJson) {
  ASSERT_EQ(RunCliInProcess({"convert", Path("base.txt"), "--json", "-o", Path("base.json")}).status, 0);
  const CliRun run = RunCliInProcess({"render", Path("base.json"), "--set", "settings.modemInterval=1.5", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out)["settings"]["modemInterval"], 1.5);
}

// A value outside the allowed range or characters is not refused: the status stays 0, the diff
// shows 5000 in the file, and only a warning tells of it. Refusal is kept for values that do not
// fit the type or path.
TEST_F(CliRender, AFlaggedValueIsWrittenWithAWarningNamingItsPath) {
  const CliRun run = Render({"--set", "settings.name=1Station", "--set", "settings.measInterval=5000", "--set",
                             "ews.3.units=m/s"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "strandix-cli: warning: settings.name: First character must be a letter a..z, A..Z.\n"
            "strandix-cli: warning: settings.measInterval: Range 0..3600 allowed\n"
            "strandix-cli: warning: ews.3.units: Not allowed character. Use only letters a..z, A..Z, numbers 0..9 "
            "or [ ].\n");
  EXPECT_EQ(DiffFromBase(),
            "System / Name:  -> 1Station\nSystem / MeasInterval: 0 -> 5000\nEWS / EWS4 / UNITS:  -> m/s\n");
}

// Here the value itself does not survive, so the warning gives both what was asked and what is
// held: leading spaces are dropped and 1.2345 becomes 1.235. The fourth value, 2500.1, draws no
// warning.
TEST_F(CliRender, AValueNoSetupFileCarriesIsNamedInAWarning) {
  const CliRun run = Render({"--set", "settings.firmware=3.0", "--set", "settings.apn=  padded", "--set",
                             "settings.vref=2500.1", "--set", "settings.modemInterval=1.2345"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "strandix-cli: warning: settings.firmware: a setup file cannot carry \"3.0\"; the configuration "
            "holds \"\"\n"
            "strandix-cli: warning: settings.apn: a setup file cannot carry \"  padded\"; the configuration "
            "holds \"padded\"\n"
            "strandix-cli: warning: settings.modemInterval: a setup file cannot carry 1.2345; the configuration "
            "holds 1.235\n");
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> args;  // after "render base.txt"; "@deep" names a deeply nested overlay
  const char* message;            // the line after "strandix-cli: "
};
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in
// testing::Test a second time beside the one from CliRender.
class RenderRefuses : public CliRender, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RenderRefuses, WithExitStatus2NamingThePath) {
  std::vector<std::string> args = GetParam().args;
  // One opening brace here and 100000 in the loop match the 100001 closing ones, so the text is
  // well-formed JSON and only its depth can be the reason for refusing it.
  std::string deep = "{\"a\":";
  for (int i = 0; i < 100000; ++i) deep += "{\"a\":";
  deep += "1" + std::string(100001, '}');
  // The list has one row where 20 are required, so the overlay parses and merges but the result no
  // longer has the form of a configuration.
  Put("bad.json", R"({"analog": [{"measure": 5}]})");
  Put("deep.json", deep);
  for (std::string& arg : args) {
    // The folder is not known when the cases are listed, so "@deep" becomes the full path of
    // deep.json here. No none.json is written, which makes "@none" the missing file.
    if (arg.starts_with('@')) arg = Path(arg.substr(1) + ".json");
  }
  const CliRun run = Render(args);
  EXPECT_EQ(run.status, 2);
  std::string expected = std::string("strandix-cli: ") + GetParam().message;
  // The message gets the same treatment: "@deep.json" turns into the folder, a slash and
  // "deep.json". Messages without the mark stay as they are.
  if (expected.find("@") != std::string::npos) expected.replace(expected.find("@"), 1, dir_.string() + "/");
  // Only the first line is compared, so further lines after the message do not matter.
  EXPECT_EQ(run.err.substr(0, run.err.find('\n')), expected);
  // A refused render must not leave an output file that could be mistaken for a good one.
  EXPECT_FALSE(fs::exists(Path("out.txt")));
}

// The path in a message shows how far it could be followed: station.name stops at "station",
// because no such part exists, while settings.name.first is given in full, because the name is a
// single value with nothing below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderRefuses,
    testing::Values(
        RefusedCase{"UnknownName", {"--set", "settings.nme=X"}, "settings.nme: unknown name"},
        RefusedCase{"UnknownPart", {"--set", "station.name=X"}, "station: unknown name"},
        RefusedCase{"BeyondALeaf", {"--set", "settings.name.first=X"}, "settings.name.first: unknown name"},
        RefusedCase{"NoSuchRow", {"--set", "analog.20.measure=1"},
                    "analog.20: no such row (rows are counted from 0 to 19)"},
        RefusedCase{"RowNotANumber", {"--set", "analog.x.measure=1"},
                    "analog.x: no such row (rows are counted from 0 to 19)"},
        RefusedCase{"AGroup", {"--set", "analog.2=1"}, "analog.2: names a group of values; give the path of one value"},
        RefusedCase{"IgnoredPart", {"--set", "pcLink.comPort=COM3"},
                    "pcLink.comPort: not read from a configuration (ignored when read)"},
        RefusedCase{"NotAnInteger", {"--set", "settings.measInterval=60s"},
                    "settings.measInterval: expected an integer from -2147483648 to 2147483647"},
        RefusedCase{"NotAFlag", {"--set", "analog.2.measure=2"}, "analog.2.measure: expected 0 or 1"},
        RefusedCase{"NotANumber", {"--set", "settings.vref=2,5"},
                    "settings.vref: expected a number from -3.40282e+38 to 3.40282e+38"},
        RefusedCase{"NotAChoice", {"--set", "settings.modemMode=SMS"}, R"(settings.modemMode: expected "EMAIL" or "FTP")"},
        RefusedCase{"LineBreak", {"--set", "settings.name=A\r\nMeasInterval 1"},
                    "settings.name: expected a text of printable ASCII characters"},
        RefusedCase{"WithoutEquals", {"--set", "settings.name"}, "--set expects PATH=VALUE, not 'settings.name'"},
        RefusedCase{"OverlayBreaksTheForm", {"--overlay", "@bad"},
                    "the rendered configuration: analog: expected a list of 20 rows"},
        RefusedCase{"OverlayTooDeep", {"--overlay", "@deep"},
                    "cannot read '@deep.json': nested deeper than a configuration can be"},
        RefusedCase{"OverlayMissing", {"--overlay", "@none"}, "cannot read '@none.json': No such file or directory"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace strandix
