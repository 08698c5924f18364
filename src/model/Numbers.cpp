#include "model/Numbers.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace strandix {

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The "C" locale, made once; strtod_l reads with it whatever the process locale is.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

std::string FormatDouble(double value, std::chars_format format, int precision) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  return std::string(buffer, result.ptr);
}

}  // namespace

bool TryReadInteger(std::string_view text, std::int32_t& value) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t magnitude = 0;
  bool digits = false;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    digits = true;
    if (magnitude < kLimit) magnitude = magnitude * 10 + (text[i] - '0');
  }
  if (magnitude > kLimit) magnitude = kLimit;
  std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > std::numeric_limits<std::int32_t>::max()) {
    signedValue = std::numeric_limits<std::int32_t>::max();
  }
  value = static_cast<std::int32_t>(signedValue);
  return digits;
}

std::int32_t ReadInteger(std::string_view text) {
  std::int32_t value = 0;
  TryReadInteger(text, value);
  return value;
}

bool TryReadDouble(std::string_view text, double& value) {
  // strtod_l needs a terminated string; numbers in scripts and fields are short.
  const std::string copy(text.substr(0, text.find('\0')));
  char* end = nullptr;
  value = strtod_l(copy.c_str(), &end, CLocale());
  return end != copy.c_str();
}

bool TryReadFloat(std::string_view text, float& value) {
  double wide = 0.0;
  const bool read = TryReadDouble(text, wide);
  if (std::isnan(wide)) {
    value = std::numeric_limits<float>::quiet_NaN();
  } else if (wide > std::numeric_limits<float>::max()) {
    value = std::numeric_limits<float>::infinity();
  } else if (wide < std::numeric_limits<float>::lowest()) {
    value = -std::numeric_limits<float>::infinity();
  } else {
    value = static_cast<float>(wide);
  }
  return read;
}

float ReadFloat(std::string_view text) {
  float value = 0.0f;
  TryReadFloat(text, value);
  return value;
}

std::string FormatInteger(std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string FormatFixed3(double value) { return FormatDouble(value, std::chars_format::fixed, 3); }

std::string FormatGeneral7(double value) {
  return FormatDouble(value, std::chars_format::general, 7);
}

std::string FormatGeneral6(double value) {
  return FormatDouble(value, std::chars_format::general, 6);
}

std::string FormatGeneralExact(float value) {
  // The text is read as a double and then narrowed, so each candidate is checked by reading it
  // back. Nine significant digits tell floats apart; more are tried only for the odd value a
  // double rounding would move. At 17 digits the text is the double itself, which holds the
  // float exactly.
  constexpr int kFewest = 6;
  constexpr int kEnough = 9;
  constexpr int kExact = 17;
  if (std::isnan(value)) return FormatDouble(static_cast<double>(value), std::chars_format::general, kFewest);
  std::string shortest;
  for (int precision = kFewest; precision <= kExact; ++precision) {
    if (precision > kEnough && !shortest.empty()) break;
    std::string text = FormatDouble(static_cast<double>(value), std::chars_format::general, precision);
    float back = 0.0f;
    if (!TryReadFloat(text, back) || back != value) continue;
    // A longer precision may still be shorter text: 1039440 rather than 1.03944e+06.
    if (shortest.empty() || text.size() < shortest.size()) shortest = std::move(text);
  }
  return shortest;
}

}  // namespace strandix
