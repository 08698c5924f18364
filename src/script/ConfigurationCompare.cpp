#include "script/ConfigurationCompare.h"

#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "script/ScriptWriter.h"

namespace strandix {

namespace {

// Where a keyword setting sits on the pages.
const std::map<std::string_view, std::string_view>& SettingPages() {
  static const std::map<std::string_view, std::string_view> pages = [] {
    std::map<std::string_view, std::string_view> map;
    for (std::string_view keyword : {"Name", "MeasInterval", "MeasDelay", "LogInterval", "RepInterval", "Vref",
                                     "Serial1", "Serial2", "DataFormat", "RS485Address", "RS485", "EWS"}) {
      map[keyword] = "System";
    }
    for (std::string_view keyword :
         {"ModemInterval", "ModemOnTime", "ModemOnDuration", "ModemPIN", "APN", "IP", "EmailFrom", "EmailTo",
          "UserName", "Password", "TimeServer", "TimeZone", "Ftp", "Attachement", "NetworkType", "Operator",
          "SmsCenter", "IPConnect", "IPConfig", "UserNameConfig", "PasswordConfig", "UserNameApn",
          "PasswordApn"}) {
      map[keyword] = "Modem";
    }
    for (std::string_view keyword : {"Latitude", "Longitude", "Altitude", "PSLevel", "IP2", "UserName2",
                                     "Password2", "WmoId", "IPReport", "ReportServerType", "DataFormat2",
                                     "Security"}) {
      map[keyword] = "Extra";
    }
    return map;
  }();
  return pages;
}

// Lines of the file form that are no settings of the logger, or that it never reports.
bool IsIgnoredKeyword(std::string_view keyword) {
  return keyword == "ModemNumber" || keyword == "SaveConfig" || keyword == "SecurePassword";
}

// Secrets are never shown: a value that is set appears as a mask.
bool IsSecretKeyword(std::string_view keyword) {
  for (std::string_view secret : {"ModemPIN", "Password", "PasswordConfig", "PasswordApn", "Password2"}) {
    if (keyword == secret) return true;
  }
  return false;
}

constexpr std::string_view kSecretMask = "********";

// A channel table: its page, the prefix of its row names and the caption of each key.
struct ChannelTable {
  char letter;
  std::string_view page;
  std::string_view rowPrefix;
  std::map<char, std::string_view> captions;
};

const std::vector<ChannelTable>& ChannelTables() {
  static const std::vector<ChannelTable> tables{
      {'a', "Analog", "AIN", {{'M', "Measure"}, {'V', "Vector"}, {'U', "Polarity"}, {'G', "Range"},
                              {'R', "Ratio"}, {'P', "Polynomial"}, {'O', "Output"}}},
      {'d', "Digital", "DIN", {{'M', "Measure"}, {'F', "Type"}, {'C', "Type"}, {'T', "Type"},
                               {'P', "Polynomial"}, {'O', "Output"}}},
      {'i', "Internal", "IIN", {{'B', "Input 1"}, {'C', "Input 2"}, {'P', "Polynomial"}, {'O', "Output"}}},
      {'s', "Serial", "SIN", {{'M', "Measure"}, {'C', "COM"}, {'S', "Baud"}, {'B', "Data Bits"},
                              {'P', "Parity"}, {'T', "Stop Bits"}, {'D', "Driver"}, {'A', "Address"}}},
      {'o', "Output", "O", {{'I', "Input"}, {'N', "Min"}, {'X', "Max"}, {'S', "Std Dev"}, {'V', "Vector"},
                            {'P', "Polynomial"}, {'A', "Alias"}}},
      {'e', "EWS", "EWS", {{'I', "INPUT"}, {'T', "TYPE"}, {'E', "MEASINT"}, {'L', "LOGINT"}, {'M', "MODEMINT"},
                           {'A', "ALARM"}, {'U', "UNITS"}, {'B', "T1..T16"}}},
      {'p', "Output", "P", {{'0', "a0"}, {'1', "a1"}, {'2', "a2"}, {'3', "a3"}}},
  };
  return tables;
}

const ChannelTable* FindChannelTable(std::string_view line) {
  if (line.size() < 3 || line[1] != ' ') return nullptr;
  for (const ChannelTable& table : ChannelTables()) {
    if (table.letter == line[0]) return &table;
  }
  return nullptr;
}

// "a 3, M=1, V=0" -> the row text "3" and the pairs "M=1", "V=0".
std::pair<std::string, std::vector<std::string>> SplitChannelLine(std::string_view line) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(", ", start);
    pieces.emplace_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 2;
  }
  std::string row = pieces.front().substr(2);
  pieces.erase(pieces.begin());
  return {std::move(row), std::move(pieces)};
}

