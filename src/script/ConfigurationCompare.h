#pragma once
// The settings in which two configurations differ, named as a person finds them on the pages:
// page, row, field caption and setup-file keyword, with both values as a setup file writes them
// (so a float compares by its written form: 0.1 read back equals 0.1 sent).
//
// Only settings of the logger that a retrieve reads back count: the PC link, the sensor
// catalogue, the serial-driver list, the typed date and time and the secure password (which the
// logger never reports) are never differences. Password values are shown masked.

#include <string>
#include <vector>

#include "model/LoggerConfiguration.h"

namespace strandix {

struct Difference {
  std::string page;     // "System", "Analog", ...
  std::string row;      // "AIN3", "O12", "T4"; empty for a setting of its own
  std::string field;    // the column or field caption
  std::string keyword;  // the setup-file keyword, or table letter and key of a column ("a/M")
  std::string a;        // the value in the first configuration
  std::string b;        // the value in the second
  bool operator==(const Difference&) const = default;
};

// The differences in the order of the setup file.
std::vector<Difference> CompareConfigurations(const LoggerConfiguration& a, const LoggerConfiguration& b);

// "page / row / field: a -> b" (the row left out for a setting of its own).
std::string DifferenceLine(const Difference& difference);

// The outcome of reading a send back: notTaken compares what was sent (a) with what the logger
// holds now (b). "All N changes verified", or the settings the logger did not take, one line each.
std::string VerificationReport(std::size_t changes, const std::vector<Difference>& notTaken);

}  // namespace strandix
