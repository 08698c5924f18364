// Rows from the logger made safe for the user's terminal.
#include <gtest/gtest.h>

#include "app/cli/TerminalText.h"

namespace strandix {
namespace {

struct EscapeCase {
  const char* name;
  std::string text;
  std::string shown;
};
// How a case is named in test listings and failure reports.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class TerminalEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(TerminalEscape, ControlBytesBecomeVisible) {
  EXPECT_EQ(EscapeForTerminal(GetParam().text), GetParam().shown);
}

// Literals are split after some hex escapes because an escape would swallow following hex digits.
// The explicit length 4 keeps the NUL inside its string.
INSTANTIATE_TEST_SUITE_P(
    Rows, TerminalEscape,
    ::testing::Values(
        EscapeCase{"PlainRowKept", "15.03.2024\t12:00:00\t1.5", "15.03.2024\t12:00:00\t1.5"},
        EscapeCase{"TitleSequence", "\x1b]0;owned\x07" "1.5", "\\x1b]0;owned\\x07" "1.5"},
        EscapeCase{"ClearScreen", "\x1b[2J", "\\x1b[2J"},
        EscapeCase{"CarriageReturnAndLineFeed", "a\rb\nc", "a\\x0db\\x0ac"},
        EscapeCase{"NulAndUnitSeparator", std::string("a\0b\x1f", 4), "a\\x00b\\x1f"},
        EscapeCase{"Delete", "a\x7f", "a\\x7f"},
        EscapeCase{"Utf8Kept", "20\xc2\xb0" "C \xe2\x82\xac", "20\xc2\xb0" "C \xe2\x82\xac"},
        EscapeCase{"C1ControlSequenceIntroducer", "\xc2\x9b" "2J", "\\u009b2J"},
        EscapeCase{"LoneLeadByteAtTheEnd", "a\xc2", "a\xc2"},
        EscapeCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace strandix
