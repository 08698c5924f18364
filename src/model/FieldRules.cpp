/*
 * Tests the text of one edit field against that field's rule and collects the messages to show.
 * CheckField looks up the rule, turns the UTF-8 text into code points and hands both to the
 * checker for the rule's kind, which appends its messages in display order. An empty text passes
 * all five kinds, since the checkers report only on characters they find. No state is kept between
 * calls.
 */
#include "model/FieldRules.h"

#include <cstdint>
#include <optional>

namespace strandix {
namespace {

// Only the first 63 characters of a field take part in the check.
constexpr std::size_t kCheckedLength = 63;
constexpr std::size_t kScanBound = 32;

const char* const kIdentifierCharacter =
    "Not allowed character.\r\nUse only letters a..z, A..Z, numbers 0..9 or \"_\".";
const char* const kFirstLetter = "First character must be a letter a..z, A..Z.";
const char* const kDigitsOnly = "Not allowed character.\r\nUse only numbers 0..9.";
const char* const kDigitsOrPoint =
    "Not allowed character.\r\nUse only numbers 0..9 or decimal point.";
const char* const kNumberCharacter =
    "Not allowed character.\r\nUse only numbers 0..9, sign and exponent.";
const char* const kUnitCharacter =
    "Not allowed character.\r\nUse only letters a..z, A..Z, numbers 0..9 or [ ].";

enum class RuleKind { Identifier, BoundedInteger, BoundedIntegerWithPoint, NumberCharacters, UnitText };

// limitMessage may be null only for a kind whose checker never reports a limit, because
// FieldMessage builds a std::string from it.
struct FieldRule {
  RuleKind kind;
  long long maximum;    // the longest text (identifier, unit text) or the largest value
  std::size_t scanBound;
  const char* limitMessage;
};

FieldRule RuleFor(CheckedField field) {
  switch (field) {
    case CheckedField::SystemName:
      // The scan bound is one more than the maximum because CheckIdentifier compares the number of
      // characters it scanned: with a bound of 31, a name of 32 characters would stop at 31 and
      // pass.
      return {RuleKind::Identifier, 31, 32, "Input too long.\r\nMaximum 31 characters allowed."};
    case CheckedField::OutputAlias:
      return {RuleKind::Identifier, 15, 16, "Input too long.\r\nMaximum 15 characters allowed."};
    case CheckedField::SystemMeasInterval:
    case CheckedField::SystemLogInterval:
    case CheckedField::EwsMeasInterval:
    case CheckedField::EwsLogInterval:
      return {RuleKind::BoundedInteger, 3600, kScanBound, "Range 0..3600 allowed"};
    case CheckedField::SystemMeasDelay:
      return {RuleKind::BoundedInteger, 60, kScanBound, "Range 0..60 allowed"};
    case CheckedField::EwsModemInterval:
      return {RuleKind::BoundedInteger, 1440, kScanBound, "Range 0..1440 allowed"};
    case CheckedField::ModemInterval:
      return {RuleKind::BoundedIntegerWithPoint, 24, kScanBound, "Range 0..24 allowed"};
    case CheckedField::EwsAlarm:
      return {RuleKind::NumberCharacters, 0, kScanBound, nullptr};
    case CheckedField::EwsUnits:
      return {RuleKind::UnitText, 7, kScanBound, "Input too long.\r\nMaximum 7 characters allowed."};
  }
  // Reached only for a value that is no enumerator. The zero scan bound ends the checker's loop at
  // once, so no message results.
  return {RuleKind::NumberCharacters, 0, 0, nullptr};
}

// Splits UTF-8 text into code points, at most `limit` of them. A byte that does not start a
// well-formed sequence stands for itself, so it is counted and refused like any other
// character outside ASCII.
std::u32string CodePoints(std::string_view text, std::size_t limit) {
  std::u32string result;
  std::size_t i = 0;
  while (i < text.size() && result.size() < limit) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                     : (lead >> 3) == 0x1E ? 4 : 0;
    // The size test keeps the loop below from reading past the end when the last sequence is cut
    // short.
    bool wellFormed = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; wellFormed && k < length; ++k) {
      wellFormed = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (!wellFormed) {
      // lead is 0x80 or above here, so no checker takes it for an allowed character. Moving on by
      // one byte lets the next byte be tried as a new lead.
      result.push_back(lead);
      ++i;
      continue;
    }
    // The shifted mask leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. The bytes C2 B0 give 2, then (2 << 6) | 0x30 = 0xB0.
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    result.push_back(value);
    i += length;
  }
  return result;
}

bool IsLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsSpace(char32_t c) { return c == U' ' || (c >= U'\t' && c <= U'\r'); }

// The leading whole number of the text as a "%d" read finds it: leading blanks, one sign,
// digits up to the first other character. Nothing when no digit follows. Saturates far beyond
// every field's range, so huge numbers stay out of range instead of wrapping.
std::optional<long long> LeadingInteger(const std::u32string& text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == U'+' || text[i] == U'-')) {
    negative = text[i] == U'-';
    ++i;
  }
  if (i >= text.size() || !IsDigit(text[i])) return std::nullopt;
  long long value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // From 10^12 on, further digits are consumed but not added, so value stays below 10^13 and
    // cannot overflow.
    if (value < 1'000'000'000'000LL) value = value * 10 + (text[i] - U'0');
  }
  return negative ? -value : value;
}

