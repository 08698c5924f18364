// The live chart's history: dates and times, values and gaps, and the ring's bound.
#include <gtest/gtest.h>

#include <cmath>

#include "document/LiveChartData.h"

namespace strandix {
namespace {

// An expected value of std::nullopt means that the parser must refuse the pair of texts; otherwise
// all seven fields, milliseconds last, must match.
struct DateTimeCase {
  const char* name;
  const char* date;
  const char* time;
  std::optional<LiveDateTime> expected;
};

// GoogleTest finds this through the namespace of DateTimeCase, so a failure shows the case's name.
void PrintTo(const DateTimeCase& c, std::ostream* os) { *os << c.name; }

class LiveDateTimeRead : public ::testing::TestWithParam<DateTimeCase> {};

TEST_P(LiveDateTimeRead, ReadsTheRowsDateAndTime) {
  const DateTimeCase& c = GetParam();
  EXPECT_EQ(ParseLiveDateTime(c.date, c.time), c.expected);
}

// The fraction is read as a decimal part of a second, so ".25" gives 250 milliseconds, not 25. A
// year of "24" becomes 2024, and the day must exist in its year: 29 February passes for 2024 and
// fails for 2023.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveDateTimeRead,
    ::testing::Values(
        DateTimeCase{"Seconds", "15.03.2024", "12:00:05", LiveDateTime{2024, 3, 15, 12, 0, 5, 0}},
        DateTimeCase{"NoSeconds", "1.3.2024", "7:05", LiveDateTime{2024, 3, 1, 7, 5, 0, 0}},
        DateTimeCase{"Milliseconds", "15.03.2024", "12:00:05.25", LiveDateTime{2024, 3, 15, 12, 0, 5, 250}},
        DateTimeCase{"TwoDigitYear", "29.02.24", "23:59:59", LiveDateTime{2024, 2, 29, 23, 59, 59, 0}},
        DateTimeCase{"NoLeapDay", "29.02.2023", "00:00:00", std::nullopt},
        DateTimeCase{"MonthThirteen", "01.13.2024", "00:00:00", std::nullopt},
        DateTimeCase{"HourTwentyFour", "01.01.2024", "24:00:00", std::nullopt},
        DateTimeCase{"NoTime", "01.01.2024", "", std::nullopt},
        DateTimeCase{"TrailingText", "01.01.2024", "10:00:00x", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LiveIsoDateTime, WritesIso8601) {
  EXPECT_EQ(IsoDateTime({2024, 3, 5, 7, 8, 9, 0}), "2024-03-05T07:08:09");
  EXPECT_EQ(IsoDateTime({2024, 3, 5, 7, 8, 9, 250}), "2024-03-05T07:08:09.250");
}

TEST(LiveValueRead, NumbersAndGaps) {
  EXPECT_EQ(LiveValue("21.5"), 21.5);
  EXPECT_EQ(LiveValue("  -3e2 "), -300.0);
  EXPECT_EQ(LiveValue("+7"), 7.0);
  // NaN marks a gap and compares unequal even to itself, so these cases need std::isnan where the
  // ones above use EXPECT_EQ. "nan" and "inf" count as texts, not as numbers.
  for (const char* text : {"", "---", "1,5", "12abc", "nan", "inf", "ERR"}) {
    EXPECT_TRUE(std::isnan(LiveValue(text))) << text;
  }
}

// Turns a count of seconds since midnight into a row's time: 3725 gives "01:02:05". Counts from
// 86400 on would give an hour of 24 or more, which the parser refuses.
LiveRow RowAt(int second, std::vector<std::string> values) {
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
  return LiveRow{"15.03.2024", time, std::move(values)};
}

TEST(LiveChartHistory, KeepsTimesAndValuesWithGapsForTexts) {
  LiveChartData data;
  data.Reset({"TEMP", "HUM"});
  EXPECT_TRUE(data.Append(RowAt(0, {"21.5", "65"})));
  EXPECT_TRUE(data.Append(RowAt(1, {"---", "66"})));
  // A row without a time is refused even though its values are readable, and the size checked next
  // stays at 2.
  EXPECT_FALSE(data.Append(LiveRow{"15.03.2024", "", {"1", "2"}}));
  ASSERT_EQ(data.Size(), 2u);
  EXPECT_EQ(data.TimeAt(1) - data.TimeAt(0), 1000);
  EXPECT_EQ(data.ValueAt(0, 0), 21.5);
  EXPECT_TRUE(std::isnan(data.ValueAt(1, 0)));
  EXPECT_EQ(data.ValueAt(1, 1), 66.0);
}

TEST(LiveChartHistory, TheRingKeepsTheNewestRowsOnly) {
  LiveChartData data(100);
  data.Reset({"V"});
  // The values equal the row numbers, so index 0 holding 900 shows that the oldest 900 rows went.
  // Appended still counts the dropped ones.
  for (int second = 0; second < 1000; ++second) data.Append(RowAt(second, {std::to_string(second)}));
  EXPECT_EQ(data.Size(), 100u);
  EXPECT_EQ(data.Appended(), 1000u);
  EXPECT_EQ(data.ValueAt(0, 0), 900.0);
  EXPECT_EQ(data.ValueAt(99, 0), 999.0);
  EXPECT_EQ(data.TimeAt(99) - data.TimeAt(0), 99'000);
}

TEST(LiveChartHistory, DefaultCapacityHoldsADayAtOneRowASecond) {
  EXPECT_GE(LiveChartData().Capacity(), 24u * 3600u);
}

TEST(LiveChartHistory, FindsRowsByTimeAcrossTheRingsWrap) {
  LiveChartData data(10);
  data.Reset({"V"});
  for (int second = 0; second < 15; ++second) data.Append(RowAt(second * 2, {"1"}));
  // Rows kept: seconds 10, 12, ..., 28.
  const std::int64_t t0 = data.TimeAt(0);
  EXPECT_EQ(data.FirstRowFrom(t0 - 5000), 0u);
  // Three seconds on lies between row 1 (2 s) and row 2 (4 s), so the later row is the answer; an
  // exact hit, as in the next check, returns the row itself.
  EXPECT_EQ(data.FirstRowFrom(t0 + 3000), 2u);
  EXPECT_EQ(data.FirstRowFrom(t0 + 4000), 2u);
  // Past the last row the result equals the size, 10, which is not a valid row index.
  EXPECT_EQ(data.FirstRowFrom(t0 + 60'000), 10u);
  // 2900 ms is 900 from row 1 and 1100 from row 2; 200 ms later the distances swap. Past the end,
  // NearestRow stays on the last row, 9.
  EXPECT_EQ(data.NearestRow(t0 + 2900), 1u);
  EXPECT_EQ(data.NearestRow(t0 + 3100), 2u);
  EXPECT_EQ(data.NearestRow(t0 + 60'000), 9u);
}

TEST(LiveChartHistory, ResetForgetsEverything) {
  LiveChartData data;
  data.Reset({"A"});
  data.Append(RowAt(0, {"1"}));
  data.Reset({"A", "B"});
  EXPECT_EQ(data.Size(), 0u);
  EXPECT_EQ(data.Columns().size(), 2u);
}

}  // namespace
}  // namespace strandix
