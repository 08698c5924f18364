#pragma once
// Golden files: a test's output compared byte for byte with a file kept under tests/data/golden.
// With STRANDIX_UPDATE_GOLDEN=1 in the environment the test writes the file instead (and fails,
// so that an update is never taken for a pass).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace strandix::testing_support {

inline std::string GoldenPath(const std::string& name) {
  return std::string(STRANDIX_TEST_DATA_DIR) + "/golden/" + name;
}

inline void ExpectMatchesGolden(const std::string& name, const std::string& actual) {
  const std::string path = GoldenPath(name);
  const char* update = std::getenv("STRANDIX_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream out(path, std::ios::binary);
    out << actual;
    ADD_FAILURE() << "wrote " << path;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden file " << path;
  const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(actual, expected) << "differs from " << path;
}

// A line with its control characters spelled out, so that line ends show in a text file.
inline std::string Escaped(const std::string& line) {
  std::string out;
  for (const char c : line) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace strandix::testing_support
