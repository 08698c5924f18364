// The device jobs end to end through a real ser2net on 127.0.0.1 serving the emulated logger's
// pseudo-terminal: RFC 2217 (line settings over the network) and raw TCP (fixed settings).

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "EmulatorFixture.h"
#include "device/LiveReader.h"
#include "device/NetworkSerialLink.h"
#include "shared/Ser2netServer.h"

namespace strandix::testing {
namespace {

using namespace std::chrono_literals;

class NetworkEndToEndTest : public EmulatorFixture {
 protected:
  void SetUp() override {
    // A skip raised in SetUp keeps the test body from running, so a machine without ser2net
    // reports skipped tests and no failures.
    if (Ser2netServer::Program().empty()) {
      GTEST_SKIP() << "ser2net is not installed (scripts/install-deps.sh installs it)";
    }
  }

  // The emulated logger behind ser2net, COM5 routed to the server's RFC 2217 or raw TCP port.
  void Serve(LoggerSimSettings settings = Quiet(), bool rfc2217 = true) {
    // The order matters: the server needs the path of the logger's pseudo-terminal, the address is
    // taken from the started server, and the route must stand before a job opens the port.
    StartLogger(std::move(settings));
    ASSERT_TRUE(server.Start(logger->SlavePath())) << "ser2net did not start";
    url = rfc2217 ? server.Rfc2217Url() : server.RawUrl();
    port.Route(kPort, url);
  }

  void SetRates(const char* serial1, const char* serial2) {
    // One lock covers both assignments and is released on return, before the test starts its job.
    auto config = configuration.Lock();
    config->settings.serial1 = serial1;
    config->settings.serial2 = serial2;
  }

  // Members of this class are destroyed before those of the base class, which is what gives this
  // order.
  Ser2netServer server;  // stopped before the logger goes away
  std::string url;
};

TEST_F(NetworkEndToEndTest, RetrieveOverRfc2217ReadsTheLogger) {
  Serve();
  EXPECT_EQ(Run(&CVantrelSetupDoc::StartRetrieve).status, JobOk);
  EXPECT_TRUE(host.messages.empty());
  auto config = configuration.Lock();
  EXPECT_EQ(config->settings.name, logger->ConfigValue("Name"));
  EXPECT_EQ(config->settings.serialNumber, "SX010742");
  EXPECT_EQ(config->serialDrivers[0].name, "WXT520");
}

TEST_F(NetworkEndToEndTest, SendOverRfc2217SwitchesToTheSerial2Rate) {
  LoggerSimSettings settings = Quiet();
  settings.enforceLineRate = true;  // a missed rate change leaves phase 2 unheard
  Serve(settings);
  SetRates("115200", "57600");
  configuration.Lock()->settings.name = "Ridge";

  const JobResult send = Run(&CVantrelSetupDoc::StartSend);
  EXPECT_EQ(send.status, JobOk);
  EXPECT_TRUE(send.failedCommands.empty());
  EXPECT_EQ(logger->LineRate(), 57600u);
  EXPECT_EQ(logger->SaveCount(), 2);
  EXPECT_EQ(logger->ConfigValue("Name"), "Ridge");
  const std::vector<std::string> lines = logger->ReceivedLines();
  // Guards the step back of seven lines from the end below.
  ASSERT_GE(lines.size(), 7u);
  // The tail spans the rate change. Both SaveConfig lines follow "Serial2 57600", so with
  // enforceLineRate on they can only have been heard if the link moved to the new rate as well.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 7, lines.end()),
            (std::vector<std::string>{"Serial2 57600", "", "SaveConfig", "EWS 0", "", "SaveConfig", "Exit"}));

