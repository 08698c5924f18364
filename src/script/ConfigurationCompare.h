#pragma once
// The settings in which two configurations differ, named as a person finds them on the pages:
// page, row, field caption and setup-file keyword, with both values in the form a send writes
// them to the logger. That one comparison serves the diff, the plan of a send of the changes
// only and the verification after a send:
// - a coded value and its code are one value (a file's "UDP" equals the "0" a logger reports);
// - a float compares by its written form (0.1 read back equals 0.1 sent);
// - a setting that no send carries (Vref) still differs, but is read-only: it is never a change
//   to send nor a setting the logger failed to take.
//
// Only settings of the logger that a retrieve reads back count: the PC link, the sensor
// catalogue, the serial-driver list, the typed date and time and the secure password (which the
// logger never reports) are never differences. Password values are shown masked.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/LoggerConfiguration.h"

namespace strandix {

struct Difference {
  std::string page;     // "System", "Analog", ...
  std::string row;      // "AIN3", "O12", "T4"; empty for a setting of its own
  std::string field;    // the column or field caption
  std::string keyword;  // the setup-file keyword, or table letter and key of a column ("a/M")
  std::string a;        // the value in the first configuration, as a send writes it
  std::string b;        // the value in the second
  // The start of the send line that carries the setting: its keyword ("MeasInterval"), the table
  // letter and row of a channel line ("a 3"), "SmsNumber 4". Empty for a read-only setting.
  std::string line;
  bool Sendable() const { return !line.empty(); }
  bool operator==(const Difference&) const = default;
};

// The differences in the order of the setup file.
std::vector<Difference> CompareConfigurations(const LoggerConfiguration& a, const LoggerConfiguration& b);

// The differences a send can change: the read-only ones left out.
std::vector<Difference> SendableDifferences(const std::vector<Difference>& differences);

// "page / row / field: a -> b" (the row left out for a setting of its own), with " (read-only)"
// after a setting no send carries.
std::string DifferenceLine(const Difference& difference);

// A compared value as the page shows it: a code as its caption ("6" of RANGE as "78", "0" of
// ReportServerType as "UDP"), a reference with its letter ("P3"), a serial port as "COM2", a flag
// as "on" or "off". Any other value as it stands.
std::string PageValue(const Difference& difference, std::string_view value);

// DifferenceLine with both values as the page shows them (PageValue).
std::string PageDifferenceLine(const Difference& difference);

// What a send of the changes only puts on the wire: every line that carries at least one sendable
// difference.
class ChangedLines {
 public:
  explicit ChangedLines(const std::vector<Difference>& differences);

  // line: the start of a send line as Difference::line names it ("MeasInterval", "a 3").
  bool Carries(std::string_view line) const { return lines_.find(line) != lines_.end(); }
  // The early-warning switch, a rule or an SMS number changed: the switch goes off first and
  // back on last, as in a full send.
  bool EarlyWarning() const { return earlyWarning_; }
  // How many sendable differences there are.
  std::size_t Count() const { return count_; }

 private:
  std::set<std::string, std::less<>> lines_;
  bool earlyWarning_ = false;
  std::size_t count_ = 0;
};

// What the logger did not take: the sendable differences between what was sent and what the
// logger holds when it is read back.
std::vector<Difference> NotTaken(const LoggerConfiguration& sent, const LoggerConfiguration& readBack);

// The outcome of reading a send back: "1 change verified", "All N changes verified", "Nothing
// to verify: no setting was changed", or the settings the logger did not take ("sent -> logger"),
// one line each.
std::string VerificationReport(std::size_t changes, const std::vector<Difference>& notTaken);

}  // namespace strandix
