// The send job's lines and progress positions for a configuration in which every field holds a
// distinctive value, byte for byte as they were when the golden file was taken.

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "ScriptedJobRig.h"
#include "device/Jobs.h"
#include "script/golden_support.h"
#include "script/script_test_support.h"

namespace strandix {
namespace {

using testing::ScriptedJobRig;
using testing_support::Escaped;

class SendGoldenTest : public ::testing::Test, protected ScriptedJobRig {};

// One line per written command, with "progress N" lines where the bar moved in between.
TEST_F(SendGoldenTest, EveryFieldSetIsSentAsBefore) {
  *configuration.Lock() = *testing_support::EveryFieldSet();
  std::tm start{};
  start.tm_year = 2026 - 1900;
  start.tm_mon = 2;
  start.tm_mday = 14;
  start.tm_hour = 9;
  start.tm_min = 26;
  start.tm_sec = 53;
  start.tm_isdst = -1;
  clock.SetWallTime(std::mktime(&start));

  std::string log;
  std::size_t progressShown = 0;
  const auto takeProgress = [&] {
    for (; progressShown < host.progress.size(); ++progressShown) {
      log += "progress " + std::to_string(host.progress[progressShown]) + "\n";
    }
  };
  const auto answer = port.answer;
  port.answer = [&, answer](const std::string& command) {
    takeProgress();
    log += Escaped(command) + "\n";
    return answer(command);
  };
  const JobResult result = RunJob(RunSendJob, BusySend);
  takeProgress();
  EXPECT_EQ(result.status, JobOk);
  EXPECT_TRUE(result.failedCommands.empty());
  testing_support::ExpectMatchesGolden("every_field.send", log);
}

}  // namespace
}  // namespace strandix
