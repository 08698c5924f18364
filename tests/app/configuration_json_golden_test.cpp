// The JSON form of a configuration in which every field holds a distinctive value, byte for byte
// as it was when the golden file was taken.

#include <gtest/gtest.h>

#include <sstream>

#include "app/cli/ConfigurationJson.h"
#include "script/golden_support.h"
#include "script/script_test_support.h"

namespace strandix {
namespace {

TEST(ConfigurationJsonGolden, EveryFieldSetIsWrittenAsBefore) {
  std::ostringstream out;
  WriteConfigurationJson(*testing_support::EveryFieldSet(), out);
  testing_support::ExpectMatchesGolden("every_field.json", out.str());
}

}  // namespace
}  // namespace strandix
