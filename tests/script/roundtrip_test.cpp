/*
 * Writes a configuration as a setup file, reads that file into another configuration and compares
 * the two, or compares the files written from them. ReadBack does the reading half and starts from
 * defaults, so a field lost on the way shows up as a default value where the original holds a
 * changed one. Fields that do not survive unchanged have a test of their own.
 */
#include <gtest/gtest.h>

#include "script/ScriptParser.h"
#include "script_test_support.h"

namespace strandix {
namespace {

using testing_support::EveryFieldChanged;
using testing_support::NewConfiguration;
using testing_support::Written;

std::unique_ptr<LoggerConfiguration> ReadBack(const std::string& file) {
  auto config = NewConfiguration();
  std::istringstream in(file);
  ReadSetupLines(in, *config);
  return config;
}

// Every field the writer writes comes back, except those the reading rules name; the fields it
// does not write keep their New values on both sides.
TEST(RoundTrip, EveryWrittenFieldSurvivesWriteAndParse) {
  const auto original = EveryFieldChanged();
  const auto back = ReadBack(Written(*original));
  const LoggerConfiguration& a = *original;
  const LoggerConfiguration& b = *back;
  EXPECT_TRUE(b.analog == a.analog);
  EXPECT_TRUE(b.digital == a.digital);
  EXPECT_TRUE(b.internal == a.internal);
  EXPECT_TRUE(b.serial == a.serial);
  EXPECT_TRUE(b.outputs == a.outputs);
  EXPECT_TRUE(b.ews == a.ews);
  EXPECT_EQ(b.smsNumbers, a.smsNumbers);
  EXPECT_TRUE(b.settings == a.settings);
  for (int n = 0; n < kPolynomialRows; ++n) {  // seven significant digits are written
    EXPECT_FLOAT_EQ(b.polynomials[n].a0, a.polynomials[n].a0);
    EXPECT_FLOAT_EQ(b.polynomials[n].a1, a.polynomials[n].a1);
    // These coefficients start at 1e-06, so the absolute tolerance of 1e-12 is still tight
    // compared with the values.
    EXPECT_NEAR(b.polynomials[n].a2, a.polynomials[n].a2, 1e-12);
    EXPECT_FLOAT_EQ(b.polynomials[n].a3, a.polynomials[n].a3);
  }
}

// The modem number is not carried over, an analog input loses what follows its channel, so
// "A3_PT100" returns as "A3", and a coefficient is cut to seven digits.
TEST(RoundTrip, TheNamedExceptions) {
  auto original = NewConfiguration();
  original->settings.modemNumber = "+4179";
  original->outputs[0].input = "A3_PT100";
  original->polynomials[0].a0 = 0.123456789f;
  auto back = NewConfiguration();
  // A preset value tells clearing from skipping: reading the file empties the field and does not
  // just leave it alone.
  back->settings.modemNumber = "old";
  std::istringstream in(Written(*original));
  ReadSetupLines(in, *back);
  EXPECT_EQ(back->settings.modemNumber, "");
  EXPECT_EQ(back->outputs[0].input, "A3");
  EXPECT_EQ(back->polynomials[0].a0, 0.1234568f);
}

// Comparing text shows that a second pass changes nothing more, rounding included.
TEST(RoundTrip, WriteParseWriteIsStable) {
  const auto original = EveryFieldChanged();
  const std::string first = Written(*original);
  EXPECT_EQ(Written(*ReadBack(first)), first);
}

TEST(RoundTrip, OpeningAFileWithOneLineChangesOnlyThatField) {
  auto config = EveryFieldChanged();
  const std::string before = Written(*config);
  std::istringstream in("Name Test\r\n");
  ReadSetupLines(in, *config);
  EXPECT_EQ(config->settings.name, "Test");
  std::string expected = before;
  // This relies on the name being the first line of the file, so that the replacement can start at
  // offset 0; the line end after it is kept.
  expected.replace(0, std::string("Name Station Alpha").size(), "Name Test");
  EXPECT_EQ(Written(*config), expected);
}

}  // namespace
}  // namespace strandix
