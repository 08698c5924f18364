// Telling a setup file from any other text: at least one CR LF line of the setup-file form, and
// why a text is not one.

#include <gtest/gtest.h>

#include <sstream>

#include "model/LoggerConfiguration.h"
#include "script/ScriptWriter.h"
#include "script/SetupFile.h"

namespace strandix {
namespace {

// One text and the verdict expected for it. The name also becomes the test's name, so it holds
// only letters and digits and is used once in the table.
struct DetectionCase {
  const char* name;
  const char* text;
  bool setupFile;
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failure report would
// show the struct as raw bytes.
void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.name; }

class SetupFileDetection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(SetupFileDetection, FindsASetupLine) {
  EXPECT_EQ(IsSetupScript(GetParam().text), GetParam().setupFile);
}

// One matching line is enough wherever it stands: MeasInterval between two lines of prose still
// counts. A familiar first word is not enough: "a good day" begins like a channel line, and "Name"
// has no blank after it. LfOnly and NoLineEnd hold good keywords, so their line ends alone decide
// the result.
INSTANTIATE_TEST_SUITE_P(
    Texts, SetupFileDetection,
    ::testing::Values(DetectionCase{"Empty", "", false},
                      DetectionCase{"Prose", "Dear technician,\r\nplease call.\r\n", false},
                      DetectionCase{"OneKeywordLine", "Name Site\r\n", true},
                      DetectionCase{"KeywordAmongProse", "notes\r\nMeasInterval 60\r\nend\r\n", true},
                      DetectionCase{"LfOnly", "Name Site\nMeasInterval 60\n", false},
                      DetectionCase{"NoLineEnd", "Name Site", false},
                      DetectionCase{"ChannelLine", "a 3, M=1, U=0\r\n", true},
                      DetectionCase{"LetterAndWords", "a good day\r\n", false},
                      DetectionCase{"KeywordWithoutValue", "Name\r\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Both reasons are stated for the same text, and an empty string means that the function has
// nothing to object to.
struct ReasonCase {
  const char* name;
  const char* text;
  const char* noLines;     // NoLinesReason
  const char* notASetup;   // NotASetupFileReason
};

void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

class SetupFileReasons : public ::testing::TestWithParam<ReasonCase> {};

// A file that is refused says why; lines ended by LF alone are named as the cause.
TEST_P(SetupFileReasons, NameTheCause) {
  EXPECT_EQ(NoLinesReason(GetParam().text), GetParam().noLines);
  EXPECT_EQ(NotASetupFileReason(GetParam().text), GetParam().notASetup);
}

constexpr const char* kLfAlone = "its lines end in LF alone; the lines of a setup file end in CR LF";
constexpr const char* kNoCrLf = "no line of it ends in CR LF, as the lines of a setup file do";

// Without a CR LF, both functions give the same reason. Prose has one, so it passes the first
// check and fails only the second. A lone CR after the last LF earns the general reason, not the
// LF-alone one.
INSTANTIATE_TEST_SUITE_P(
    Texts, SetupFileReasons,
    ::testing::Values(ReasonCase{"Empty", "", "the file is empty", "the file is empty"},
                      ReasonCase{"LfOnly", "Name Site\nMeasInterval 60\n", kLfAlone, kLfAlone},
                      ReasonCase{"CrOnly", "Name Site\rMeasInterval 60\r", kNoCrLf, kNoCrLf},
                      ReasonCase{"NoLineEnd", "Name Site", kNoCrLf, kNoCrLf},
                      ReasonCase{"CrLfOnlyAfterTheLastLf", "Name Site\nMeasInterval 60\r", kNoCrLf, kNoCrLf},
                      ReasonCase{"Prose", "Dear technician,\r\n", "", "none of its lines is a line of a setup file"},
                      ReasonCase{"OneCrLfLineAmongLfLines", "Name Site\nMeasInterval 60\r\n", "", ""},
                      ReasonCase{"SetupFile", "Name Site\r\n", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A string stream translates no line ends, so the CR LF pairs reach IsSetupScript just as the
// writer put them.
TEST(SetupFileDetection, AWrittenFileIsASetupFile) {
  auto config = std::make_unique<LoggerConfiguration>();
  ResetToDefaults(*config);
  std::ostringstream text;
  WriteSetupScript(*config, text);
  EXPECT_TRUE(IsSetupScript(text.str()));
}

}  // namespace
}  // namespace strandix
