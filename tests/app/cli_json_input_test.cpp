// The JSON form as input: every command that takes a setup file also takes what --json writes,
// recognised by its content, and reads from it exactly what File Open reads from a setup file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/cli_test_support.h"
#include "logger-sim/LoggerSim.h"
#include "script/golden_support.h"
#include "script/script_test_support.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using cli_testing::CliRun;
using cli_testing::RunCliInProcess;
using json = nlohmann::ordered_json;

// Binary mode keeps each CR LF pair as it is, which the byte for byte comparison relies on. A file
// that cannot be opened reads as empty.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a folder of its own and helpers that run the command line in the test process.
// The helpers check the exit status themselves, so a test can work directly with the text or JSON
// they return.
class CliJsonInput : public testing::Test {
 protected:
  std::string Put(const std::string& name, const std::string& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before its path is handed out. A file already there under that name is replaced.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // The setup file convert writes for a file, and the JSON form it writes.
  std::string Converted(const std::string& path) {
    const CliRun run = RunCliInProcess({"convert", path});
    // EXPECT rather than ASSERT, because ASSERT returns from the function without a value and
    // cannot be used in one that returns something.
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
  json ConvertedJson(const std::string& path) {
    const CliRun run = RunCliInProcess({"convert", path, "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The parser throws on text that is not JSON, for example on the empty output of a failed run,
    // and GoogleTest reports the exception as a failure of the test.
    return json::parse(run.out);
  }
  // The JSON form of a new configuration.
  static json NewJson() {
    const CliRun run = RunCliInProcess({"new", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    return json::parse(run.out);
  }

  cli_testing::TestFolder folder_{"strandix-json-in-"};
  // Refers to the path inside folder_ and so must be declared after it: members are initialised in
  // the order of their declaration.
  const fs::path& dir_ = folder_.Path();
};

TEST_F(CliJsonInput, TheEveryFieldFileComesBackByteForByteThroughJson) {
  const std::string golden = testing_support::GoldenPath("every_field.setup");
  ASSERT_EQ(RunCliInProcess({"convert", golden, "--json", "-o", Path("a.json")}).status, 0);
  const CliRun back = RunCliInProcess({"convert", Path("a.json"), "-o", Path("b.txt")});
  ASSERT_EQ(back.status, 0) << back.err;
  // Compared with the original file rather than with a direct conversion of it, so a loss in
  // either direction shows.
  EXPECT_EQ(ReadFile(Path("b.txt")), ReadFile(golden));
}

// Texts the reader accepts in unusual shapes: whatever a setup file sets, its JSON form sets too.
struct RoundTripCase {
  // Also becomes part of the test's name, so it must be unique within the list and consist of
  // letters, digits or underscores.
  const char* name;
  const char* text;
};
void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class JsonRoundTrip : public CliJsonInput, public testing::WithParamInterface<RoundTripCase> {};

// The expected text is what convert makes of the input directly, not the input itself. A case may
// thus hold text that convert writes differently; the detour through JSON just must not change the
// result.
TEST_P(JsonRoundTrip, ConvertEqualsConvertOfItsJson) {
  const std::string input = Put("x.txt", GetParam().text);
  const std::string direct = Converted(input);
  ASSERT_EQ(RunCliInProcess({"convert", input, "--json", "-o", Path("x.json")}).status, 0);
  EXPECT_EQ(Converted(Path("x.json")), direct);
}

// The cases cover units behind numbers, flags given as words, channel lines with odd or padded
// values, extreme coefficients, SMS indexes written as 05 or +3 or without a number, and keywords
// that turn up inside another line, as in "Name UserName x".
INSTANTIATE_TEST_SUITE_P(
    Inputs, JsonRoundTrip,
    testing::Values(
        RoundTripCase{"OnlyAnEmptyName", "Name \r\n"},
        RoundTripCase{"UnitsAndTrailingBlanks",
                      "Name Station \r\nMeasInterval 60 sec\r\nLatitude 46.25 deg\r\nAltitude 530m\r\n"
                      "Vref 2400.5 mV\r\nModemInterval 1.500 hr\r\n"},
        RoundTripCase{"CodesAndFlags",
                      "DataFormat 7\r\nDataFormat2 3\r\nFtp 1\r\nRS485 x\r\nAttachement yes\r\nSecurity 2\r\n"
                      "ReportServerType UDP\r\nEWS 1\r\n"},
        RoundTripCase{"ChannelLinesOddValues",
                      "a 3, M=, V=0, P=4, O=7, A=PT100\r\na 10, U=2, G=8, R=1\r\nd 2, C=1, P=x\r\n"
                      "s 4, C=2, S=9600, A=  padded  \r\no 5, I=A3_PT100, A=Alias, N=1\r\n"
                      "e 1, B=10, U=[mm], A=-1.5E3\r\ni 24, B=O3, C=O4\r\n"},
        RoundTripCase{"PolynomialDigits",
                      "p 1, 0=0.1, 1=-123456789, 2=1e-38, 3=3.4e38\r\np 16, 0=9.999999, 1=8.388609e6\r\n"},
        RoundTripCase{"SmsNumbersOfEveryShape",
                      "SmsNumber 1 +41790000001\r\nSmsNumber 12\r\nSmsNumber 05 5 abc\r\nSmsNumber +3 x\r\n"
                      "SmsNumber 16   spaced \r\n"},
        RoundTripCase{"KeywordsInsideOtherLines", "xName foo\r\nName UserName x\r\nModemOnTime 99999999999:7\r\n"},
        RoundTripCase{"LinesAFileNeverHolds",
                      "SN 12340799\r\nVersion 9\r\nDate 1.2.2030\r\nTime 1:2:3\r\nReportFile 1\r\nModemNumber 123\r\n"}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// The extensions are swapped on purpose: the setup file is called .json and the JSON form .txt, so
// going by the extension would get both wrong.
TEST_F(CliJsonInput, TheFormIsRecognisedByItsContentWhateverTheName) {
  const std::string setup = Put("station.json", "Name Alpha\r\n");
  ASSERT_EQ(RunCliInProcess({"convert", setup, "--json", "-o", Path("form.txt")}).status, 0);
  EXPECT_EQ(ConvertedJson(Path("form.txt"))["settings"]["name"], "Alpha");
  EXPECT_EQ(ConvertedJson(setup)["settings"]["name"], "Alpha");
}

// The first character alone cannot decide the kind of file: this one opens with a brace, yet the
// line after it has to be read as a setup line.
TEST_F(CliJsonInput, ASetupFileThatBeginsWithABraceIsStillASetupFile) {
  const std::string setup = Put("brace.txt", "{\r\nName Alpha\r\n");
  const CliRun run = RunCliInProcess({"convert", setup, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(json::parse(run.out)["settings"]["name"], "Alpha");
}

TEST_F(CliJsonInput, APartialFormChangesOnlyWhatItNames) {
  // The list of SMS numbers goes by position, so the empty texts are needed as padding: "+1" is
  // the first entry and becomes SmsNumber 1, "+16" is the sixteenth and becomes SmsNumber 16.
  const std::string form = Put("partial.json", R"({"settings": {"name": "Beta", "measInterval": 30},
                                                   "smsNumbers": ["+1", "", "", "", "", "", "", "", "",
                                                                  "", "", "", "", "", "", "+16"]})");
  const std::string expected = Put("expected.txt", "Name Beta\r\nMeasInterval 30\r\nSmsNumber 1 +1\r\nSmsNumber 16 +16\r\n");
  // Both sides go through convert, so whatever the two inputs leave out is filled in alike and
  // only the named values can make a difference.
  EXPECT_EQ(Converted(form), Converted(expected));
}

// The PC link, the catalogue, the driver list and the fields no setup file carries (the clock,
// the serial number) are never taken from a form.
TEST_F(CliJsonInput, WhatNoSetupFileCarriesIsIgnored) {
  // Starts from a form with many values set and then overwrites the parts that must be ignored.
  // The form of a new configuration supplies the values expected in their place.
  json form = ConvertedJson(testing_support::GoldenPath("every_field.setup"));
  const json fresh = NewJson();
  form["pcLink"] = {{"comPort", "COM7"}, {"setTime", 1}, {"setSystemTime", 1}};
  form["settings"]["serialNumber"] = "12340799";
  form["settings"]["dateYear"] = "2030";
  form["settings"]["timeHour"] = "12";
  form["settings"]["reportFile"] = "1";
  form["analog"][0]["range"] = "19";  // AIN1..AIN8 have no range
  form["analog"][0]["sensor"] = "PT100";
  form["sensors"] = json::array({{{"name", "X"}}});
  // The changed form is written to a file and read by the command line again, so the comparison
  // sees what the reader took over, not what was put in.
  const json read = ConvertedJson(Put("form.json", form.dump()));
  EXPECT_EQ(read["pcLink"], fresh["pcLink"]);
  EXPECT_EQ(read["sensors"], fresh["sensors"]);
  for (const char* name : {"serialNumber", "dateYear", "timeHour", "reportFile"}) {
    EXPECT_EQ(read["settings"][name], fresh["settings"][name]) << name;
  }
  EXPECT_EQ(read["analog"][0]["range"], fresh["analog"][0]["range"]);
  EXPECT_EQ(read["analog"][0]["sensor"], fresh["analog"][0]["sensor"]);
  // A value that a setup file does carry has come through. This shows that the form as a whole was
  // read and that only the parts above were passed over.
  EXPECT_EQ(read["settings"]["name"], "Station Alpha");
}

struct BadFormCase {
  const char* name;
  const char* content;
  const char* message;  // the line after "strandix-cli: 'FILE': "
};
void PrintTo(const BadFormCase& c, std::ostream* out) { *out << c.name; }

class BadForm : public CliJsonInput, public testing::WithParamInterface<BadFormCase> {};

// Each case runs through four commands, so that all of them report a faulty form in the same way.
TEST_P(BadForm, IsRefusedByPathWithExitStatus2) {
  const std::string path = Put("bad.json", GetParam().content);
  // The first list names its type, and the type of the whole braced sequence is deduced from it.
  // The device commands get /dev/null, which is no logger: status 2 instead of a communication
  // error shows that the form is judged first.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"convert", path}, {"diff", path, path}, {"retrieve", "-i", path, "--device", "/dev/null"},
        {"send", path, "--device", "/dev/null"}}) {
    const CliRun run = RunCliInProcess(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    // The line feed after the message is part of the search, so the message must end there and
    // carry no further text.
    EXPECT_NE(run.err.find("strandix-cli: '" + path + "': " + GetParam().message + "\n"), std::string::npos)
        << args[0] << ": " << run.err;
  }
}

// Rows in a path count from 0, so "analog.2.measure" is the third row. The lists are filled up
// with empty rows because a short list is refused for its length, as RowsMissing shows. The line
// break and the comma matter because a setup file would take what follows them as a line or field
// of its own: "MeasInterval 1" or "P=3".
INSTANTIATE_TEST_SUITE_P(
    Problems, BadForm,
    testing::Values(
        BadFormCase{"FlagNotZeroOrOne",
                    R"({"analog": [{}, {}, {"measure": 2}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}]})",
                    "analog.2.measure: expected 0 or 1"},
        BadFormCase{"FlagAsBoolean", R"({"settings": {"rs485": true}})", "settings.rs485: expected 0 or 1"},
        BadFormCase{"TextAsNumber", R"({"settings": {"name": 7}})",
                    "settings.name: expected a text of printable ASCII characters"},
        BadFormCase{"LineBreakInAText", R"({"settings": {"name": "A\r\nMeasInterval 1"}})",
                    "settings.name: expected a text of printable ASCII characters"},
        BadFormCase{"NonAsciiText", R"({"settings": {"apn": "caf\u00e9"}})",
                    "settings.apn: expected a text of printable ASCII characters"},
        BadFormCase{"CommaInAChannelValue",
                    R"({"outputs": [{"alias": "x, P=3"}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                                    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}]})",
                    "outputs.0.alias: expected a text of printable ASCII characters without a comma"},
        BadFormCase{"ByteOutOfRange", R"({"settings": {"measDelay": 300}})",
                    "settings.measDelay: expected an integer from 0 to 255"},
        BadFormCase{"FractionForAnInteger", R"({"settings": {"measInterval": 1.5}})",
                    "settings.measInterval: expected an integer from -2147483648 to 2147483647"},
        BadFormCase{"UnknownRange",
                    R"({"analog": [{}, {}, {}, {}, {}, {}, {}, {}, {}, {"range": "2501"}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}]})",
                    R"(analog.9.range: expected one of "2500", "1250", "625", "312", "156", "78", "39", "19")"},
        BadFormCase{"ReferenceWithoutItsLetter",
                    R"({"digital": [{"poly": "3"}, {}, {}, {}, {}, {}, {}, {}]})",
                    "digital.0.poly: expected a text of \"P\" and a polynomial number (\"P3\"), printable ASCII "
                    "characters without a comma"},
        BadFormCase{"RowsMissing", R"({"digital": [{}]})", "digital: expected a list of 8 rows"},
        BadFormCase{"UnknownName", R"({"settings": {"measureInterval": 60}})", "settings.measureInterval: unknown name"},
        BadFormCase{"UnknownPart", R"({"station": "x"})", "station: unknown name"},
        BadFormCase{"NotAnObjectInside", R"({"settings": []})", "settings: expected an object"}),
    [](const testing::TestParamInfo<BadFormCase>& info) { return info.param.name; });

TEST_F(CliJsonInput, InvalidJsonNamesTheFileAndWhere) {
  // The comma before the closing brace is not allowed in JSON. It stands in the second line of the
  // text, which is the line the message must name.
  const std::string path = Put("broken.json", "{\n  \"settings\": {\"name\": \"A\",}\n}\n");
  const CliRun run = RunCliInProcess({"convert", path});
  EXPECT_EQ(run.status, 2);
  // Only the beginning is compared; the column and the further words of the parser are left open.
  EXPECT_EQ(run.err.rfind("strandix-cli: cannot read '" + path + "': not valid JSON: parse error at line 2", 0), 0u)
      << run.err;
}

// The device commands take the form as they take a setup file; the clock is never set from it.
class CliJsonInputWithLogger : public CliJsonInput {
 protected:
  // Runs before each test, so each one meets a freshly started simulator and no settings left over
  // from another test.
  void SetUp() override {
    LoggerSimSettings settings;
    settings.liveInterval = 0ms;
    logger_ = std::make_unique<LoggerSimulator>(std::move(settings));
    logger_->Start();
  }
  CliRun Run(std::vector<std::string> args) {
    // The port and the device path go behind the command's own arguments, so the tests name just
    // the command and its files. args is a copy, so appending to it does not touch the caller's
    // list.
    args.insert(args.end(), {"--port", "COM9", "--device", logger_->SlavePath()});
    return RunCliInProcess(std::move(args));
  }
  // Held by pointer because the simulator is built in SetUp, after its settings have been filled
  // in, and not together with the fixture.
  std::unique_ptr<LoggerSimulator> logger_;
};

TEST_F(CliJsonInputWithLogger, SendDiffAndRetrieveTakeTheForm) {
  // One change must reach the logger, the interval of 30. The other two, the year and the request
  // to set the time, must have no effect.
  json form = NewJson();
  form["settings"]["measInterval"] = 30;
  form["settings"]["dateYear"] = "2031";
  form["pcLink"]["setTime"] = 1;
  const std::string path = Put("station.cfg", form.dump(2));

  const CliRun sent = Run({"send", path});
  ASSERT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(logger_->ConfigValue("MeasInterval"), "30");
  // Taken before the diff and retrieve runs below, so the list holds what the send command caused.
  const std::vector<std::string> lines = logger_->ReceivedLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("Date "); }), 0);

  // After the send, the form and the logger must count as equal with status 0, although the form
  // still holds the year and the time request that were not sent.
  const CliRun same = Run({"diff", path, "logger"});
  EXPECT_EQ(same.status, 0) << same.out << same.err;

  const CliRun retrieved = Run({"retrieve", "-i", path, "--json"});
  ASSERT_EQ(retrieved.status, 0) << retrieved.err;
  // The JSON form gives the interval as the number 30, whereas the simulator above returns its
  // value as text.
  EXPECT_EQ(json::parse(retrieved.out)["settings"]["measInterval"], 30);
}

}  // namespace
}  // namespace strandix
