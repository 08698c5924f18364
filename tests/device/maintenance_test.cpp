// The delete-memory wait on the virtual clock, and the serial-driver reader.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "ScriptedJobRig.h"
#include "device/Jobs.h"

namespace strandix {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedJobRig;

// Runs the delete-memory job against a scripted port whose idle hook plays the logger. A test
// queues pieces of text in output before calling Run(), and the borders between the pieces decide
// where the job's reads cut the text.
class DeleteMemoryTest : public ::testing::Test, protected ScriptedJobRig {
 protected:
  DeleteMemoryTest() {
    UseNewConfiguration("COM1", "115200");
    // Once the deletion has started, every third quiet read brings the next piece of output.
    port.idle = [this] {
      const bool started = !port.written.empty() && std::find(port.written.begin(), port.written.end(),
                                                              "DeleteIntMemory\r") != port.written.end();
      // The conditions are tried left to right, so quietReads advances only after the deletion has
      // started and while output is left. Reads one and two then bring nothing, and read three
      // brings the first piece.
      if (!started || output.empty() || ++quietReads % 3 != 0) return std::string();
      std::string next = output.front();
      output.pop_front();
      return next;
    };
  }

  JobResult Run() { return RunJob(RunDeleteMemoryJob, BusyDeleteMemory); }

  // One element is what a single call of the hook returns, front first, so a line spread over two
  // elements reaches the job in two parts.
  std::deque<std::string> output;
  int quietReads = 0;
};

TEST_F(DeleteMemoryTest, CountsDriveTheProgressBar) {
  for (int count = 10; count <= 60; count += 10) output.push_back("MemoryDelete " + std::to_string(count) + "\r\n");
  EXPECT_EQ(Run().status, JobOk);
  // A count shows at one and a half times its value: 10 at 15, 40 at 60, 60 at 90.
  EXPECT_EQ(host.progress, (std::vector<int>{3, 1, 2, 2, 15, 30, 45, 60, 75, 90, 95, 100, 0}));
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(port.written.back(), "Exit\r");
  EXPECT_EQ(host.refreshes, 1);
}

TEST_F(DeleteMemoryTest, CountsArrivingTogetherAreNotLost) {
  output = {"MemoryDelete 20\r\n", "MemoryDelete 40\r\nMemoryDelete 50\r\nMemoryDelete 60\r\n"};
  EXPECT_EQ(Run().status, JobOk);
  // The counts 40 and 50 come in the same piece as 60, so the bar goes from 30 straight to 90
  // without showing 60 or 75.
  EXPECT_EQ(host.progress, (std::vector<int>{3, 1, 2, 2, 30, 90, 95, 100, 0}));
}

TEST_F(DeleteMemoryTest, CountCutByAReadIsCompleted) {
  // The second piece ends in the middle of the number. Taken as it stands, the 6 would show as
  // position 9; the expected list goes from 45 to 90, so the count has to wait for its line end.
  output = {"MemoryDelete 30\r\n", "MemoryDelete 6", "0\r\n"};
  EXPECT_EQ(Run().status, JobOk);
  EXPECT_EQ(host.progress, (std::vector<int>{3, 1, 2, 2, 45, 90, 95, 100, 0}));
}

TEST_F(DeleteMemoryTest, CountLineSplitBetweenTwoPassesIsCarriedOver) {
  // The first piece holds a finished line and the start of another. The 30 shows as 45 at once,
  // while "Memo" has to be kept and joined to the next piece to give 60.
  output = {"MemoryDelete 30\r\nMemo", "ryDelete 60\r\n"};
  EXPECT_EQ(Run().status, JobOk);
  EXPECT_EQ(host.progress, (std::vector<int>{3, 1, 2, 2, 45, 90, 95, 100, 0}));
  EXPECT_TRUE(host.messages.empty());
}

struct PositionCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // differ from the other cases.
  const char* name;
  std::deque<std::string> output;
  std::vector<int> positions;  // those of the counts
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

// DeleteMemoryTest is already a ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class DeleteMemoryPositionTest : public DeleteMemoryTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(DeleteMemoryPositionTest, PositionStaysWithinTheBar) {
  output = GetParam().output;
  EXPECT_EQ(Run().status, JobOk);
  std::vector<int> expected{3, 1, 2, 2};
  expected.insert(expected.end(), GetParam().positions.begin(), GetParam().positions.end());
  expected.insert(expected.end(), {95, 100, 0});
  EXPECT_EQ(host.progress, expected);
}

