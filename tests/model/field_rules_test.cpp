// The field check's rule kinds: texts and the messages they deserve, in order.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "model/FieldRules.h"

using strandix::CheckedField;
using strandix::CheckField;
using strandix::FieldMessage;

namespace {

// One of the two messages here built with false. In the table these two are expected once for each
// bad character, so "a$b$" gives this one twice.
const FieldMessage kIdentifierChar{
    "Not allowed character.\r\nUse only letters a..z, A..Z, numbers 0..9 or \"_\".", false};
// Can come together with the message above: "$tation" earns both, the bad character first, while
// "1Station" earns this one alone because a digit is allowed later in the name.
const FieldMessage kFirstLetter{"First character must be a letter a..z, A..Z.", true};
// The bound itself passes: 31 characters are fine and 32 are not.
const FieldMessage kName31{"Input too long.\r\nMaximum 31 characters allowed.", true};
const FieldMessage kAlias15{"Input too long.\r\nMaximum 15 characters allowed.", true};
// Expected once for a text, and it does not end the check: "-5" gets this message for the sign and
// then the range message.
const FieldMessage kDigits{"Not allowed character.\r\nUse only numbers 0..9.", true};
// Both ends belong to the range, so 3600 passes and 3601 does not; the limits of 60 and 1440 work
// alike.
const FieldMessage kRange3600{"Range 0..3600 allowed", true};
const FieldMessage kRange60{"Range 0..60 allowed", true};
const FieldMessage kRange1440{"Range 0..1440 allowed", true};
const FieldMessage kDigitsOrPoint{"Not allowed character.\r\nUse only numbers 0..9 or decimal point.", true};
// Only the whole part counts against this limit: 24.9 passes and 25 does not.
const FieldMessage kRange24{"Range 0..24 allowed", true};
// Expected once however many characters are wrong: "1,5;2" has two and gives a single message.
const FieldMessage kNumberChar{"Not allowed character.\r\nUse only numbers 0..9, sign and exponent.", true};
// The second message built with false, repeated like the identifier one: "m/s/h" gives it twice.
const FieldMessage kUnitChar{"Not allowed character.\r\nUse only letters a..z, A..Z, numbers 0..9 or [ ].", false};
const FieldMessage kUnits7{"Input too long.\r\nMaximum 7 characters allowed.", true};

using Messages = std::vector<FieldMessage>;

// One text for one field, with the messages in the order in which the check must return them; an
// empty list means that the text passes.
struct Case {
  std::string name;
  CheckedField field;
  std::string text;
  Messages expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.text << '"'; }

std::vector<Case> Cases() {
  std::vector<Case> cases;
  // An empty text must pass for each field listed here, whatever its rule. The running number
  // keeps the case names apart, which GoogleTest requires.
  const CheckedField everyField[] = {
      CheckedField::SystemName,      CheckedField::SystemMeasInterval, CheckedField::SystemMeasDelay,
      CheckedField::SystemLogInterval, CheckedField::ModemInterval,    CheckedField::OutputAlias,
      CheckedField::EwsMeasInterval, CheckedField::EwsLogInterval,     CheckedField::EwsModemInterval,
      CheckedField::EwsAlarm,        CheckedField::EwsUnits};
  int n = 0;
  for (CheckedField field : everyField) cases.push_back({"empty passes " + std::to_string(n++), field, "", {}});
  const std::string name31(31, 'a');
  // Twenty characters with the "$" at position 18, beyond the alias limit of 15, so only the
  // length message is due and the bad character goes unreported.
  const std::string alias20 = std::string("abcdefghijklmnopq") + "$" + "rs";
  // The number is still read after a bad character: " 5000" is reported for its blank and for its
  // range, while "x7" is reported for the letter only. Twenty nines do not fit in 64 bits and must
  // still end as a range message, not wrap round to a small number. Accented letters take two
  // bytes but count as one character, hence one message. The alarm check looks at characters only,
  // so "++e" passes although it is no number. "km/hour" is exactly 7 long and so gets no length
  // message.
  const Case table[] = {
      {"name ok", CheckedField::SystemName, "Station_1", {}},
      {"name digit first", CheckedField::SystemName, "1Station", {kFirstLetter}},
      {"name bad first", CheckedField::SystemName, "$tation", {kIdentifierChar, kFirstLetter}},
      {"name two bad", CheckedField::SystemName, "a$b$", {kIdentifierChar, kIdentifierChar}},
      {"name 31", CheckedField::SystemName, name31, {}},
      {"name 32", CheckedField::SystemName, name31 + "b", {kName31}},
      {"alias 15", CheckedField::OutputAlias, std::string(15, 'x'), {}},
      {"alias 16", CheckedField::OutputAlias, std::string(16, 'x'), {kAlias15}},
      {"alias bad beyond bound", CheckedField::OutputAlias, alias20, {kAlias15}},
      {"alias accented", CheckedField::OutputAlias, "caf\xc3\xa9", {kIdentifierChar}},
      {"measint 3600", CheckedField::EwsMeasInterval, "3600", {}},
      {"measint 3601", CheckedField::EwsMeasInterval, "3601", {kRange3600}},
      {"measint 12x4", CheckedField::EwsMeasInterval, "12x4", {kDigits}},
      {"measint -5", CheckedField::EwsMeasInterval, "-5", {kDigits, kRange3600}},
      {"measint x7", CheckedField::EwsMeasInterval, "x7", {kDigits}},
      {"measint blank then big", CheckedField::SystemMeasInterval, " 5000", {kDigits, kRange3600}},
      {"measint huge", CheckedField::SystemLogInterval, "99999999999999999999", {kRange3600}},
      {"logint 3601", CheckedField::EwsLogInterval, "3601", {kRange3600}},
      {"measdelay 60", CheckedField::SystemMeasDelay, "60", {}},
      {"measdelay 61", CheckedField::SystemMeasDelay, "61", {kRange60}},
      {"modemint 1440", CheckedField::EwsModemInterval, "1440", {}},
      {"modemint 1441", CheckedField::EwsModemInterval, "1441", {kRange1440}},
      {"modem 12.5", CheckedField::ModemInterval, "12.5", {}},
      {"modem 24.9", CheckedField::ModemInterval, "24.9", {}},
      {"modem 25", CheckedField::ModemInterval, "25", {kRange24}},
      // The field reads a decimal comma as its point, so the check takes it too.
      {"modem comma 1,5", CheckedField::ModemInterval, "1,5", {}},
      {"modem comma 24,9", CheckedField::ModemInterval, "24,9", {}},
      {"modem comma 25,5", CheckedField::ModemInterval, "25,5", {kRange24}},
      {"modem semicolon", CheckedField::ModemInterval, "1;5", {kDigitsOrPoint}},
      {"alarm ok", CheckedField::EwsAlarm, "-1.5E3", {}},
      {"alarm once", CheckedField::EwsAlarm, "1,5;2", {kNumberChar}},
      {"alarm signs", CheckedField::EwsAlarm, "++e", {}},
      {"units brackets", CheckedField::EwsUnits, "[mm]", {}},
      {"units degC", CheckedField::EwsUnits, "degC", {}},
      {"units one slash", CheckedField::EwsUnits, "m/s", {kUnitChar}},
      {"units two slashes", CheckedField::EwsUnits, "m/s/h", {kUnitChar, kUnitChar}},
      {"units km/hour", CheckedField::EwsUnits, "km/hour", {kUnitChar}},
      {"units too long", CheckedField::EwsUnits, "degreesC", {kUnits7}},
      {"units accented", CheckedField::EwsUnits, "\xc3\xa9", {kUnitChar}},
  };
  cases.insert(cases.end(), std::begin(table), std::end(table));
  return cases;
}

// A readable test name: letters and digits of the case name, the rest as "_".
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  // The cast is needed because std::isalnum is undefined for negative values, which a plain char
  // can hold. Case names that differ only in punctuation would end up the same, so they need a
  // differing word, as in "modem 24.9" and "modem comma 24,9".
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class FieldRulesTest : public ::testing::TestWithParam<Case> {};

TEST_P(FieldRulesTest, Messages) {
  const Case& c = GetParam();
  const Messages actual = CheckField(c.field, c.text);
  // Joins the messages returned, so that a failure shows their texts; EXPECT_TRUE alone would
  // print just false.
  std::string shown;
  for (const FieldMessage& m : actual) shown += (shown.empty() ? "" : " | ") + m.text;
  // Vectors compare by length and position, so a missing, repeated or misplaced message fails the
  // case.
  EXPECT_TRUE(actual == c.expected) << shown;
}

INSTANTIATE_TEST_SUITE_P(EveryRule, FieldRulesTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
