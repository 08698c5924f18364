#pragma once
// Conversion between the configuration's texts (UTF-8) and the 8-bit bytes of scripts, setup
// files and "sensor.ini", where each byte is the character of the same code point (0..255).

#include <optional>
#include <string>
#include <string_view>

#include "model/LoggerConfiguration.h"

namespace strandix {

// One byte per code point, or nothing when a code point is above 255 or the UTF-8 is invalid.
std::optional<std::string> TextToSingleBytes(std::string_view utf8);

// Each byte becomes the code point of the same value.
Text SingleBytesToText(std::string_view bytes);

}  // namespace strandix
