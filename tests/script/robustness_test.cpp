// Arbitrary bytes never crash the readers nor reach outside the tables (the sanitizers watch).
#include <gtest/gtest.h>

#include <random>

#include "script/ScriptParser.h"
#include "script_test_support.h"

namespace strandix {
namespace {

using testing_support::EveryFieldChanged;
using testing_support::NewConfiguration;
using testing_support::Written;

// The standard fixes the output of mt19937 for a given seed, so a failing round can be repeated
// exactly. The generator is passed by reference, so each call continues the sequence.
std::string RandomBytes(std::mt19937& random, std::size_t length) {
  std::string bytes(length, '\0');
  for (char& b : bytes) b = static_cast<char>(random() % 256);
  return bytes;
}

// ASSERT_TRUE leaves just this function, not the calling test, and needs it to return void.
void ExpectFlagsStayFlags(const LoggerConfiguration& config) {
  for (const EwsChannel& r : config.ews) {
    for (const Flag f : r.notify) ASSERT_TRUE(f == 0 || f == 1);
  }
  for (const AnalogChannel& r : config.analog) ASSERT_TRUE(r.measure == 0 || r.measure == 1);
}

TEST(Robustness, RandomBytesIntoTheParser) {
  std::mt19937 random(7);
  // One configuration takes all 500 inputs, so leftovers of earlier rounds are part of the test.
  auto config = NewConfiguration();
  for (int round = 0; round < 500; ++round) {
    ParseScript(RandomBytes(random, random() % 600), *config);
  }
  ExpectFlagsStayFlags(*config);
  // A line end that slipped into a stored value would split its line when written and raise this
  // count.
  EXPECT_EQ(testing_support::FileLines(Written(*config)).size() <= 192u, true);
}

// Mutations of a real file reach far deeper into the rules than random bytes do.
TEST(Robustness, MutatedSetupFilesIntoTheFileReader) {
  std::mt19937 random(11);
  const std::string file = Written(*EveryFieldChanged());
  const std::string alphabet = "adisoepMVUGRPOFCTBSNXIELA0123456789=, :.-\r\n\t\x00\xFF";
  for (int round = 0; round < 300; ++round) {
    std::string mutated = file;
    const int edits = 1 + static_cast<int>(random() % 40);
    for (int e = 0; e < edits; ++e) {
      // The remainder needs a size above zero, which the refill after each edit guarantees.
      const std::size_t at = random() % mutated.size();
      switch (random() % 3) {
        case 0: mutated[at] = alphabet[random() % alphabet.size()]; break;
        case 1: mutated.insert(at, 1, alphabet[random() % alphabet.size()]); break;
        // The erase may ask for up to 8 characters near the end; std::string cuts the count to
        // what is left.
        default: mutated.erase(at, 1 + random() % 8); break;
      }
      if (mutated.empty()) mutated.assign(1, 'x');  // assign(): = "x" trips a false -Wrestrict of GCC 12
    }
    auto config = NewConfiguration();
    std::istringstream in(mutated);
    ReadSetupLines(in, *config);
    ExpectFlagsStayFlags(*config);
  }
}

TEST(Robustness, RandomBytesIntoTheFileReader) {
  std::mt19937 random(13);
  for (int round = 0; round < 200; ++round) {
    auto config = NewConfiguration();
    std::istringstream in(RandomBytes(random, random() % 4000));
    // Success does not depend on the content: garbage, or even an empty stream, still returns
    // true.
    EXPECT_TRUE(ReadSetupLines(in, *config));
  }
}

}  // namespace
}  // namespace strandix
