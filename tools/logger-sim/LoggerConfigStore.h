#pragma once
// The emulated logger's own configuration: every keyword and channel line it has accepted, kept
// as the logger keeps them, and printed back in the logger's reply form (units after numbers,
// the extra keys A and L, the reply-only lines).
//
// The store is deliberately independent of the program's script parser and writer: the
// emulator stands for the firmware at the other end of the cable, so the program's own reading
// of the script language is tested against it rather than against itself.

#include <array>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace strandix {

// The logger's clock: the local time of the machine it runs on.
std::tm LoggerClockNow();

// What the logger says about itself in its replies.
struct LoggerIdentity {
  std::string serialNumber;
  std::string firmware;  // printed as "Version " + firmware
};

class LoggerConfigStore {
 public:
  LoggerConfigStore();

  // The logger's factory configuration.
  void ResetToDefaults();

  // Takes a keyword or channel line (without its line end). False when the line is neither, or
  // names a row the logger does not have.
  bool Apply(const std::string& line);

  // The reply to one of the eleven configuration queries ("?", "Config1?".."Config5?",
  // "EarlyWarning?", "Modem?", "Modem2?", "System?", "Security?", "??"): its lines, each ended
  // CR LF, without the closing "OK". Nothing when the text is no such query.
  std::optional<std::string> QueryReply(const std::string& query,
                                        const LoggerIdentity& identity) const;

  // The lines printed after "SetDefaultConfig": every setting, without the channel tables.
  std::string SettingsReport(const LoggerIdentity& identity) const;

  // The stored value of a keyword line ("" when unknown); the phone number of SmsNumber n is
  // asked for as "SmsNumber n".
  std::string Value(const std::string& keyword) const;

  // A stored channel line in reply form ("a 3, M=1, V=0, P=4, O=7, A="); "" for no such row.
  std::string ChannelLine(char table, int row) const;

 private:
  using Pairs = std::vector<std::pair<char, std::string>>;  // key, value in reply order

  bool ApplyChannelLine(const std::string& line);
  bool ApplyKeywordLine(const std::string& line);
  std::string KeywordLines(const char* query, const LoggerIdentity& identity) const;
  std::string ChannelLines(char table) const;

  std::map<std::string, std::string> values_;
  std::map<std::pair<char, int>, Pairs> channels_;
  std::array<std::string, 16> smsNumbers_;
};

}  // namespace strandix
