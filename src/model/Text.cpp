/*
 * Converts text between UTF-8 and one byte per code point; narrowing gives up at the first
 * character that does not fit, while widening accepts any byte.
 */
#include "model/Text.h"

namespace strandix {

std::optional<std::string> TextToSingleBytes(std::string_view utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      bytes.push_back(static_cast<char>(lead));
      continue;
    }
    // Only two-byte sequences C2 80..C3 BF encode 128..255; anything longer or other is above
    // 255 or malformed.
    if ((lead != 0xC2 && lead != 0xC3) || i + 1 >= utf8.size()) return std::nullopt;
    const auto next = static_cast<unsigned char>(utf8[i + 1]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // C3 A9 gives (3 << 6) | 29 = E9 in hex. The lead check above keeps the result within 80..FF,
    // so the cast loses nothing.
    bytes.push_back(static_cast<char>(((lead & 0x1F) << 6) | (next & 0x3F)));
    ++i;
  }
  return bytes;
}

Text SingleBytesToText(std::string_view bytes) {
  Text text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text.push_back(c);
    } else {
      // E9 becomes C3 and A9, the pair TextToSingleBytes turns back into E9.
      text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return text;
}

}  // namespace strandix
