// Telling a setup file from any other text: at least one CR LF line of the setup-file form.

#include <gtest/gtest.h>

#include <sstream>

#include "model/LoggerConfiguration.h"
#include "script/ScriptWriter.h"
#include "script/SetupFile.h"

namespace strandix {
namespace {

struct DetectionCase {
  const char* name;
  const char* text;
  bool setupFile;
};

void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.name; }

class SetupFileDetection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(SetupFileDetection, FindsASetupLine) {
  EXPECT_EQ(IsSetupScript(GetParam().text), GetParam().setupFile);
}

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

TEST(SetupFileDetection, AWrittenFileIsASetupFile) {
  auto config = std::make_unique<LoggerConfiguration>();
  ResetToDefaults(*config);
  std::ostringstream text;
  WriteSetupScript(*config, text);
  EXPECT_TRUE(IsSetupScript(text.str()));
}

}  // namespace
}  // namespace strandix
