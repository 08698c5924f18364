/*
 * Keeps an emulated logger's configuration and prints it back as reply lines. Two constant tables
 * fix what it knows: the keywords, and the channel tables with their rows and keys. Apply() sorts
 * an incoming line into the keyword values, the phone numbers or a channel row, and a reset sends
 * the default channel lines down that same path. Replies walk the constant tables rather than the
 * stored data, so their order does not depend on the order in which lines arrived. Nothing here
 * locks, so a caller that shares a store between threads must do so.
 */
#include "logger-sim/LoggerConfigStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace strandix {

namespace {

// One setting of the logger: its keyword, factory value, the unit it prints after the value,
// and the query that reports it.
struct Setting {
  const char* keyword;
  const char* factoryValue;
  // Appended directly to the value, so a blank in between has to be part of the unit: " sec" gives
  // "MeasInterval 60 sec", "m" gives "Altitude 120m".
  const char* unit;
  // Must equal the query text exactly. An empty one matches no query, so such a setting is stored
  // but not printed by the general loop.
  const char* query;
};

// The order here is the print order within each query. A row added here is accepted, reset and
// printed without further code.
constexpr Setting kSettings[] = {
    {"Name", "", "", "?"},
    {"MeasInterval", "60", " sec", "?"},
    {"MeasDelay", "0", " sec", "?"},
    {"LogInterval", "600", " sec", "?"},
    {"RepInterval", "3600", " sec", "?"},
    {"Vref", "2500.000", " mV", "?"},
    {"Serial1", "115200", " bps", "?"},
    {"Serial2", "115200", " bps", "?"},
    {"DataFormat", "0", "", "?"},
    {"DataFormat2", "0", "", "?"},
    {"RS485", "0", "", "?"},
    {"RS485Address", "", "", "?"},
    {"ModemInterval", "0.000", " hr", "Modem?"},
    {"ModemOnTime", "0:0:00", "", "Modem?"},
    {"ModemOnDuration", "0", " min", "Modem?"},
    {"ModemPIN", "", "", "Modem?"},
    {"ModemNumber", "", "", "Modem?"},
    {"APN", "", "", "Modem?"},
    {"IP", "", "", "Modem?"},
    {"EmailFrom", "", "", "Modem?"},
    {"EmailTo", "", "", "Modem?"},
    {"UserName", "", "", "Modem?"},
    {"Password", "", "", "Modem?"},
    {"TimeServer", "", "", "Modem?"},
    {"TimeZone", "0", "", "Modem?"},
    {"Ftp", "0", "", "Modem?"},
    {"Attachement", "0", "", "Modem?"},
    {"NetworkType", "ALL", "", "Modem?"},
    {"Operator", "", "", "Modem?"},
    {"SmsCenter", "", "", "Modem?"},
    {"IPConnect", "", "", "Modem2?"},
    {"IPConfig", "", "", "Modem2?"},
    {"UserNameConfig", "", "", "Modem2?"},
    {"PasswordConfig", "", "", "Modem2?"},
    {"UserNameApn", "", "", "Modem2?"},
    {"PasswordApn", "", "", "Modem2?"},
    {"IP2", "", "", "Modem2?"},
    {"UserName2", "", "", "Modem2?"},
    {"Password2", "", "", "Modem2?"},
    {"IPReport", "", "", "Modem2?"},
    {"ReportServerType", "", "", "Modem2?"},
    {"ReportFile", "0", "", "Modem2?"},
    {"ModemDebug", "0", "", "Modem2?"},
    {"Latitude", "", "deg", "System?"},
    {"Longitude", "", "deg", "System?"},
    {"Altitude", "", "m", "System?"},
    {"PSLevel", "", "m", "System?"},
    {"WmoId", "", "", "System?"},
    {"DisplaySize", "1", "", "System?"},
    {"Security", "0", "", "Security?"},
    {"EWS", "0", "", "EarlyWarning?"},
    // Kept but never printed: the logger does not give its password away.
    {"SecurePassword", "", "", ""},
    // The clock: printed by "??" from the logger's own clock unless it was set.
    {"Date", "", "", ""},
    {"Time", "", "", ""},
};

// Compares the whole keyword, case included. The result points into the constant array and stays
// valid.
const Setting* FindSetting(std::string_view keyword) {
  for (const auto& setting : kSettings) {
    if (keyword == setting.keyword) return &setting;
  }
  return nullptr;
}

// The channel tables: letter, rows, the keys a line may carry in the order the logger prints
// them, and the factory line of a row (after "x n").
struct Table {
  char letter;
  int rows;
  // Serves twice: as the set of keys accepted in a line and, except for analog rows, as the order
  // in which they are printed.
  const char* keys;
};

constexpr Table kTables[] = {{'a', 20, "MVUGRPOA"}, {'d', 8, "MFCTPOA"}, {'i', 24, "BCPOA"},
                             {'s', 8, "MCSBPTDA"},  {'o', 32, "INXSVPAL"}, {'e', 16, "ITELMAUB"},
                             {'p', 16, "0123"}};

// Null for an unknown letter is also how Apply() tells that a line is no channel line.
const Table* FindTable(char letter) {
  for (const auto& table : kTables) {
    if (table.letter == letter) return &table;
  }
  return nullptr;
}

// Indexed by row - 1, so it needs one name for each of the 24 rows of table 'i'.
constexpr const char* kInternalSources[] = {
    "V3V",   "VRTC",  "VPOWER", "VOUT",     "VMAIN",    "PA",   "GSM",      "RG10M",
    "RG1H",  "RG6H",  "RG24H",  "A-B",      "IIN13",    "IIN14", "TD",      "QNH",
    "ACCU",  "SUM1_24H", "SUM2_24H", "SUND", "SUND_POT", "ETO_PEN", "RAIN_INT", "WD_6BIT"};

// The key=value pairs of a row's factory line.
std::string FactoryPairs(char table, int row) {
  switch (table) {
    case 'a':
      return row <= 8 ? "M=0, V=0, P=1, O=0, A=" : "M=0, U=0, G=1, R=0, P=1, O=0, A=";
    case 'd': return "M=0, F=1, P=1, O=0, A=";
    case 'i': return std::string("B=0, C=0, P=1, O=0, A=") + kInternalSources[row - 1];
    case 's': return "M=0, C=1, S=115200, B=8, P=None, T=1, D=, A=";
    case 'o': return "I=0, N=0, X=0, S=0, V=0, P=1, A=, L=0";
    case 'e': return "I=0, T=NONE, E=, L=, M=, A=, U=, B=0000000000000000";
    case 'p': return row == 1 ? "0=0, 1=1, 2=0, 3=0" : "0=0, 1=0, 2=0, 3=0";
    default: return {};
  }
}

// The keys of a row in print order: analog rows 1..8 have a fixed range and no U, G, R.
std::string_view PrintOrder(const Table& table, int row) {
  // An analog key outside the row's order, such as U in row 3, is accepted and stored but left out
  // of the printed line.
  if (table.letter == 'a') return row <= 8 ? "MVPOA" : "MUGRPOA";
  return table.keys;
}

// "x n" of a channel line: the row, or 0 when the piece is no row number.
int RowOf(std::string_view head) {
  // The shortest valid head is three characters, such as "a 1".
  if (head.size() < 3 || head[1] != ' ') return 0;
  int row = 0;
  for (char c : head.substr(2)) {
    // The limit is tested before each further digit, so a long run of digits gives 0 instead of
    // overflowing. The result can still exceed the table, and the caller checks that.
    if (c < '0' || c > '9' || row > 1000) return 0;
    row = row * 10 + (c - '0');
  }
  return row;
}

// Splits "x n, K=v, K=v" into its pieces; blanks after each comma are dropped.
std::vector<std::string> Pieces(const std::string& line) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const auto comma = line.find(',', start);
    pieces.push_back(line.substr(start, comma == std::string::npos ? std::string::npos
                                                                   : comma - start));
    if (comma == std::string::npos) break;
    start = line.find_first_not_of(' ', comma + 1);
    // After a trailing comma the search starts at the end of the line, finds no comma and adds one
    // last empty piece.
    if (start == std::string::npos) start = line.size();
  }
  return pieces;
}

