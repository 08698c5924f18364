// strandix-cli ports --json: the same list as a JSON array.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/cli/Cli.h"
#include "logger-sim/LoggerSim.h"

namespace strandix {
namespace {

namespace fs = std::filesystem;

// Points the ports directory at a folder holding one link to an emulated logger, runs the command
// in this process and looks up that link's entry in the parsed output.
TEST(CliPortsJsonTest, ListsEachPortWithItsDeviceAndDescription) {
  // The process id keeps test programs running at the same time apart, and the removal below
  // clears what an earlier process with the same id may have left.
  const fs::path directory = fs::temp_directory_path() / ("strandix-cli-ports-json-" + std::to_string(::getpid()));
  fs::remove_all(directory);
  fs::create_directories(directory);
  LoggerSimulator logger;
  logger.Start();
  fs::create_symlink(logger.SlavePath(), directory / "COM150");
  ::setenv("STRANDIX_PORTS_DIR", directory.c_str(), 1);
  const char* argv[] = {"strandix-cli", "ports", "--json"};
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunCli(3, argv, in, out, err), kExitSuccess);
  ::unsetenv("STRANDIX_PORTS_DIR");
  fs::remove_all(directory);

  const nlohmann::json list = nlohmann::json::parse(out.str());
  ASSERT_TRUE(list.is_array());
  // The entry is searched for by name, because the array may also hold serial devices of the
  // machine.
  const auto entry = std::find_if(list.begin(), list.end(), [](const auto& e) { return e["port"] == "COM150"; });
  ASSERT_NE(entry, list.end()) << out.str();
  EXPECT_EQ((*entry)["device"], logger.SlavePath());
  // The emulator's device has no by-id link, and the key is then an empty string, not absent.
  EXPECT_EQ((*entry)["byId"], "");
  for (const char* key : {"description", "vendorId", "productId", "manufacturer", "product", "serial", "driver"}) {
    EXPECT_TRUE((*entry).contains(key)) << key;
  }
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace strandix
