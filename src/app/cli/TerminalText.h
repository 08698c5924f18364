#pragma once
// Text from a logger made safe to write to the user's terminal.

#include <string>
#include <string_view>

namespace strandix {

// Replaces every control byte (below 32 except tab, and 127) by "\xNN" and every C1 control
// character (U+0080 to U+009F, which terminals may also obey) by "\u00NN", so that a logger
// cannot retitle, move or scramble the terminal with the rows it prints. Everything else,
// UTF-8 included, is kept.
std::string EscapeForTerminal(std::string_view text);

}  // namespace strandix
