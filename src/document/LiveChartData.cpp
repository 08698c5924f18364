/*
 * Turns the text rows of a live reading into numbers and keeps the newest ones in a ring of fixed
 * capacity. Reset sets the columns, whose count is the row width that every later Append relies
 * on. Append parses the date and time, converts them by the local zone rules to epoch milliseconds
 * and stores the values as doubles, with NaN where there is no number. The searches by time go
 * through TimeAt and need its times not to fall as the index grows.
 */
#include "document/LiveChartData.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace strandix {
namespace {

constexpr const char* kBlanks = " \t";

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Reads an unsigned number of 1 to maxDigits digits at the front of the text and removes it.
std::optional<int> TakeNumber(std::string_view& text, std::size_t maxDigits) {
  std::size_t digits = 0;
  while (digits < text.size() && digits < maxDigits && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // The text is left untouched when it does not start with a digit.
  if (digits == 0) return std::nullopt;
  int value = 0;
  // The conversion cannot overflow, as the callers ask for at most four digits.
  std::from_chars(text.data(), text.data() + digits, value);
  text.remove_prefix(digits);
  return value;
}

// Removes the character only when it matches, so an optional part can be tested for without losing
// anything.
bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// The month must be 1 to 12, as it indexes the table.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<LiveDateTime> ParseLiveDateTime(std::string_view date, std::string_view time) {
  date = Trim(date);
  time = Trim(time);
  LiveDateTime when;
  const auto day = TakeNumber(date, 2);
  if (!day || !TakeChar(date, '.')) return std::nullopt;
  const auto month = TakeNumber(date, 2);
  if (!month || !TakeChar(date, '.')) return std::nullopt;
  const auto year = TakeNumber(date, 4);
  // The date must be used up here: a fifth digit of the year is left over and refuses the row.
  if (!year || !date.empty()) return std::nullopt;
  // A two-digit year counts from 2000, as the loggers have no earlier dates.
  when.year = *year < 100 ? 2000 + *year : *year;
  when.month = *month;
  when.day = *day;
  // The month is checked first because DaysInMonth may not be called with one out of range.
  if (when.month < 1 || when.month > 12 || when.day < 1 || when.day > DaysInMonth(when.year, when.month)) {
    return std::nullopt;
  }

  const auto hour = TakeNumber(time, 2);
  if (!hour || !TakeChar(time, ':')) return std::nullopt;
  const auto minute = TakeNumber(time, 2);
  if (!minute) return std::nullopt;
  when.hour = *hour;
  when.minute = *minute;
  // Seconds are optional, and a fraction is accepted only after them.
  if (TakeChar(time, ':')) {
    const auto second = TakeNumber(time, 2);
    if (!second) return std::nullopt;
    when.second = *second;
    if (TakeChar(time, '.')) {
      const std::size_t digits = std::min<std::size_t>(time.size(), 3);
      const auto fraction = TakeNumber(time, 3);
      if (!fraction) return std::nullopt;
      // Scales by the digits present: ".5" is 500 ms and ".05" is 50 ms. Digits after the third
      // are dropped without rounding, so ".1239" is 123 ms.
      when.millisecond = *fraction * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
      while (!time.empty() && time.front() >= '0' && time.front() <= '9') time.remove_prefix(1);
    }
  }
  // Only upper limits are needed, since TakeNumber accepts no sign.
  if (!time.empty() || when.hour > 23 || when.minute > 59 || when.second > 59) return std::nullopt;
  return when;
}

std::string IsoDateTime(const LiveDateTime& when) {
  char text[40];
  int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", when.year, when.month, when.day,
                             when.hour, when.minute, when.second);
  // The fraction appears only when it is not zero, padded to three digits: 50 ms gives ".050".
  if (when.millisecond != 0) {
    length += std::snprintf(text + length, sizeof text - length, ".%03d", when.millisecond);
  }
  return std::string(text, static_cast<std::size_t>(length));
}

