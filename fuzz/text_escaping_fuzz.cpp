// The writers of outside text: the CSV recording's rows read back as the fields they were made
// of (RFC 4180), and the terminal escapes (rows of strandix-cli live, the system's names and
// descriptor strings, the transcript's bytes) let no control byte through.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/TerminalText.h"
#include "device/SystemFiles.h"
#include "device/Transcript.h"
#include "document/LiveRecording.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// One CSV line (ended by CR LF) read as RFC 4180 says; nothing when it is not well formed.
bool ParseCsvLine(std::string_view line, std::vector<std::string>& fields) {
  if (line.size() < 2 || line.substr(line.size() - 2) != "\r\n") return false;
  line.remove_suffix(2);
  fields.assign(1, {});
  std::size_t i = 0;
  while (true) {
    std::string& field = fields.back();
    if (i < line.size() && line[i] == '"') {
      ++i;
      while (true) {
        if (i >= line.size()) return false;  // no closing quote
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
    } else {
      while (i < line.size() && line[i] != ',') {
        const char c = line[i++];
        if (c == '"' || c == '\r' || c == '\n') return false;  // must have been quoted
        field += c;
      }
    }
    if (i == line.size()) return true;
    if (line[i] != ',') return false;
    ++i;
    fields.emplace_back();
  }
}

// True when text holds a byte below 32 (tab allowed when tabOk), DEL or a UTF-8 C1 control.
bool HoldsControl(std::string_view text, bool tabOk) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t' && tabOk) continue;
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return false;
}

// True when every byte of text is 7-bit or part of valid UTF-8 (which DisplayableText promises).
bool ValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Fields cut at each 0x1F byte (a unit separator seldom seen in the rows themselves).
  std::vector<std::string> fields(1);
  for (const char c : text) {
    if (c == '\x1f') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  std::vector<std::string> read;
  Check(ParseCsvLine(strandix::CsvLine(fields), read));
  Check(read == fields);

  Check(!HoldsControl(strandix::EscapeForTerminal(text), true));
  const std::string shown = strandix::DisplayableText(text);
  Check(!HoldsControl(shown, false));
  Check(ValidUtf8(shown));
  Check(!HoldsControl(strandix::EscapeBytes(text), false));
  return 0;
}