// At one and a half times the count, 67 would pass the end of the bar and is held at 100, and -5
// would fall below it and is held at 0. The last count does not fit in 32 bits and must still end
// at 100.
INSTANTIATE_TEST_SUITE_P(
    Counts, DeleteMemoryPositionTest,
    ::testing::Values(
        PositionCase{"AboveTheBar", {"MemoryDelete 50\r\n", "MemoryDelete 67\r\n"}, {75, 100}},
        PositionCase{"Negative", {"MemoryDelete -5\r\n", "MemoryDelete 60\r\n"}, {0, 90}},
        PositionCase{"Huge", {"MemoryDelete 99999999999\r\n"}, {100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeleteMemoryTest, LoggerThatNeverCountsMakesAllPassesThenReportsNoResponse) {
  EXPECT_EQ(Run().status, JobNoResponse);
  EXPECT_EQ(host.messages, (std::vector<std::string>{"No Response from Datalogger"}));
  // Positions 3, 1, 2 and 2, then position 0 for each of the 63 passes, then 95, 100, 0.
  ASSERT_EQ(host.progress.size(), 4u + 63u + 3u);
  // The range leaves out the closing 95, 100, 0, so the final 0 is not counted as a pass.
  EXPECT_EQ(std::count(host.progress.begin() + 4, host.progress.end() - 3, 0), 63);
  // One exchange of three attempts of 1001 polls, 63 half-second pauses, the final second.
  EXPECT_GE(clock.Slept(), 63 * 500ms + 1000ms);
  EXPECT_EQ(port.written.back(), "DeleteIntMemory\r");  // no "Exit\r" after the failure
}

struct DriverCase {
  const char* name;
  std::string reply;
  std::vector<SerialDriverEntry> entries;
};

void PrintTo(const DriverCase& c, std::ostream* os) { *os << c.name; }

class SerialDriverTest : public ::testing::TestWithParam<DriverCase> {};

TEST_P(SerialDriverTest, ReadsOneEntryPerLine) {
  const DriverCase& c = GetParam();
  SerialDriverList drivers;
  // Fills the slot just past the expected entries. With two entries that is slot 2, and a reader
  // that stored one line too many would overwrite "Old".
  drivers[c.entries.size()] = {99, 1, "Old"};
  ReadSerialDrivers(c.reply, drivers);
  for (std::size_t i = 0; i < c.entries.size(); ++i) {
    // Adds the index to a failure message, since the three checks look alike for each entry.
    SCOPED_TRACE(i);
    EXPECT_EQ(drivers[i].number, c.entries[i].number);
    EXPECT_EQ(drivers[i].isDriver, c.entries[i].isDriver);
    EXPECT_EQ(drivers[i].name, c.entries[i].name);
  }
  EXPECT_EQ(drivers[c.entries.size()].name, "Old");  // the next entry keeps its content
}

// The echoed command and the closing OK take no slot. A malformed line does take one, left at
// zeros, so the entry after it lands in slot 1. A last piece without a line end is dropped:
// "2,0,Va" leaves slot 1 as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialDriverTest,
    ::testing::Values(
        DriverCase{"EchoFirst", "SerialDriver?\r\n1,1,Drv\r\n2,0,Val\r\nOK\r\n", {{1, 1, "Drv"}, {2, 0, "Val"}}},
        DriverCase{"NoEcho", "1,1,Drv\r\n2,0,Val\r\nOK\r\n", {{1, 1, "Drv"}, {2, 0, "Val"}}},
        DriverCase{"EchoAfterNoise", "\r\nSerialDriver?\r\n3,1,WXT520\r\nOK\r\n", {{3, 1, "WXT520"}}},
        DriverCase{"MalformedLine", "garbage\r\n4,1,Next\r\n", {{0, 0, ""}, {4, 1, "Next"}}},
        DriverCase{"UnterminatedLastPiece", "1,1,Drv\r\n2,0,Va", {{1, 1, "Drv"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialDriverListTest, WritesAtMost512Entries) {
  std::string reply;
  for (int i = 1; i <= 600; ++i) reply += std::to_string(i) + ",1,D" + std::to_string(i) + "\r\n";
  SerialDriverList drivers;
  ReadSerialDrivers(reply, drivers);
  // Line i carries the number i, so 512 in the last slot shows that the lines filled the list in
  // order and that 513 to 600 were left out.
  EXPECT_EQ(drivers.back().number, 512);
}

}  // namespace
}  // namespace strandix