std::int64_t LocalEpochMilliseconds(const LiveDateTime& when) {
  std::tm local{};
  // The structure counts years from 1900 and months from 0, so March 2024 is 124 and 2.
  local.tm_year = when.year - 1900;
  local.tm_mon = when.month - 1;
  local.tm_mday = when.day;
  local.tm_hour = when.hour;
  local.tm_min = when.minute;
  local.tm_sec = when.second;
  local.tm_isdst = -1;  // the zone rules say whether summer time applies
  const std::time_t seconds = std::mktime(&local);
  return static_cast<std::int64_t>(seconds) * 1000 + when.millisecond;
}

double LiveValue(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::numeric_limits<double>::quiet_NaN();
  // from_chars accepts no leading plus sign.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "1,5" stops at the comma and gives NaN. The last test rejects
  // "inf" and "nan", which from_chars does read.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return value;
}

// At least one slot is needed, because Append takes the head modulo the capacity.
LiveChartData::LiveChartData(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

void LiveChartData::Reset(std::vector<std::string> columns) {
  columns_ = std::move(columns);
  times_.clear();
  values_.clear();
  // Filling writes to the slot numbered by the size, so the oldest row must be at slot 0 again.
  head_ = 0;
  size_ = 0;
  appended_ = 0;
  hourCached_ = false;
}

bool LiveChartData::Append(const LiveRow& row) {
  const std::optional<LiveDateTime> when = ParseLiveDateTime(row.date, row.time);
  // Nothing has changed yet, so a refused row leaves the ring and its counters as they were.
  if (!when) return false;
  const std::size_t columns = columns_.size();
  std::size_t slot = 0;
  if (size_ < capacity_) {
    // Still filling: the storage grows (amortised constant) until the ring is full.
    slot = size_;
    times_.push_back(0);
    values_.resize(values_.size() + columns);
    ++size_;
  } else {
    // The ring is full: the oldest row is overwritten and the next one becomes the oldest. With a
    // capacity of 3, the fourth row goes to slot 0 and the head moves to 1.
    slot = head_;
    head_ = (head_ + 1) % capacity_;
  }
  times_[slot] = EpochMilliseconds(*when);
  // Rows lie one after another, so with 4 columns slot 2 starts at index 8. The pointer is taken
  // after the resize, which may move the storage.
  double* values = values_.data() + slot * columns;
  for (std::size_t c = 0; c < columns; ++c) {
    // Every column is written, so a short row keeps nothing of the one it replaces; surplus values
    // are ignored.
    values[c] = c < row.values.size() ? LiveValue(row.values[c]) : std::numeric_limits<double>::quiet_NaN();
  }
  // Unlike the size, this goes on counting once the ring is full.
  ++appended_;
  return true;
}

// Asks the zone rules only when the hour changes and adds the rest by arithmetic: 10:02:05.250 is
// the start of hour 10 plus 125000 and 250 ms.
std::int64_t LiveChartData::EpochMilliseconds(const LiveDateTime& when) {
  LiveDateTime hour{when.year, when.month, when.day, when.hour, 0, 0, 0};
  if (!hourCached_ || !(hour == cachedHour_)) {
    cachedHour_ = hour;
    cachedHourStart_ = LocalEpochMilliseconds(hour);
    hourCached_ = true;
  }
  return cachedHourStart_ + (when.minute * 60 + when.second) * std::int64_t{1000} + when.millisecond;
}

// Binary search for the first row not earlier than the time, or the size if all are earlier. For
// times 10, 20, 20, 30 and the time 20 it returns 1.
std::size_t LiveChartData::FirstRowFrom(std::int64_t time) const {
  std::size_t low = 0;
  std::size_t high = size_;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (TimeAt(middle) < time) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

std::size_t LiveChartData::NearestRow(std::int64_t time) const {
  // An empty ring also gives 0, so the caller must check that there is a row.
  if (size_ == 0) return 0;
  const std::size_t after = FirstRowFrom(time);
  if (after == 0) return 0;
  if (after == size_) return size_ - 1;
  // A tie goes to the earlier row: 1500 between 1000 and 2000 picks 1000.
  return time - TimeAt(after - 1) <= TimeAt(after) - time ? after - 1 : after;
}

}  // namespace strandix