std::string ClockLine(bool date) {
  const std::tm local = LoggerClockNow();
  char text[64];
  if (date) {
    // tm_mon counts from 0 and tm_year from 1900, so 2 and 124 print as 03 and 2024.
    std::snprintf(text, sizeof text, "Date %02d.%02d.%04d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
  } else {
    std::snprintf(text, sizeof text, "Time %02d:%02d:%02d", local.tm_hour, local.tm_min,
                  local.tm_sec);
  }
  return text;
}

constexpr const char* kEol = "\r\n";

}  // namespace

std::tm LoggerClockNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  // localtime_r fills this local object, whereas localtime would hand out one static buffer shared
  // by all threads.
  std::tm local{};
  ::localtime_r(&now, &local);
  return local;
}

LoggerConfigStore::LoggerConfigStore() { ResetToDefaults(); }

void LoggerConfigStore::ResetToDefaults() {
  values_.clear();
  for (const auto& setting : kSettings) values_[setting.keyword] = setting.factoryValue;
  // Channel lines merge into what a row already holds, so without this a key that the default line
  // does not name would survive the reset.
  channels_.clear();
  for (const auto& table : kTables) {
    for (int row = 1; row <= table.rows; ++row) {
      // Builds a complete line such as "d 1, M=0, F=1, P=1, O=0, A=" and parses it like a received
      // one. The result needs no check, as letter and row come from the table itself.
      Apply(std::string(1, table.letter) + " " + std::to_string(row) + ", " +
            FactoryPairs(table.letter, row));
    }
  }
  smsNumbers_.fill({});
}