void CompareChannelLines(const ChannelTable& table, std::string_view a, std::string_view b,
                         std::vector<Difference>& out) {
  auto [row, pairsA] = SplitChannelLine(a);
  auto pairsB = SplitChannelLine(b).second;
  pairsB.resize(pairsA.size());
  for (std::size_t i = 0; i < pairsA.size(); ++i) {
    if (pairsA[i] == pairsB[i]) continue;
    const char key = pairsA[i].empty() ? ' ' : pairsA[i][0];
    const auto caption = table.captions.find(key);
    // The same key on both sides: its values; a different key (a digital input's type): the pairs.
    const bool sameKey = !pairsB[i].empty() && pairsB[i][0] == key;
    const auto value = [sameKey](const std::string& pair) {
      return sameKey && pair.size() >= 2 ? pair.substr(2) : pair;
    };
    out.push_back({std::string(table.page), std::string(table.rowPrefix) + row,
                   caption != table.captions.end() ? std::string(caption->second) : std::string(1, key),
                   std::string(1, table.letter) + "/" + std::string(1, key), value(pairsA[i]), value(pairsB[i])});
  }
}

void CompareKeywordLines(std::string_view a, std::string_view b, std::vector<Difference>& out) {
  const std::size_t blank = a.find(' ');
  const std::string keyword(a.substr(0, blank));
  const auto valueOf = [blank](std::string_view line) {
    return blank == std::string_view::npos || line.size() <= blank ? std::string() : std::string(line.substr(blank + 1));
  };
  if (keyword == "SmsNumber") {
    // "SmsNumber 4 +41..." is T4 of the early-warning page.
    const std::string rest = valueOf(a);
    const std::size_t numberEnd = rest.find(' ');
    const std::string number = rest.substr(0, numberEnd);
    const auto phone = [&](std::string_view line) {
      const std::string value = valueOf(line);
      return value.size() > number.size() + 1 ? value.substr(number.size() + 1) : std::string();
    };
    out.push_back({"EWS", "T" + number, "SMS Phone Number", keyword, phone(a), phone(b)});
    return;
  }
  const auto shown = [&](std::string_view line) {
    std::string value = valueOf(line);
    return IsSecretKeyword(keyword) && !value.empty() ? std::string(kSecretMask) : value;
  };
  const auto page = SettingPages().find(keyword);
  out.push_back({page != SettingPages().end() ? std::string(page->second) : std::string(), std::string(), keyword,
                 keyword, shown(a), shown(b)});
}

}  // namespace

std::vector<Difference> CompareConfigurations(const LoggerConfiguration& a, const LoggerConfiguration& b) {
  const std::vector<Text> linesA = SetupScriptLines(a);
  const std::vector<Text> linesB = SetupScriptLines(b);
  std::vector<Difference> differences;
  std::set<std::string, std::less<>> seenKeywords;  // the file carries one line twice
  for (std::size_t i = 0; i < linesA.size() && i < linesB.size(); ++i) {
    const std::string_view lineA = linesA[i];
    if (const ChannelTable* table = FindChannelTable(lineA)) {
      if (lineA != linesB[i]) CompareChannelLines(*table, lineA, linesB[i], differences);
      continue;
    }
    const std::string_view keyword = lineA.substr(0, lineA.find(' '));
    if (IsIgnoredKeyword(keyword)) continue;
    if (keyword != "SmsNumber" && !seenKeywords.emplace(keyword).second) continue;
    if (lineA != linesB[i]) CompareKeywordLines(lineA, linesB[i], differences);
  }
  return differences;
}

std::string DifferenceLine(const Difference& difference) {
  std::string line = difference.page + " / ";
  if (!difference.row.empty()) line += difference.row + " / ";
  return line + difference.field + ": " + difference.a + " -> " + difference.b;
}

std::string VerificationReport(std::size_t changes, const std::vector<Difference>& notTaken) {
  if (notTaken.empty()) return "All " + std::to_string(changes) + " changes verified";
  std::string report = "The logger did not take " + std::to_string(notTaken.size()) +
                       (notTaken.size() == 1 ? " setting" : " settings") + " (sent -> logger):";
  for (const Difference& difference : notTaken) report += "\n" + DifferenceLine(difference);
  return report;
}

}  // namespace strandix
