#pragma once
// The recent history of the live rows as numbers, for the live chart: a ring of the newest rows
// (their time and one value per value column). Adding a row costs the same however long the
// reader has run, and the memory stays bounded by the ring's capacity.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/LiveReader.h"

namespace strandix {

// A day at one row per second.
inline constexpr std::size_t kLiveChartCapacity = 24 * 60 * 60;

// The local date and time of a live row, as the logger printed it ("15.03.2024", "12:00:05").
struct LiveDateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  bool operator==(const LiveDateTime&) const = default;
};

// Reads the "Date" ("dd.mm.yyyy") and "Time" ("hh:mm", "hh:mm:ss" or "hh:mm:ss.fff") texts of a
// row; nothing when either is missing or out of range.
std::optional<LiveDateTime> ParseLiveDateTime(std::string_view date, std::string_view time);

// "2024-03-15T12:00:05" (with ".250" when the time had milliseconds); local time, no zone.
std::string IsoDateTime(const LiveDateTime& when);

// Milliseconds since the epoch of that local time (as the window's time axis counts them).
std::int64_t LocalEpochMilliseconds(const LiveDateTime& when);

// The value of a column text as a number; NaN when the text does not read entirely as a finite
// number (a gap in the chart).
double LiveValue(std::string_view text);

class LiveChartData {
 public:
  explicit LiveChartData(std::size_t capacity = kLiveChartCapacity);

  // Forgets every row and starts over with these value columns.
  void Reset(std::vector<std::string> columns);

  // Keeps the row's time and values, dropping the oldest row when the ring is full. A row
  // without a readable date and time is not kept (false).
  bool Append(const LiveRow& row);

  const std::vector<std::string>& Columns() const { return columns_; }
  std::size_t Size() const { return size_; }
  std::size_t Capacity() const { return capacity_; }
  // Rows kept since the last Reset, including those the ring has dropped since.
  std::uint64_t Appended() const { return appended_; }

  // Row 0 is the oldest row kept, Size() - 1 the newest.
  std::int64_t TimeAt(std::size_t row) const { return times_[Slot(row)]; }
  // NaN where the row's text was not a number.
  double ValueAt(std::size_t row, std::size_t column) const {
    return values_[Slot(row) * columns_.size() + column];
  }
  // The first row whose time is not before the given one (Size() when none); rows are taken to
  // arrive in time order.
  std::size_t FirstRowFrom(std::int64_t time) const;
  // The row nearest in time to the given one; Size() when there is no row.
  std::size_t NearestRow(std::int64_t time) const;

 private:
  std::size_t Slot(std::size_t row) const { return (head_ + row) % capacity_; }
  // The local time in milliseconds; the zone rules are asked once per hour of rows, since
  // summer time changes on the hour.
  std::int64_t EpochMilliseconds(const LiveDateTime& when);

  std::size_t capacity_;
  std::vector<std::string> columns_;
  std::vector<std::int64_t> times_;  // by slot
  std::vector<double> values_;       // by slot, one run of columns_.size() values per slot
  std::size_t head_ = 0;             // slot of the oldest row
  std::size_t size_ = 0;
  std::uint64_t appended_ = 0;
  LiveDateTime cachedHour_{};  // the hour whose start is cachedHourStart_
  std::int64_t cachedHourStart_ = 0;
  bool hourCached_ = false;
};

}  // namespace strandix