bool LoggerConfigStore::Apply(const std::string& line) {
  // A known table letter followed by a blank decides. No keyword is a single letter, so the two
  // kinds of line cannot be confused.
  if (line.size() >= 2 && line[1] == ' ' && FindTable(line[0])) return ApplyChannelLine(line);
  return ApplyKeywordLine(line);
}

bool LoggerConfigStore::ApplyChannelLine(const std::string& line) {
  // Dereferenced without a test because Apply() has already found the letter; a new caller must do
  // the same.
  const Table& table = *FindTable(line[0]);
  const auto pieces = Pieces(line);
  const int row = RowOf(pieces.front());
  // Checked before channels_ is indexed, since indexing would create an entry for a row that does
  // not exist.
  if (row < 1 || row > table.rows) return false;

  // Updates the row in place: keys the line does not name keep their values.
  Pairs& pairs = channels_[{table.letter, row}];
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::string& piece = pieces[i];
    // An unknown key or an empty piece is skipped, and the line still counts as accepted.
    if (piece.empty() || std::string_view(table.keys).find(piece[0]) == std::string_view::npos) {
      continue;  // a key this table does not have
    }
    const char key = piece[0];
    // Skips blanks and equals signs after the key letter, so "M=1" and "M 1" both give "1", and
    // "A=" gives an empty value.
    const auto valueStart = piece.find_first_not_of(" =", 1);
    std::string value = valueStart == std::string::npos ? "" : piece.substr(valueStart);
    // A digital input has one type: F, C or T, whichever came last.
    if (table.letter == 'd' && (key == 'F' || key == 'C' || key == 'T')) {
      // All three go before the new one is added: with F=1 stored, "T=5" leaves only T=5. Without
      // this the row would print two types.
      std::erase_if(pairs, [](const auto& p) {
        return p.first == 'F' || p.first == 'C' || p.first == 'T';
      });
    }
    // Keeps one pair per key; a second pair would be printed as well.
    auto existing = std::find_if(pairs.begin(), pairs.end(),
                                 [key](const auto& p) { return p.first == key; });
    if (existing != pairs.end()) {
      existing->second = std::move(value);
    } else {
      pairs.emplace_back(key, std::move(value));
    }
  }
  return true;
}

bool LoggerConfigStore::ApplyKeywordLine(const std::string& line) {
  // Without a blank the whole line is the keyword and the value is empty, so a bare "APN" clears
  // that setting. Only the first blank separates, and later ones belong to the value.
  const auto blank = line.find(' ');
  const std::string keyword = line.substr(0, blank);
  const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);

  if (keyword == "SmsNumber") {
    // atoi stops at the first character that is no digit and gives 0 when there is none, which the
    // range check rejects.
    const int row = std::atoi(value.c_str());
    if (row < 1 || row > static_cast<int>(smsNumbers_.size())) return false;
    // Steps over the row digits and then one blank: "3 555" gives "555", while "3" alone finds
    // nothing and clears number 3.
    auto number = value.find_first_not_of("0123456789");
    if (number != std::string::npos && value[number] == ' ') ++number;
    smsNumbers_[row - 1] = number == std::string::npos ? "" : value.substr(number);
    return true;
  }
  // Tested before the assignment, which would otherwise add an unknown keyword to the map.
  if (!FindSetting(keyword)) return false;
  values_[keyword] = value;
  return true;
}