  // A new connection at the new rate reaches the logger too.
  configuration.Lock()->pcLink.pcBaud = "57600";
  EXPECT_EQ(Run(&CVantrelSetupDoc::StartRetrieve).status, JobOk);
  EXPECT_EQ(configuration.Lock()->settings.name, "Ridge");
}

struct MaintenanceCase {
  const char* name;
  // A pointer to member lets one test body start either job.
  bool (CVantrelSetupDoc::*launcher)();
  const char* command;
};
// How a case is named in test listings and failure reports.
void PrintTo(const MaintenanceCase& c, std::ostream* os) { *os << c.name; }

// The base class is already a ::testing::Test, so only the parameter interface is added to it.
class NetworkMaintenanceTest : public NetworkEndToEndTest,
                               public ::testing::WithParamInterface<MaintenanceCase> {};

TEST_P(NetworkMaintenanceTest, RunsOverRfc2217) {
  Serve();
  EXPECT_EQ(Run(GetParam().launcher).status, JobOk);
  EXPECT_TRUE(host.messages.empty());
  const std::vector<std::string> lines = logger->ReceivedLines();
  // The command may stand anywhere among the received lines, but Exit has to be the last of them.
  EXPECT_NE(std::find(lines.begin(), lines.end(), GetParam().command), lines.end());
  EXPECT_EQ(lines.back(), "Exit");
  EXPECT_EQ(host.progress.back(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, NetworkMaintenanceTest,
    ::testing::Values(MaintenanceCase{"SetDefault", &CVantrelSetupDoc::StartSetDefault, "SetDefaultConfig"},
                      MaintenanceCase{"DeleteMemory", &CVantrelSetupDoc::StartDeleteMemory, "DeleteIntMemory"}),
    [](const auto& info) { return std::string(info.param.name); });

// Collects what the live reader reports. The reader calls in while the test polls Rows(), so both
// vectors are touched only under the mutex.
class RowCollector : public LiveSink {
 public:
  void RebuildColumns(const std::vector<std::string>&) override {}
  void ShowLine(const std::string&) override {}
  void AddRow(const LiveRow& row) override {
    std::lock_guard lock(mutex_);
    rows_.push_back(row);
  }
  void ReportFailure(const FinalMessage& message) override {
    std::lock_guard lock(mutex_);
    failures_.push_back(message.text);
  }
  std::size_t Rows() {
    std::lock_guard lock(mutex_);
    return rows_.size();
  }
  // Returns a copy made under the lock, so the caller can look through it while the reader goes on
  // reporting.
  std::vector<std::string> Failures() {
    std::lock_guard lock(mutex_);
    return failures_;
  }

 private:
  std::mutex mutex_;
  std::vector<LiveRow> rows_;
  std::vector<std::string> failures_;
};

TEST_F(NetworkEndToEndTest, LiveOverRfc2217ShowsMeasurementLines) {
  LoggerSimSettings settings = Quiet();
  // At one line every 100 ms the two rows wanted below need only a small part of the five-second
  // limit.
  settings.liveInterval = 100ms;
  Serve(settings);
  configuration.Lock()->outputs[0].input = "A1";
  RowCollector sink;
  LiveMeasurement live(link, configuration, sink);
  ASSERT_TRUE(live.Start());
  // The limit only bounds a failing run; the loop ends as soon as two rows are there.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (sink.Rows() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  live.Stop();
  // Once the reader has been joined, no further call can change the sink during the checks.
  live.Join();
  EXPECT_GE(sink.Rows(), 2u);
  EXPECT_TRUE(sink.Failures().empty());
}

TEST_F(NetworkEndToEndTest, RetrieveOverRawTcpReadsTheLogger) {
  Serve(Quiet(), false);
  EXPECT_EQ(Run(&CVantrelSetupDoc::StartRetrieve).status, JobOk);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(configuration.Lock()->settings.serialNumber, "SX010742");
}

TEST_F(NetworkEndToEndTest, RawTcpRefusesARateChangeBeforeSendingAnything) {
  Serve(Quiet(), false);
  // The two rates differ on purpose: the send would have to change the line rate midway, which a
  // raw TCP connection has no means to ask for.
  SetRates("115200", "57600");
  const JobResult send = Run(&CVantrelSetupDoc::StartSend);
  EXPECT_EQ(send.status, JobRateFixed);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], FinalMessageText(JobRateFixed));
  // The refusal comes before any command is sent, so there is no list of failed commands to show
  // beside the one message.
  EXPECT_TRUE(host.failedLists.empty());
  // Give anything written the time to arrive: nothing did.
  EXPECT_FALSE(logger->WaitForReceived([](const auto& lines) { return !lines.empty(); }, 200ms));
  // The refused job must leave the PC side's rate as it was, or the next connection would start at
  // a rate the logger does not use.
  EXPECT_EQ(configuration.Lock()->pcLink.pcBaud, "115200");
}

TEST_F(NetworkEndToEndTest, ServerGoingAwayMidJobIsACommunicationError) {
  LoggerSimSettings settings = Quiet();
  settings.replyDelay = 300ms;  // keeps the job in its queries while the server goes
  Serve(settings);
  // Started directly and not through Run(), because the test has to act while the job is still
  // going; WaitForJob() below collects the result.
  ASSERT_TRUE(document.StartRetrieve());
  // Seeing "Service" arrive proves that the job is past opening the port, so the kill hits a
  // running exchange and not the connection attempt.
  ASSERT_TRUE(logger->WaitForReceived(
      [](const auto& lines) { return std::find(lines.begin(), lines.end(), "Service") != lines.end(); }, 5s));
  const auto killed = std::chrono::steady_clock::now();
  server.Kill();
  const JobResult result = document.WaitForJob();
  // Measured from the kill, so the delayed replies before it do not count against the limit.
  EXPECT_LT(std::chrono::steady_clock::now() - killed, 3s);
  EXPECT_EQ(result.status, JobCommunicationError);
  EXPECT_EQ(host.messages, (std::vector<std::string>{std::string(FinalMessageText(JobCommunicationError))}));
}

// The parameter chooses the protocol: true for RFC 2217, false for raw TCP.
class NetworkPortInUseTest : public NetworkEndToEndTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NetworkPortInUseTest, ASecondConnectionIsTheOtherApplicationsPort) {
  Serve(Quiet(), GetParam());
  // This link stays open until the end of the test, so it holds the server's port all the while
  // the job tries to connect.
  const std::unique_ptr<NetworkSerialLink> other = MakeNetworkSerialLink(url);
  OpenEightNoneOne(*other, 0, 115200);
  EXPECT_EQ(Run(&CVantrelSetupDoc::StartRetrieve).status, JobPortInUse);
  EXPECT_EQ(host.messages, (std::vector<std::string>{"COM port used by another application"}));
  // Neither the first connection nor the refused one may have sent the logger a line.
  EXPECT_TRUE(logger->ReceivedLines().empty());
}

INSTANTIATE_TEST_SUITE_P(Protocols, NetworkPortInUseTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Rfc2217" : "RawTcp"); });

}  // namespace
}  // namespace strandix::testing
