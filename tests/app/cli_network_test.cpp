// strandix-cli with --device naming a network serial server (a real ser2net on 127.0.0.1).

#include <gtest/gtest.h>

#include <sstream>

#include "app/cli/Cli.h"
#include "logger-sim/Ser2netServer.h"
#include "logger-sim/LoggerSim.h"

namespace strandix {
namespace {

using namespace std::chrono_literals;

TEST(CliNetworkTest, RetrieveThroughAnRfc2217Device) {
  if (Ser2netServer::Program().empty()) {
    GTEST_SKIP() << "ser2net is not installed (scripts/install-deps.sh installs it)";
  }
  LoggerSimSettings settings;
  settings.liveInterval = 0ms;
  LoggerSimulator logger(settings);
  logger.Start();
  Ser2netServer server;
  ASSERT_TRUE(server.Start(logger.SlavePath()));

  const std::string url = server.Rfc2217Url();
  const char* argv[] = {"strandix-cli", "retrieve", "--port", "COM9", "--device", url.c_str()};
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunCli(6, argv, in, out, err), kExitSuccess);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(out.str().rfind("Name " + logger.ConfigValue("Name") + "\r\n", 0), 0u);
  server.Stop();
}

}  // namespace
}  // namespace strandix