std::string LoggerConfigStore::Value(const std::string& keyword) const {
  // rfind with position 0 can match only at the start, so this is a prefix test. The 10 below is
  // the length of that prefix, and the 16 must match the size of smsNumbers_.
  if (keyword.rfind("SmsNumber ", 0) == 0) {
    const int row = std::atoi(keyword.c_str() + 10);
    return row >= 1 && row <= 16 ? smsNumbers_[row - 1] : "";
  }
  const auto found = values_.find(keyword);
  return found == values_.end() ? "" : found->second;
}

std::string LoggerConfigStore::ChannelLine(char table, int row) const {
  const Table* shape = FindTable(table);
  const auto found = channels_.find({table, row});
  if (!shape || found == channels_.end()) return {};
  std::string line = std::string(1, table) + " " + std::to_string(row);
  // The outer loop sets the order and the inner one looks up the stored key, so a key without a
  // stored value is left out. A digital row 2 switched to T=5 prints "d 2, M=0, T=5, P=1, O=0,
  // A=".
  for (char key : PrintOrder(*shape, row)) {
    for (const auto& [storedKey, value] : found->second) {
      if (storedKey == key) line += std::string(", ") + key + "=" + value;
    }
  }
  return line;
}

std::string LoggerConfigStore::ChannelLines(char table) const {
  std::string text;
  // The letter must be one of kTables, because the result of FindTable() is used without a test.
  for (int row = 1; row <= FindTable(table)->rows; ++row) text += ChannelLine(table, row) + kEol;
  return text;
}

std::string LoggerConfigStore::KeywordLines(const char* query,
                                            const LoggerIdentity& identity) const {
  std::string text;
  // These two lines come from the caller's identity and are not settings, so a line sent to the
  // store cannot change them.
  if (std::string_view(query) == "?") {
    text += "SN " + identity.serialNumber + kEol;
    text += "Version " + identity.firmware + kEol;
  }
  for (const auto& setting : kSettings) {
    if (std::string_view(query) != setting.query) continue;
    text += std::string(setting.keyword) + " " + Value(setting.keyword) + setting.unit + kEol;
  }
  if (std::string_view(query) == "System?") text += std::string("SystemOnTime 0:00:00") + kEol;
  if (std::string_view(query) == "Security?" && Value("Security") == "1") {
    text += std::string("PasswordRequired") + kEol;
  }
  if (std::string_view(query) == "??") {
    text += (Value("Date").empty() ? ClockLine(true) : "Date " + Value("Date")) + kEol;
    text += (Value("Time").empty() ? ClockLine(false) : "Time " + Value("Time")) + kEol;
  }
  return text;
}

std::optional<std::string> LoggerConfigStore::QueryReply(const std::string& query,
                                                         const LoggerIdentity& identity) const {
  // Which tables each channel query prints; the other queries print settings.
  static const std::map<std::string, std::string> kChannelQueries = {
      {"Config1?", "a"}, {"Config2?", "di"}, {"Config3?", "s"}, {"Config4?", "o"},
      {"Config5?", "p"}};
  if (const auto found = kChannelQueries.find(query); found != kChannelQueries.end()) {
    std::string text;
    // One query may print several tables: "di" gives the 8 digital rows and then the 24 internal
    // ones.
    for (char table : found->second) text += ChannelLines(table);
    return text;
  }
  if (query == "EarlyWarning?") {
    std::string text = ChannelLines('e');
    for (std::size_t n = 1; n <= smsNumbers_.size(); ++n) {
      // All 16 numbers are printed, so an unset one leaves its line ending in a blank after the
      // row.
      text += "SmsNumber " + std::to_string(n) + " " + smsNumbers_[n - 1] + kEol;
    }
    return text + KeywordLines("EarlyWarning?", identity);
  }
  for (const char* settingsQuery : {"?", "Modem?", "Modem2?", "System?", "Security?", "??"}) {
    if (query == settingsQuery) return KeywordLines(settingsQuery, identity);
  }
  // Differs from an empty reply: the simulator reads it as "not a query" and goes on to try the
  // line as a command or a setting.
  return std::nullopt;
}

std::string LoggerConfigStore::SettingsReport(const LoggerIdentity& identity) const {
  std::string text;
  // "?" comes first, so the report opens with the serial number and the version.
  for (const char* query : {"?", "Modem?", "Modem2?", "System?", "Security?"}) {
    text += KeywordLines(query, identity);
  }
  return text;
}

}  // namespace strandix
