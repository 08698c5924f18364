/*
 * Keeps a bounded, time-stamped log of the traffic on a port, with secret values masked before
 * they are stored. TranscriptLink wraps the port's calls and hands bytes and events to Record,
 * which filters each direction through its own PasswordMask, escapes the result and adds it as an
 * entry. Begin resets the log for a new job and the first Finish or FinishStopped closes it with a
 * footer. The public Transcript methods that touch the log take the mutex; Add, Stamp and
 * FlushMasks rely on their caller holding it.
 */
#include "device/Transcript.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "model/SettingsRegistry.h"

namespace strandix {

namespace {

// The password confirmation command; the setting lines with secret values come from the table
// of settings.
constexpr std::string_view kPasswordConfirmation = "SecPassConfirm";
// Enough of a held-back value to recognise the logger's notice; the rest is only counted.
constexpr std::size_t kHeldValueBytes = 32;
constexpr std::string_view kMasked = "***";

// The longest word that can begin a line whose value is masked.
std::size_t LongestPasswordKeyword() {
  // Worked out on the first call and kept, since Filter asks for it at every word byte it sees.
  static const std::size_t longest = [] {
    std::size_t size = kPasswordConfirmation.size();
    for (const Setting& setting : AllSettings()) {
      if (setting.secret) size = std::max(size, setting.keyword.size());
    }
    return size;
  }();
  return longest;
}

bool IsPasswordKeyword(std::string_view word) {
  if (word == kPasswordConfirmation) return true;
  const Setting* setting = FindSetting(word);
  return setting != nullptr && setting->secret;
}

// Takes an unsigned char because std::isalnum is undefined for the negative values a plain char
// above 127 can have.
bool IsWordByte(unsigned char c) { return std::isalnum(c) != 0; }

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// ---- PasswordMask ----

std::string PasswordMask::EndValue() {
  // Ends the held value and returns what may be shown for it. The size test on "Required" matters
  // because a value longer than the limit was cut while held, so its text can't be compared as a
  // whole.
  masking_ = false;
  std::string shown;
  const std::string_view value = TrimBlanks(value_);
  if (value.empty()) {
    shown = value_;  // only blanks: nothing to hide
  } else if (received_ && value == "Required" && value_.size() <= kHeldValueBytes) {
    shown = value_;  // the logger's "Password Required"
  } else {
    shown = kMasked;  // the blank that ended the keyword is already out
  }
  value_.clear();
  return shown;
}

// Masking state lasts between calls, so a secret split over several chunks is still hidden.
// Filter("SecPassConfirm ab") returns the keyword and its blank and holds "ab"; Filter("c\r") then
// returns "***" and the CR.
std::string PasswordMask::Filter(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (masking_) {
      if (c == '\r' || c == '\n') {
        out += EndValue();
        out += byte;
        inWord_ = false;
      } else if (value_.size() <= kHeldValueBytes) {
        // Holds up to one byte more than kHeldValueBytes, 33 in all, so that EndValue can tell a
        // cut value from one of exactly 32.
        value_ += byte;
      }
      continue;
    }
    out += byte;
    if (IsWordByte(c)) {
      if (!inWord_) word_.clear();
      inWord_ = true;
      // Grows to one byte past the longest keyword, so a longer word that merely begins with a
      // keyword does not match it.
      if (word_.size() <= LongestPasswordKeyword()) word_ += byte;
      continue;
    }
    // The keyword must be a whole word followed by a blank. With a line end there instead, the
    // line has no value to hold.
    if (inWord_ && (c == ' ' || c == '\t') && IsPasswordKeyword(word_)) {
      masking_ = true;
      value_.clear();
    }
    inWord_ = false;
  }
  return out;
}

// Ends a value whose line end has not come, so that it still leaves its mask in the log. Returns
// nothing when no value is being held.
std::string PasswordMask::Flush() {
  inWord_ = false;
  if (!masking_) return {};
  return EndValue();
}

// ---- escaping ----

std::string EscapeBytes(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    switch (c) {
      case '\r': text += "\\r"; break;
      case '\n': text += "\\n"; break;
      case '\t': text += "\\t"; break;
      // Doubled so that a backslash followed by "r" in the traffic reads differently from an
      // escaped CR.
      case '\\': text += "\\\\"; break;
      default:
        if (c >= 32 && c <= 126) {
          text += byte;
        } else {
          // Four characters and the closing NUL: byte 1B becomes \x1B.
          char escape[5];
          std::snprintf(escape, sizeof escape, "\\x%02X", c);
          text += escape;
        }
    }
  }
  return text;
}

// ---- Transcript ----

std::string Transcript::Stamp() const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now() - start_);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%8lld ms", static_cast<long long>(elapsed.count()));
  return stamp;
}

// Size counts the added newline too. With a limit of 100 and 90 bytes held, a line of 30 makes
// 120, and dropping a front entry of 25 brings it to 95. A line longer than the limit empties the
// log, itself included.
void Transcript::Add(std::string line) {
  line += '\n';
  size_ += line.size();
  entries_.push_back(std::move(line));
  while (size_ > limit_ && !entries_.empty()) {
    size_ -= entries_.front().size();
    entries_.pop_front();
    ++dropped_;
  }
  ++revision_;
}

