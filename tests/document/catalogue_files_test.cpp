// Finding and reading the sensor catalogue's file: the order of the places, the first file that
// opens, and the example catalogue the packages ship.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "document/CatalogueFiles.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own. Process id and test name are both in the folder's
// name, so tests that run in parallel do not meet.
class SensorCatalogueFiles : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("strandix-catalogue-" + std::to_string(::getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same process id may have left.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path Write(const std::string& relative, const std::string& text) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed before the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  fs::path root_;
};

TEST_F(SensorCatalogueFiles, TheFirstFileThatOpensWins) {
  const fs::path first = Write("a/sensor.ini", "FIRST;analog;bipolar;78mV;no;no;0;1;0;0;1\n");
  const fs::path second = Write("b/sensor.ini", "SECOND;analog;bipolar;78mV;no;no;0;1;0;0;1\n");
  auto catalogue = std::make_unique<SensorCatalogue>();
  // The folder a exists because the first file lies in it. Neither a missing file nor a folder may
  // end the search.
  EXPECT_EQ(LoadSensorCatalogue(*catalogue, {root_ / "missing.ini", root_ / "a", first, second}),
            first);
  EXPECT_EQ((*catalogue)[0].name, "FIRST");
}

TEST_F(SensorCatalogueFiles, NoFileLeavesTheCatalogueEmpty) {
  auto catalogue = std::make_unique<SensorCatalogue>();
  (*catalogue)[0].name = "old";
  // No file opened: the path is empty and the old entries are gone.
  EXPECT_EQ(LoadSensorCatalogue(*catalogue, {root_ / "missing.ini"}), fs::path());
  EXPECT_EQ((*catalogue)[0].name, "");
}

TEST_F(SensorCatalogueFiles, SearchesTheWorkingDirectoryThenTheUserThenTheProgram) {
  const char* previous = std::getenv("XDG_CONFIG_HOME");
  // Copied, because setenv may invalidate the pointer from getenv. The variable is restored before
  // the first assertion can leave the test.
  const std::string saved = previous ? previous : "";
  ::setenv("XDG_CONFIG_HOME", (root_ / "xdg").c_str(), 1);
  const auto paths = SensorCatalogueSearchPaths();
  if (previous) {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  ASSERT_GE(paths.size(), 4u);
  EXPECT_EQ(paths[0], fs::path("sensor.ini"));
  EXPECT_EQ(paths[1], root_ / "xdg" / "StrandixSetup" / "sensor.ini");
  EXPECT_EQ(paths[2].filename(), "sensor.ini");
  EXPECT_EQ(paths[2].parent_path().filename(), "strandix");
  // From the third place on, each one has to end in share/strandix/sensor.ini.
  for (std::size_t i = 2; i < paths.size(); ++i) {
    EXPECT_EQ(paths[i].parent_path().filename(), "strandix") << paths[i];
    EXPECT_EQ(paths[i].parent_path().parent_path().filename(), "share") << paths[i];
  }
}

TEST(SensorCatalogue, TheShippedExampleIsFoundAndReadable) {
  auto config = std::make_unique<LoggerConfiguration>();
  const fs::path shipped = STRANDIX_SHIPPED_CATALOGUE;
  const fs::path found = LoadSensorCatalogue(config->sensors, {shipped});
  ASSERT_FALSE(found.empty());
  int analog = 0;
  int digital = 0;
  for (const SensorEntry& e : config->sensors) {
    // Each comparison adds 1 or 0. The limits below are minimums, so the example may grow.
    analog += e.kind == "analog";
    digital += e.kind == "digital";
  }
  EXPECT_GE(analog, 3);
  EXPECT_GE(digital, 2);
}

}  // namespace
}  // namespace strandix
