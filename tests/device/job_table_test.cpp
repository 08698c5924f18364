// The job table: every kind of job has exactly one row, with a busy bit, a command and a
// transcript heading of its own, so that a launcher, the window and strandix-cli can never mix
// two jobs up or leave one out.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "device/JobTable.h"

namespace strandix {
namespace {

struct KindCase {
  const char* name;
  JobKind kind;
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

class JobTableRow : public ::testing::TestWithParam<KindCase> {};

TEST_P(JobTableRow, EveryKindHasExactlyOneRowAndItsOwnBusyBit) {
  int rows = 0;
  for (const JobDescription& job : kJobTable) rows += job.kind == GetParam().kind ? 1 : 0;
  EXPECT_EQ(rows, 1);
  const JobDescription& job = DescribeJob(GetParam().kind);
  EXPECT_EQ(job.kind, GetParam().kind);
  EXPECT_NE(job.bit, BusyLive);  // the live reader's bit is its own
  EXPECT_NE(job.run, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, JobTableRow,
                         ::testing::Values(KindCase{"Send", JobKind::Send}, KindCase{"Retrieve", JobKind::Retrieve},
                                           KindCase{"SetDefault", JobKind::SetDefault},
                                           KindCase{"DeleteMemory", JobKind::DeleteMemory}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JobTable, BitsCommandsAndHeadingsAreDistinct) {
  std::uint32_t bits = 0;
  std::set<std::string> commands;
  std::set<std::string> headings;
  for (const JobDescription& job : kJobTable) {
    EXPECT_EQ(bits & job.bit, 0u) << job.command;
    bits |= job.bit;
    EXPECT_TRUE(commands.insert(job.command).second) << job.command;
    EXPECT_TRUE(headings.insert(job.transcriptTitle).second) << job.command;
  }
}

TEST(JobTable, PortIsFilledInWhereTheTextNamesIt) {
  EXPECT_EQ(FillInJobText("on %1, and %1 again", "COM3"), "on COM3, and COM3 again");
  EXPECT_EQ(FillInJobText("nothing to fill", "COM3"), "nothing to fill");
  // A port name that looks like a placeholder is not filled in again.
  EXPECT_EQ(FillInJobText("port %1.", "%1"), "port %1.");
}

}  // namespace
}  // namespace strandix