// Puts values still held into the log ahead of the event or footer that follows, which keeps the
// entries in order.
void Transcript::FlushMasks() {
  if (std::string held = sentMask_.Flush(); !held.empty()) Add(Stamp() + "  TX  " + EscapeBytes(held));
  if (std::string held = receivedMask_.Flush(); !held.empty()) Add(Stamp() + "  RX  " + EscapeBytes(held));
}

void Transcript::Begin(std::string_view title) {
  std::lock_guard lock(mutex_);
  // Stamps count from the injected clock, while the header's date and time come from the system's.
  start_ = clock_.Now();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char when[32] = "";
  if (::localtime_r(&now, &local) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  header_ = std::string(title) + ", started " + when + "\n" +
            "Time since start, TX written to the logger, RX read from it, -- the port\n";
  entries_.clear();
  size_ = 0;
  dropped_ = 0;
  footer_.clear();
  // Fresh masks, so that a keyword or value left unfinished by the last job cannot affect this
  // one.
  sentMask_ = PasswordMask(false);
  receivedMask_ = PasswordMask(true);
  ++revision_;
}

void Transcript::Record(Direction direction, std::string_view bytes) {
  std::lock_guard lock(mutex_);
  switch (direction) {
    case Direction::Sent:
      // A chunk that lies wholly inside a held value shows nothing yet and adds no entry; the mask
      // appears with the chunk that ends the line.
      if (std::string shown = sentMask_.Filter(bytes); !shown.empty()) {
        Add(Stamp() + "  TX  " + EscapeBytes(shown));
      }
      break;
    case Direction::Received:
      if (std::string shown = receivedMask_.Filter(bytes); !shown.empty()) {
        Add(Stamp() + "  RX  " + EscapeBytes(shown));
      }
      break;
    case Direction::Event:
      FlushMasks();
      Add(Stamp() + "  --  " + EscapeBytes(bytes));
      break;
  }
}

void Transcript::Finish(int status, std::string_view message, std::string_view systemReason) {
  FinishWith(std::to_string(status), message, systemReason);
}

void Transcript::FinishStopped(std::string_view message) { FinishWith("stopped", message, {}); }

void Transcript::FinishWith(std::string_view status, std::string_view message, std::string_view systemReason) {
  std::lock_guard lock(mutex_);
  // The first ending stands: a later Finish or FinishStopped changes nothing until Begin clears
  // the footer.
  if (!footer_.empty()) return;
  FlushMasks();
  std::string text(message);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  // Trailing line ends are gone by now, so a message "Saved\r\n" with status 0 reads "End, status
  // 0: Saved"; an empty one reads "done".
  footer_ = Stamp() + "  End, status " + std::string(status) + ": " + (text.empty() ? "done" : text) + "\n";
  if (!systemReason.empty()) footer_ += "System reason: " + EscapeBytes(systemReason) + "\n";
  ++revision_;
}

std::string Transcript::Text() const {
  std::lock_guard lock(mutex_);
  std::string text = header_;
  if (dropped_ > 0) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on the inlined "(" + text.
    text += '(';
    text += std::to_string(dropped_);
    text += " earlier entries dropped)\n";
  }
  for (const std::string& entry : entries_) text += entry;
  text += footer_;
  return text;
}

std::uint64_t Transcript::Revision() const {
  // Rises with every entry, Begin and first ending, so an unchanged number means that Text() would
  // return the same.
  std::lock_guard lock(mutex_);
  return revision_;
}

// ---- TranscriptLink ----

template <class Operation>
auto TranscriptLink::Recorded(Operation&& operation) -> decltype(operation()) {
  // Logs the failure and passes it on unchanged, so callers handle errors as they would without
  // the transcript.
  try {
    return operation();
  } catch (const CSerialException& failure) {
    // The link's own words: what failed on which device ("could not open /dev/ttyUSB0: ..."),
    // since the "Open COMn" line before it names only the port number.
    transcript_.Record(Transcript::Direction::Event, "Failed: " + failure.Describe());
    throw;
  }
}

void TranscriptLink::Open(int port, std::uint32_t baud, Parity parity, std::uint8_t dataBits,
                          StopBits stopBits, FlowControl flowControl, bool overlapped) {
  transcript_.Record(Transcript::Direction::Event,
                     "Open COM" + std::to_string(port) + " at " + std::to_string(baud) + " baud");
  Recorded([&] { port_.Open(port, baud, parity, dataBits, stopBits, flowControl, overlapped); });
}

void TranscriptLink::Close() {
  // Asked before closing, since afterwards the port could no longer tell whether there was
  // anything to close.
  if (port_.IsPortOpen()) transcript_.Record(Transcript::Direction::Event, "Close");
  port_.Close();
}

std::size_t TranscriptLink::ReadEx(void* buffer, std::size_t count) {
  const std::size_t received = Recorded([&] { return port_.ReadEx(buffer, count); });
  // A read that ends with no bytes leaves no entry, so idle polling does not push older traffic
  // out of the log.
  if (received > 0) {
    transcript_.Record(Transcript::Direction::Received,
                       std::string_view(static_cast<const char*>(buffer), received));
  }
  return received;
}

void TranscriptLink::WriteEx(const void* buffer, std::size_t count) {
  // Recorded before the write, so that a write that fails still shows what was meant.
  transcript_.Record(Transcript::Direction::Sent, std::string_view(static_cast<const char*>(buffer), count));
  Recorded([&] { port_.WriteEx(buffer, count); });
}

void TranscriptLink::Flush() {
  // Leaves an entry only when it fails.
  Recorded([&] { port_.Flush(); });
}

}  // namespace strandix
