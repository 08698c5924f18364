// The setup file of a configuration in which every field holds a distinctive value, byte for
// byte as it was when the golden file was taken, and read back unchanged.

#include <gtest/gtest.h>

#include <sstream>

#include "script/ScriptParser.h"
#include "script/golden_support.h"
#include "script/script_test_support.h"

namespace strandix {
namespace {

using testing_support::EveryFieldSet;
using testing_support::ExpectMatchesGolden;
using testing_support::NewConfiguration;
using testing_support::Written;

TEST(SetupFileGolden, EveryFieldSetIsWrittenAsBefore) {
  ExpectMatchesGolden("every_field.setup", Written(*EveryFieldSet()));
}

TEST(SetupFileGolden, ReadingTheFileWritesItAgain) {
  const std::string file = Written(*EveryFieldSet());
  auto config = NewConfiguration();
  std::istringstream in(file);
  ASSERT_TRUE(ReadSetupLines(in, *config));
  EXPECT_EQ(Written(*config), file);
}

}  // namespace
}  // namespace strandix