// Adds a message for each bad character in the scan, so "a b-c" gives two. A digit is an allowed
// character but not a first letter: "9a" gives only the first-letter message, while "-a" gives
// both.
void CheckIdentifier(const std::u32string& text, const FieldRule& rule,
                     std::vector<FieldMessage>& messages) {
  std::size_t scanned = 0;
  for (; scanned < text.size() && scanned < rule.scanBound; ++scanned) {
    const char32_t c = text[scanned];
    if (!IsLetter(c) && !IsDigit(c) && c != U'_') messages.push_back({kIdentifierCharacter, false});
    if (scanned == 0 && !IsLetter(c)) messages.push_back({kFirstLetter, true});
  }
  if (scanned > static_cast<std::size_t>(rule.maximum)) messages.push_back({rule.limitMessage, true});
}

// Stops at the first position that draws a message, so a text gives two at most. With a maximum of
// 3600, "-5" gives the character and the range message, "12x" only the character message at the x,
// and "3601" only the range message at its first digit. Text with no leading number counts as 0,
// which is in range.
void CheckBoundedInteger(const std::u32string& text, const FieldRule& rule, bool pointAllowed,
                         std::vector<FieldMessage>& messages) {
  const char* notAllowed = pointAllowed ? kDigitsOrPoint : kDigitsOnly;
  // The whole text is read at every position, so its value is the same each time.
  const long long value = LeadingInteger(text).value_or(0);
  const bool outOfRange = value < 0 || value > rule.maximum;
  for (std::size_t i = 0; i < text.size() && i < rule.scanBound; ++i) {
    const char32_t c = text[i];
    // The field reads a decimal comma as its point (a comma-decimal keyboard types one).
    const bool allowed = IsDigit(c) || (pointAllowed && (c == U'.' || c == U','));
    if (!allowed) messages.push_back({notAllowed, true});
    if (outOfRange) {
      messages.push_back({rule.limitMessage, true});
      return;
    }
    if (!allowed) return;
  }
}

// Tests the set of characters alone and stops at the first bad one: "1e-5" passes, "1,5" is
// refused at the comma. The rule's maximum is not used.
void CheckNumberCharacters(const std::u32string& text, const FieldRule& rule,
                           std::vector<FieldMessage>& messages) {
  for (std::size_t i = 0; i < text.size() && i < rule.scanBound; ++i) {
    const char32_t c = text[i];
    if (!IsDigit(c) && c != U'+' && c != U'-' && c != U'.' && c != U'e' && c != U'E') {
      messages.push_back({kNumberCharacter, true});
      return;
    }
  }
}

// Adds a message for each bad character, so "m/s" gives one. The length comes from the text
// itself, not from the scan, so the scan bound need not be tied to the maximum.
void CheckUnitText(const std::u32string& text, const FieldRule& rule,
                   std::vector<FieldMessage>& messages) {
  for (std::size_t i = 0; i < text.size() && i < rule.scanBound; ++i) {
    const char32_t c = text[i];
    if (!IsLetter(c) && !IsDigit(c) && c != U'[' && c != U']') messages.push_back({kUnitCharacter, false});
  }
  if (text.size() > static_cast<std::size_t>(rule.maximum)) messages.push_back({rule.limitMessage, true});
}

}  // namespace

std::vector<FieldMessage> CheckField(CheckedField field, std::string_view text) {
  const FieldRule rule = RuleFor(field);
  const std::u32string characters = CodePoints(text, kCheckedLength);
  std::vector<FieldMessage> messages;
  switch (rule.kind) {
    case RuleKind::Identifier: CheckIdentifier(characters, rule, messages); break;
    case RuleKind::BoundedInteger: CheckBoundedInteger(characters, rule, false, messages); break;
    case RuleKind::BoundedIntegerWithPoint: CheckBoundedInteger(characters, rule, true, messages); break;
    case RuleKind::NumberCharacters: CheckNumberCharacters(characters, rule, messages); break;
    case RuleKind::UnitText: CheckUnitText(characters, rule, messages); break;
  }
  return messages;
}

}  // namespace strandix
