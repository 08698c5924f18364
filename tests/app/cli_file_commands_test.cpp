/*
 * Runs the strandix-cli commands that create, convert and read setup files, and checks their exit
 * status, standard output and standard error. Tests put input files into a temporary folder, run
 * the command in-process, and compare the result with a configuration built in memory and passed
 * through Written or ConfigurationToJson. Because of that, a change to the file format that both
 * sides share shows up only in the tests with literal lines, names and counts. The later tests
 * cover refusals, where the order of checks matters: a bad setup file must be reported before a
 * device is touched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "app/cli/Cli.h"
#include "app/cli/ConfigurationJson.h"
#include "app/cli_test_support.h"
#include "script/script_test_support.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;
using testing_support::EveryFieldChanged;
using testing_support::FileLines;
using testing_support::NewConfiguration;
using testing_support::Written;
using CliResult = cli_testing::CliRun;

CliResult RunTool(std::vector<std::string> args) { return cli_testing::RunCliInProcess(std::move(args)); }

// A file that cannot be opened reads as an empty string, so a command that wrote nothing fails the
// comparison in the calling test.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class CliFileCommands : public testing::Test {
 protected:
  // Writes the bytes exactly as given, so the caller chooses the line ends; tests of accepted
  // files must spell out CR LF. The stream is closed before the path is returned.
  fs::path Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }

  // Must stay declared before dir_: members are initialised in declaration order, and dir_ refers
  // to a path obtained from this one.
  cli_testing::TestFolder folder_{"strandix-cli-"};
  const fs::path& dir_ = folder_.Path();
};

TEST_F(CliFileCommands, NewWritesTheNewFileToStandardOutput) {
  const CliResult result = RunTool({"new"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const auto lines = FileLines(result.out);
  // Asserted because the lines below are picked by index. The literal lines pin the format itself,
  // while the comparison with Written at the end covers every byte.
  ASSERT_EQ(lines.size(), 192u);
  EXPECT_EQ(lines[0], "Name ");
  EXPECT_EQ(lines[5], "Vref 2500.000");
  EXPECT_EQ(lines[190], "EWS 0");
  EXPECT_EQ(result.out, Written(*NewConfiguration()));
}

TEST_F(CliFileCommands, NewWritesToTheOutputFile) {
  const fs::path out = dir_ / "new.txt";
  const CliResult result = RunTool({"new", "-o", out.string()});
  EXPECT_EQ(result.status, 0);
  // With -o the file takes the place of standard output; nothing is printed as well.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ReadFile(out), Written(*NewConfiguration()));
}

TEST_F(CliFileCommands, NewReadsTheCatalogueOfTheWorkingDirectory) {
  Write("sensor.ini", "PT100;analog;bipolar;2500mV;no;no;-50;0.04;0;0;1,2,9\r\n");
  const fs::path previous = fs::current_path();
  // The command runs in this process, so its working directory is the test's own. It is put back
  // before the first ASSERT, since an early return would otherwise leave later tests in a folder
  // that is about to go.
  fs::current_path(dir_);
  const CliResult result = RunTool({"new", "--json"});
  fs::current_path(previous);
  ASSERT_EQ(result.status, 0) << result.err;
  const auto json = nlohmann::json::parse(result.out);
  EXPECT_EQ(json["sensors"][0]["name"], "PT100");
  EXPECT_EQ(json["sensors"][0]["a0"], -50.0);
  // Channels count from 1 in the catalogue and from 0 in the array, so the 9 in "1,2,9" sets
  // element 8.
  EXPECT_EQ(json["sensors"][0]["channels"][8], 1);
  // One catalogue line fills one row; the rows after it keep empty names.
  EXPECT_EQ(json["sensors"][1]["name"], "");
}

TEST_F(CliFileCommands, JsonHoldsTheWholeConfigurationByModelNames) {
  const CliResult result = RunTool({"new", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto json = nlohmann::json::parse(result.out);
  const std::pair<const char*, std::size_t> tables[] = {
      {"analog", 20}, {"digital", 8},     {"internal", 24}, {"serial", 8},
      {"outputs", 32}, {"polynomials", 16}, {"ews", 16},      {"smsNumbers", 16},
      {"sensors", 50}, {"serialDrivers", 512}};
  for (const auto& [name, rows] : tables) EXPECT_EQ(json[name].size(), rows) << name;
  // The ten tables above plus "settings" and "pcLink". A new top-level member must be added here
  // and have its keys checked below.
  EXPECT_EQ(json.size(), 12u);
  // Sorts the names, so the expected lists below must be in alphabetical order, whatever order the
  // JSON has.
  const auto keys = [](const nlohmann::json& object) {
    std::vector<std::string> names;
    for (const auto& item : object.items()) names.push_back(item.key());
    std::sort(names.begin(), names.end());
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(keys(json["analog"][0]),
            (Names{"measure", "output", "polarity", "poly", "range", "ratio", "sensor", "vect"}));
  EXPECT_EQ(keys(json["digital"][0]), (Names{"measure", "output", "poly", "sensor", "type"}));
  EXPECT_EQ(keys(json["internal"][0]), (Names{"input1", "input2", "output", "poly", "source"}));
  EXPECT_EQ(keys(json["serial"][0]), (Names{"address", "baud", "comPort", "dataBits", "driver",
                                            "measure", "parity", "stopBits"}));
  EXPECT_EQ(keys(json["outputs"][0]),
            (Names{"alias", "input", "max", "min", "poly", "sdev", "vect"}));
  EXPECT_EQ(keys(json["polynomials"][0]), (Names{"a0", "a1", "a2", "a3"}));
  EXPECT_EQ(keys(json["ews"][0]), (Names{"alarm", "input", "logInterval", "measInterval",
                                         "modemInterval", "notify", "type", "units"}));
  EXPECT_EQ(json["ews"][0]["notify"].size(), 16u);
  EXPECT_EQ(keys(json["pcLink"]), (Names{"comPort", "comPortAvailable", "deviceName", "pcBaud",
                                         "setSystemTime", "setTime"}));
  EXPECT_TRUE(json["pcLink"]["comPortAvailable"].is_array());
  EXPECT_EQ(keys(json["sensors"][0]), (Names{"a0", "a1", "a2", "a3", "channels", "digitalType",
                                             "kind", "name", "polarity", "range", "ratio", "vect"}));
  EXPECT_EQ(keys(json["serialDrivers"][0]), (Names{"isDriver", "name", "number"}));
  EXPECT_EQ(json["settings"].size(), 61u);
  EXPECT_EQ(json["settings"]["vref"], 2500.0);
  EXPECT_EQ(json["settings"]["networkType"], "ALL");
  EXPECT_TRUE(json["settings"]["measDelay"].is_number_unsigned());
  EXPECT_TRUE(json["settings"]["modemOnHour"].is_number_unsigned());
  // This check accepts unsigned numbers too, so it leaves room for zones on both sides of zero,
  // whereas the delay and the hour above must come out as unsigned.
  EXPECT_TRUE(json["settings"]["timeZone"].is_number_integer());
  EXPECT_EQ(json["internal"][14]["source"], "TD");
  EXPECT_EQ(json["polynomials"][0]["a1"], 1.0);
}

TEST(ConfigurationJson, FloatsKeepTheirExactValueAndPortsAreListed) {
  auto config = NewConfiguration();
  config->polynomials[3].a2 = 0.1f;
  config->pcLink.comPortAvailable[1] = 1;
  config->pcLink.comPortAvailable[17] = 1;
  config->pcLink.comPortAvailable[18] = 2;  // only 1 counts as set
  config->ews[2].notify[4] = 1;
  // Going through text and back tests the digits that are printed, not just the value held in
  // memory.
  const auto json = nlohmann::json::parse(ConfigurationToJson(*config).dump());
  // The float nearest to 0.1 is about 0.10000000149 as a double, so the expected value is the
  // widened float and not the literal 0.1. Printing too few digits would fail here.
  EXPECT_EQ(json["polynomials"][3]["a2"].get<double>(), static_cast<double>(0.1f));
  // The flags become a list of their indexes: 1 and 17 are set, and 18 is left out because it
  // holds 2.
  EXPECT_EQ(json["pcLink"]["comPortAvailable"], nlohmann::json::parse("[1, 17]"));
  EXPECT_EQ(json["ews"][2]["notify"][4], 1);
}

TEST_F(CliFileCommands, ConvertOpensAndSavesAsTheApplicationDoes) {
  const std::string file = Written(*EveryFieldChanged());
  const fs::path in = Write("in.txt", file);
  const fs::path out = dir_ / "out.txt";
  const CliResult result = RunTool({"convert", in.string(), "-o", out.string()});
  EXPECT_EQ(result.status, 0) << result.err;
  // Every field differs from a new configuration, so one that is lost in reading or writing falls
  // back to its default and changes the bytes.
  EXPECT_EQ(ReadFile(out), file);
}

TEST_F(CliFileCommands, ConvertToJsonGivesTheConfigurationThatWasWritten) {
  const auto original = EveryFieldChanged();
  const fs::path in = Write("in.txt", Written(*original));
  const CliResult result = RunTool({"convert", in.string(), "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  auto got = nlohmann::json::parse(result.out);
  // Both sides go through the same text form, so a difference can only come from the values.
  auto expected = nlohmann::json::parse(ConfigurationToJson(*original).dump());
  // The PC side and the catalogue come from New; polynomials keep seven digits.
  for (auto* json : {&got, &expected}) {
    json->erase("pcLink");
    json->erase("sensors");
  }
  // The coefficients are compared with a tolerance first and then removed, which leaves the rest
  // to be compared exactly in one step.
  for (int n = 0; n < kPolynomialRows; ++n) {
    for (const char* a : {"a0", "a1", "a2", "a3"}) {
      EXPECT_NEAR(got["polynomials"][n][a].get<double>(),
                  expected["polynomials"][n][a].get<double>(), 1e-3);
    }
  }
  got.erase("polynomials");
  expected.erase("polynomials");
  // On failure the message is a JSON patch from expected to got, which names the fields instead of
  // printing two whole configurations.
  EXPECT_EQ(got, expected) << nlohmann::json::diff(expected, got).dump(1);
}

TEST_F(CliFileCommands, ConvertReadsOverANewConfiguration) {
  // Only the lines with CR LF count, and the unterminated last line does not.
  const fs::path in = Write("in.txt", "Name Test\r\nMeasInterval 60\nLogInterval 600\r\nRepInterval 5");
  const CliResult result = RunTool({"convert", in.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  // Only the name and LogInterval change. "MeasInterval 60" ends in LF alone and "RepInterval 5"
  // has no line end, so both settings keep their new-file values, and the skipped line does not
  // stop the one after it from being read.
  auto expected = NewConfiguration();
  expected->settings.name = "Test";
  expected->settings.logInterval = 600;
  EXPECT_EQ(result.out, Written(*expected));
}

// Every command that reads a setup file refuses one of which no line would be read, before it
// does anything else: "send" would otherwise write a new configuration into the logger.
TEST_F(CliFileCommands, AFileWithLfLineEndsIsRefusedByEveryCommandThatReadsOne) {
  const std::string lf = Write("lf.txt", "Name Site\nMeasInterval 60\n").string();
  const std::string good = Write("good.txt", "Name Site\r\n").string();
  // This device does not exist, so a command that opened the port before checking the file would
  // report the device instead and fail the comparison of the message.
  const std::string device = (dir_ / "no-such-tty").string();
  const std::vector<std::vector<std::string>> commands = {
      {"convert", lf},
      {"convert", lf, "--json"},
      {"send", lf, "--device", device},
      {"diff", lf, good},
      {"diff", good, lf},
      {"retrieve", "-i", lf, "--device", device},
      {"set-default", "-i", lf, "--device", device, "--yes"},
      {"delete-memory", "-i", lf, "--device", device, "--yes"},
      {"live", "-i", lf, "--device", device, "--seconds", "1"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const CliResult result = RunTool(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // The whole of standard error is compared, so a second message, from the device for instance,
    // fails as well.
    EXPECT_EQ(result.err, "strandix-cli: '" + lf +
                              "' is not a setup file: its lines end in LF alone; the lines of a setup file end in "
                              "CR LF\n");
  }
  const CliResult empty = RunTool({"convert", Write("empty.txt", "").string()});
  // An empty file has no wrong line ends to report, so it is refused with a reason of its own.
  EXPECT_EQ(empty.status, 2);
  EXPECT_NE(empty.err.find("is not a setup file: the file is empty"), std::string::npos) << empty.err;
  // Lines that end in CR LF but none of them a setup-file line: refused as the window refuses it.
  const CliResult prose = RunTool({"convert", Write("notes.txt", "Dear technician,\r\n\r\n").string()});
  EXPECT_EQ(prose.status, 2);
  EXPECT_NE(prose.err.find("is not a setup file: none of its lines is a line of a setup file"), std::string::npos)
      << prose.err;
}

struct FailureCase {
  std::vector<std::string> args;  // "DIR" stands for the test's directory
  // Only the part that gives the cause; that the message also names the path is checked separately
  // for every case.
  const char* messagePart;
};

TEST_F(CliFileCommands, FailuresExitWithStatusTwoAndOneLine) {
  Write("in.txt", "Name X\r\n");
  // A device that never ends: refused once it has given more than any setup file holds.
  std::filesystem::create_symlink("/dev/zero", dir_ / "endless.txt");
  const std::string d = dir_.string();
  const FailureCase cases[] = {
      {{"convert", d + "/missing.txt"}, "No such file or directory"},
      {{"convert", d + "/endless.txt"}, "File too large"},
      {{"convert", d}, "Is a directory"},
      {{"convert", d + "/in.txt", "-o", d + "/no/such/dir/out.txt"}, "No such file or directory"},
      {{"new", "-o", d}, "Is a directory"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.args.back());
    const CliResult result = RunTool(c.args);
    EXPECT_EQ(result.status, 2);
    // Exactly one line feed means one line of message, with no usage text after it.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(c.messagePart), std::string::npos) << result.err;
    // Every path in the table lies in the test's folder, so finding the folder shows that the
    // message says which path failed.
    EXPECT_NE(result.err.find(d), std::string::npos) << result.err;
  }
}

TEST_F(CliFileCommands, BadUsageExitsWithStatusTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"bogus"}, {"convert"}, {"new", "--bogus"}, {"new", "-o"}, {"convert", "a", "b"}};
  for (const auto& args : cases) {
    const CliResult result = RunTool(args);
    // The first case has no arguments at all, so args[0] may be used only after the check for
    // empty.
    EXPECT_EQ(result.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_FALSE(result.err.empty());
  }
}

TEST_F(CliFileCommands, HelpAndVersion) {
  const CliResult help = RunTool({"--help"});
  // Help that was asked for is a success on standard output, unlike bad usage, which writes to
  // standard error with status 2.
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("convert"), std::string::npos);
  const CliResult commandHelp = RunTool({"convert", "--help"});
  EXPECT_EQ(commandHelp.status, 0);
  EXPECT_NE(commandHelp.out.find("--json"), std::string::npos);
  const CliResult version = RunTool({"--version"});
  EXPECT_EQ(version.status, 0);
  // A search from the end limited to position 0 tests how the text starts. The number after the
  // name is left open, so a new release does not break the test.
  EXPECT_EQ(version.out.rfind("strandix-cli ", 0), 0u) << version.out;
}

}  // namespace
}  // namespace strandix
