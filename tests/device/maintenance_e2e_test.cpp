// The set-default and delete-memory jobs end to end against the emulated logger.

#include <gtest/gtest.h>

#include "EmulatorFixture.h"

namespace strandix {
namespace {

using MaintenanceEndToEndTest = testing::SplitReplyFixture;

TEST_P(MaintenanceEndToEndTest, SetDefaultReadsWhatTheLoggerReports) {
  StartLogger();
  configuration.Lock()->settings.name = "Before";
  // An empty serial number cannot meet the check at the end, so the job must have stored what the
  // logger reported.
  configuration.Lock()->settings.serialNumber = "";
  const JobResult result = Run(&CVantrelSetupDoc::StartSetDefault);
  EXPECT_EQ(result.status, JobOk);
  // The whole list is compared, so a command sent twice or out of order fails the test as well.
  EXPECT_EQ(logger->ReceivedLines(),
            (std::vector<std::string>{"", "Exit", "Service", "SetDefaultConfig", "Exit"}));
  EXPECT_EQ(configuration.Lock()->settings.name, logger->ConfigValue("Name"));
  EXPECT_EQ(configuration.Lock()->settings.serialNumber, "SX010742");
  EXPECT_EQ(host.progress, (std::vector<int>{3, 10, 20, 50, 70, 90, 100, 0}));
  EXPECT_EQ(host.refreshes, 1);
}

TEST_P(MaintenanceEndToEndTest, DeleteMemoryFollowsTheCounts) {
  StartLogger();
  const JobResult result = Run(&CVantrelSetupDoc::StartDeleteMemory);
  EXPECT_EQ(result.status, JobOk);
  EXPECT_TRUE(host.messages.empty());
  // 3, 1, 2 (handshake), 2 (command sent), then the counts 10..60 as 15..90 - counts that
  // arrive together between two passes show the newest - then 95, 100, 0.
  const std::vector<int>& p = host.progress;
  // Nine is the four opening positions, at least two counts and the closing three. Stopping here
  // on a shorter list also keeps the iterator arithmetic below within the vector.
  ASSERT_GE(p.size(), 9u);
  EXPECT_EQ(std::vector<int>(p.begin(), p.begin() + 4), (std::vector<int>{3, 1, 2, 2}));
  EXPECT_EQ(std::vector<int>(p.end() - 4, p.end()), (std::vector<int>{90, 95, 100, 0}));
  // The first count is compared with the 2 before it and the last one checked is the 90, so
  // repeated or falling positions fail.
  for (auto count = p.begin() + 4; count != p.end() - 3; ++count) {
    EXPECT_EQ(*count % 15, 0);
    EXPECT_GT(*count, *(count - 1));
  }
  EXPECT_EQ(logger->ReceivedLines().back(), "Exit");
}

TEST_P(MaintenanceEndToEndTest, DeleteMemoryOnAProtectedLoggerAsksOnce) {
  LoggerSimSettings settings = Quiet();
  settings.password = "alpine";
  settings.memoryDeleteStep = 30;
  StartLogger(settings);
  host.passwordAnswers.push_back("alpine");
  EXPECT_EQ(Run(&CVantrelSetupDoc::StartDeleteMemory).status, JobOk);
  EXPECT_EQ(host.passwordPrompts, 1);
  EXPECT_EQ(host.progress.back(), 0);
  // The fourth position from the end is that of the last count: 60 shows as 90, just ahead of 95,
  // 100 and 0.
  EXPECT_EQ(*(host.progress.end() - 4), 90);
  EXPECT_TRUE(host.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Replies, MaintenanceEndToEndTest, testing::SplitReplyModes(), testing::SplitReplyName);

}  // namespace
}  // namespace strandix
