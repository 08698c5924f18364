// strandix-cli with --device naming a network serial server (a real ser2net on 127.0.0.1).

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "app/cli/Cli.h"
#include "logger-sim/LoggerSim.h"
#include "shared/Ser2netServer.h"

namespace strandix {
namespace {

using namespace std::chrono_literals;

// A quiet emulated logger behind a real ser2net on 127.0.0.1.
class CliNetworkTest : public ::testing::Test {
 protected:
  static LoggerSimSettings Quiet() {
    LoggerSimSettings settings;
    settings.liveInterval = 0ms;
    return settings;
  }
  void SetUp() override {
    if (Ser2netServer::Program().empty()) {
      GTEST_SKIP() << "ser2net is not installed (scripts/install-deps.sh installs it)";
    }
    logger.Start();
    ASSERT_TRUE(server.Start(logger.SlavePath()));
  }

  LoggerSimulator logger{Quiet()};
  Ser2netServer server;
};

TEST_F(CliNetworkTest, RetrieveThroughAnRfc2217Device) {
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

TEST_F(CliNetworkTest, DoctorChecksTheServerAndTalksThroughIt) {
  for (const std::string& url : {server.Rfc2217Url(), server.RawUrl()}) {
    const char* argv[] = {"strandix-cli", "doctor", "--port", "COM9", "--device", url.c_str(), "--talk"};
    std::ostringstream out;
    std::ostringstream err;
    // ser2net lets go of its device a moment after the previous connection closed; until then
    // it turns a new connection away, which the doctor rightly reports.
    int status = kExitSuccess;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    do {
      std::istringstream in;
      out.str("");
      err.str("");
      status = RunCli(7, argv, in, out, err);
    } while (out.str().find("used by another connection") != std::string::npos &&
             std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(status, kExitSuccess) << out.str() << err.str();
    const bool rfc2217 = url == server.Rfc2217Url();
    if (rfc2217) {
      EXPECT_NE(out.str().find("OK   the server takes line settings (RFC 2217); its port runs at 115200 baud now\n"),
                std::string::npos)
          << out.str();
    }
    EXPECT_NE(out.str().find(rfc2217 ? "OK   a logger answers at 115200 baud\n"
                                     : "OK   a logger answers at the server's fixed rate\n"),
              std::string::npos)
        << out.str();
    EXPECT_FALSE(logger.InServiceMode());
  }
  server.Stop();
}

}  // namespace
}  // namespace strandix
