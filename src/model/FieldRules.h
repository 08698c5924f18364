#pragma once
// The field check: the limits the logger puts on a few free-text settings (which characters,
// how long, which range). Kept free of Qt so that the rules are plain data and logic; the pages
// show the messages it returns in "Error Message" boxes.

#include <string>
#include <string_view>
#include <vector>

namespace strandix {

// Every edit field that has a rule. Fields not listed here pass without a message.
enum class CheckedField {
  SystemName,
  SystemMeasInterval,
  SystemMeasDelay,
  SystemLogInterval,
  ModemInterval,
  OutputAlias,       // OUT1..OUT32
  EwsMeasInterval,   // EWS1..EWS16
  EwsLogInterval,
  EwsModemInterval,
  EwsAlarm,
  EwsUnits,
};

struct FieldMessage {
  std::string text;
  bool blocking = true;  // application-modal; false: the box leaves the other windows usable

  bool operator==(const FieldMessage&) const = default;
};

// Tests the text of one field and returns every message it deserves, in the order they are
// shown. An empty result means the text is acceptable. The text is UTF-8; each code point
// counts as one character, and everything outside ASCII is a disallowed character.
std::vector<FieldMessage> CheckField(CheckedField field, std::string_view text);

}  // namespace strandix
