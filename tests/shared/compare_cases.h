#pragma once
// The cases on which the comparison, the send of the changes only and the verification after it
// must agree, wherever they run: strandix-cli against the emulated logger (tests/app) and the
// desktop application's Logger menu (tests/ui). Each starts from the logger's configuration as a
// retrieve reads it, with a few setup-file lines changed.

#include <string>
#include <vector>

namespace strandix::compare_cases {

struct CompareCase {
  const char* name = "";
  std::string loggerPassword{};            // non-empty: the logger is protected by it
  std::vector<std::string> loggerHolds{};  // lines the logger holds from the start, as if sent
  std::vector<std::string> fileLines{};    // setup-file lines put in place of those with their keyword
  bool setSystemTime = false;            // the send also sets the logger's clock from the PC's
  // What the comparison of the file with the logger lists (DifferenceLine).
  std::vector<std::string> differences{};
  // What a send of the changes only writes after its read (the date and time lines by their
  // keyword); empty: nothing is written.
  std::vector<std::string> written{};
  // What the verification after that send reports; "Nothing to send" when nothing is written.
  std::string verification{};
};

inline const std::vector<CompareCase>& Cases() {
  static const std::vector<CompareCase> cases{
      // The logger reports the code of what the file names.
      {.name = "CodedValueReportedAsItsCode",
       .loggerHolds = {"ReportServerType 0"},
       .fileLines = {"ReportServerType UDP"},
       .verification = "Nothing to send"},
      // No send carries Vref: it differs, and there is nothing to send.
      {.name = "ReadOnlyVref",
       .fileLines = {"Vref 2400.000"},
       .differences = {"System / Vref: 2400.000 -> 2500.000 (read-only)"},
       .verification = "Nothing to send"},
      // The file's stored password opens the logger: nobody is asked.
      {.name = "ProtectedLoggerWithThePasswordInTheFile",
       .loggerPassword = "tern7",
       .fileLines = {"SecurePassword tern7", "MeasInterval 30"},
       .differences = {"System / MeasInterval: 30 -> 60"},
       .written = {"MeasInterval 30", "SecurePassword tern7", "SaveConfig"},
       .verification = "1 change verified"},
      // Nothing differs, but the clock is to be set: the clock lines go.
      {.name = "ClockWithNothingElseDifferent",
       .setSystemTime = true,
       .written = {"SecurePassword ", "Date", "Time", "SaveConfig"},
       .verification = "Nothing to verify: no setting was changed"},
  };
  return cases;
}

// The lines a logger received between the end of the first read (its last query, "??") and the
// next service session (a read-back), without bare line ends and "Exit"; a date or time line by
// its keyword.
inline std::vector<std::string> WrittenAfterRead(const std::vector<std::string>& received) {
  std::vector<std::string> written;
  bool afterRead = false;
  for (const std::string& line : received) {
    if (!afterRead) {
      afterRead = line == "??";
      continue;
    }
    if (line == "Service") break;
    if (line.empty() || line == "Exit") continue;
    const bool clock = line.rfind("Date ", 0) == 0 || line.rfind("Time ", 0) == 0;
    written.push_back(clock ? line.substr(0, 4) : line);
  }
  return written;
}

// The name of a case for a parameterised test.
inline std::string CaseName(const CompareCase& c) { return c.name; }

}  // namespace strandix::compare_cases
