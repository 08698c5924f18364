#include "script/ScriptParser.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "model/Numbers.h"
#include "model/ChannelSchemas.h"
#include "model/SettingsRegistry.h"

namespace strandix {

namespace {

bool IsBlank(char c) { return c == ' '; }

std::string_view WithoutLeadingBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// Flag of a script value: 0 when exactly "0", otherwise 1.
Flag FlagFrom(std::string_view value) { return value == "0" ? 0 : 1; }

Text Prefixed(char prefix, std::string_view value) {
  Text text(1, prefix);
  text += value;
  return text;
}

// The part before the next separator, which is removed with it. Without a separator the part
// is empty and the rest stays as it is.
std::string_view TakeBefore(std::string_view& rest, char separator) {
  const std::size_t at = rest.find(separator);
  if (at == std::string_view::npos) return {};
  const std::string_view part = rest.substr(0, at);
  rest.remove_prefix(at + 1);
  return part;
}

// ---- channel lines ----

template <typename Row, std::size_t N>
Row* RowOf(std::array<Row, N>& table, int row) {
  return row >= 1 && row <= static_cast<int>(N) ? &table[row - 1] : nullptr;
}

// Assigns one key=value pair to a row as the table's schema reads it; unknown keys are skipped.
template <typename Row>
void ApplyColumn(const TableSchema<Row>& table, Row& r, char key, std::string_view v) {
  for (const Column<Row>& column : table.columns) {
    if (column.form == ColumnForm::DigitalType) {
      // Each counting mode has its own key; the one set to "1" is the row's mode.
      if (const Code* mode = CodeOfCode(kDigitalTypeCodes, std::string_view(&key, 1))) {
        if (v == "1") r.*std::get<Text Row::*>(column.member) = Text(mode->name);
        return;
      }
      continue;
    }
    if (column.key != key) continue;
    switch (column.form) {
      case ColumnForm::Text:
      case ColumnForm::OutputInput:
        r.*std::get<Text Row::*>(column.member) = Text(v);
        break;
      case ColumnForm::Flag:
        r.*std::get<Flag Row::*>(column.member) = FlagFrom(v);
        break;
      case ColumnForm::Reference:
        r.*std::get<Text Row::*>(column.member) = Prefixed(column.prefix, v);
        break;
      case ColumnForm::ComPort:
        r.*std::get<Text Row::*>(column.member) = "COM" + Text(v);
        break;
      case ColumnForm::Range: {
        // The codes are 1..8 in list order; a code written "01" is read as 1.
        const int code = ReadInteger(v);
        if (code >= 1 && code <= static_cast<int>(kRangeCodes.size())) {
          r.*std::get<Text Row::*>(column.member) = Text(kRangeCodes[code - 1].name);
        }
        break;
      }
      case ColumnForm::Polarity:
        r.*std::get<Text Row::*>(column.member) =
            Text(v == kPolarityCodes[0].code ? kPolarityCodes[0].name : kPolarityCodes[1].name);
        break;
      case ColumnForm::NotifyBits: {
        NotifyFlags& notify = r.*std::get<NotifyFlags Row::*>(column.member);
        for (std::size_t j = 0; j < notify.size() && j < v.size(); ++j) {
          if (v[j] == '1') notify[notify.size() - 1 - j] = 1;
          if (v[j] == '0') notify[notify.size() - 1 - j] = 0;
        }
        break;
      }
      case ColumnForm::Coefficient:
        r.*std::get<float Row::*>(column.member) = ReadFloat(v);
        break;
      case ColumnForm::DigitalType:
        break;
    }
    return;
  }
}

// Splits a channel line into its pieces: the key is the first character, the value the rest
// after leading blanks and "=" characters.
struct Piece {
  char key = 0;
  std::string_view value;
};

Piece TakePiece(std::string_view& rest) {
  const std::size_t comma = rest.find(',');
  std::string_view piece = rest.substr(0, comma);
  if (comma == std::string_view::npos) {
    rest = {};
  } else {
    rest = WithoutLeadingBlanks(rest.substr(comma + 1));
  }
  Piece result;
  if (piece.empty()) return result;
  result.key = piece.front();
  piece.remove_prefix(1);
  while (!piece.empty() && (IsBlank(piece.front()) || piece.front() == '=')) piece.remove_prefix(1);
  result.value = piece;
  return result;
}

template <typename Row, std::size_t N>
void ApplyPieces(const TableSchema<Row>& schema, std::array<Row, N>& table, int row, std::string_view rest) {
  Row* target = RowOf(table, row);
  if (target == nullptr) return;  // a row outside the table: the line is ignored
  while (!rest.empty()) {
    const Piece piece = TakePiece(rest);
    if (piece.key != 0) ApplyColumn(schema, *target, piece.key, piece.value);
  }
}

bool IsTableLetter(char c) {
  for (const char letter : {kAnalogTable.letter, kDigitalTable.letter, kInternalTable.letter, kSerialTable.letter,
                            kOutputTable.letter, kEwsTable.letter, kPolynomialTable.letter}) {
    if (c == letter) return true;
  }
  return false;
}

void ParseChannelLine(std::string_view line, LoggerConfiguration& config) {
  std::string_view rest = line;
  const Piece first = TakePiece(rest);
  const int row = ReadInteger(first.value);
  switch (first.key) {
    case kAnalogTable.letter: ApplyPieces(kAnalogTable, config.analog, row, rest); break;
    case kDigitalTable.letter: ApplyPieces(kDigitalTable, config.digital, row, rest); break;
    case kInternalTable.letter: ApplyPieces(kInternalTable, config.internal, row, rest); break;
    case kSerialTable.letter: ApplyPieces(kSerialTable, config.serial, row, rest); break;
    case kOutputTable.letter: ApplyPieces(kOutputTable, config.outputs, row, rest); break;
    case kEwsTable.letter: ApplyPieces(kEwsTable, config.ews, row, rest); break;
    case kPolynomialTable.letter: ApplyPieces(kPolynomialTable, config.polynomials, row, rest); break;
    default: break;
  }
}

// ---- keyword lines ----

// A keyword as the parser looks for it: with the space that follows it in a line (a marker
// line has nothing after its keyword).
struct Keyword {
  std::string search;
  const Setting* setting;
};

// Every keyword in the order in which they are tried: where one search text is contained in
// another (a user name keyword ends with the name keyword, a secure password's with the
// password's, the time zone's begins with the time's), the longer one comes first.
const std::vector<Keyword>& Keywords() {
  static const std::vector<Keyword> keywords = [] {
    std::vector<Keyword> list;
    for (const Setting& setting : AllSettings()) {
      std::string search(setting.keyword);
      if (setting.form != ValueForm::Marker) search += ' ';
      list.push_back({std::move(search), &setting});
    }
    std::sort(list.begin(), list.end(), [](const Keyword& a, const Keyword& b) {
      return a.setting->searchRank < b.setting->searchRank;
    });
    return list;
  }();
  return keywords;
}

template <typename T>
T& FieldOf(LoggerSettings& settings, const Setting& setting, int index = 0) {
  return settings.*std::get<T LoggerSettings::*>(setting.fields[index].member);
}

// Assigns the value of a setting line as its row's form reads it; fromKeyword is the line from
// where its keyword was found.
void ApplySetting(const Setting& setting, std::string_view v, std::string_view fromKeyword,
                  LoggerConfiguration& c) {
  LoggerSettings& s = c.settings;
  switch (setting.form) {
    case ValueForm::Text:
    case ValueForm::Integer:
    case ValueForm::Unsigned:
    case ValueForm::UnsignedWhole:
    case ValueForm::Byte:
    case ValueForm::Decimal3:
    case ValueForm::ZeroOrOne:
    case ValueForm::OneOrZero:
    case ValueForm::Blank:
      AssignFieldText(s, setting.fields[0].member, v);
      break;
    case ValueForm::SerialNumber:
      AssignFieldText(s, setting.fields[0].member, v);
      if (auto model = ModelNameForSerial(v)) c.pcLink.deviceName = std::move(*model);
      break;
    case ValueForm::WholeLine:
      AssignFieldText(s, setting.fields[0].member, fromKeyword);
      break;
    case ValueForm::Flag:
      FieldOf<Flag>(s, setting) = FlagFrom(v);
      break;
    case ValueForm::StrictFlag:
      if (v == "1") FieldOf<Flag>(s, setting) = 1;
      if (v == "0") FieldOf<Flag>(s, setting) = 0;
      break;
    case ValueForm::Coded: {
      const Code* code = CodeOfCode(setting.codes, v);
      FieldOf<Text>(s, setting) = code != nullptr ? Text(code->name) : Text(v);
      break;
    }
    case ValueForm::Choice:
      if (const Code* code = CodeOfCode(setting.codes, v)) FieldOf<Text>(s, setting) = Text(code->name);
      break;
    case ValueForm::HourMinute:
      AssignFieldText(s, setting.fields[0].member, TakeBefore(v, ':'));
      AssignFieldText(s, setting.fields[1].member, TakeBefore(v, ':'));
      break;
    case ValueForm::DayMonthYear:
    case ValueForm::HourMinuteSecond: {
      const char separator = setting.form == ValueForm::DayMonthYear ? '.' : ':';
      FieldOf<Text>(s, setting, 0) = Text(TakeBefore(v, separator));
      FieldOf<Text>(s, setting, 1) = Text(TakeBefore(v, separator));
      FieldOf<Text>(s, setting, 2) = Text(v);
      break;
    }
    case ValueForm::Marker:
      FieldOf<Text>(s, setting).assign(1, '1');  // "1"; assign() sidesteps a false -Wrestrict of GCC 12
      break;
    case ValueForm::Ignored:
      break;
    case ValueForm::SmsTable: {
      const int k = ReadInteger(v);
      if (k < 1 || k > kSmsNumbers) return;  // no such phone number
      v.remove_prefix(std::min<std::size_t>(k > 9 ? 2 : 1, v.size()));
      c.smsNumbers[k - 1] = Text(WithoutLeadingBlanks(v));
      break;
    }
  }
}

// The keyword a line is for: the search text the line begins with, if any; otherwise the first
// search text of the table found anywhere in the line. Taking the line's own keyword first keeps
// a value that contains an earlier keyword (an operator named like another keyword) from being read as that one.
const Keyword* FindKeyword(std::string_view line, std::size_t& foundAt) {
  const std::vector<Keyword>& keywords = Keywords();
  for (const Keyword& keyword : keywords) {
    if (line.starts_with(keyword.search)) {
      foundAt = 0;
      return &keyword;
    }
  }
  for (const Keyword& keyword : keywords) {
    foundAt = line.find(keyword.search);
    if (foundAt != std::string_view::npos) return &keyword;
  }
  return nullptr;
}

void ParseKeywordLine(std::string_view line, LoggerConfiguration& config) {
  std::size_t foundAt = 0;
  const Keyword* keyword = FindKeyword(line, foundAt);
  if (keyword == nullptr) return;
  // The value is counted from the start of the line, so keywords belong at its start.
  const Setting& setting = *keyword->setting;
  std::string_view value = line.substr(std::min(setting.keyword.size(), line.size()));
  value = WithoutLeadingBlanks(value);
  while (!value.empty() && setting.units.find(value.back()) != std::string_view::npos) {
    value.remove_suffix(1);
  }
  ApplySetting(setting, value, line.substr(foundAt), config);
}

// A line that begins with a table letter is a channel line only; keywords inside its values
// (an alias that reads like a keyword line) are not looked for.
void ParseLine(std::string_view line, LoggerConfiguration& config) {
  if (line.empty()) return;
  if (IsTableLetter(line.front())) {
    ParseChannelLine(line, config);
  } else {
    ParseKeywordLine(line, config);
  }
}

// Keeps the characters 31..127 of a raw line.
void KeepPrintable(std::string_view raw, std::string& line) {
  line.clear();
  for (const char c : raw) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 31 && code <= 127) line.push_back(c);
  }
}

}  // namespace

void ParseScript(std::string_view text, LoggerConfiguration& config) {
  text = text.substr(0, text.find('\0'));
  std::string line;
  for (std::size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r')) {
    KeepPrintable(text.substr(0, cr), line);
    ParseLine(line, config);
    text.remove_prefix(cr + 1);
  }
}

bool ReadSetupLines(std::istream& in, LoggerConfiguration& config) {
  std::string line;
  char chunk[4096];
  while (in) {
    in.read(chunk, sizeof chunk);
    const std::string_view bytes(chunk, static_cast<std::size_t>(in.gcount()));
    std::size_t start = 0;
    for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos;
         lf = bytes.find('\n', start)) {
      line.append(bytes.substr(start, lf + 1 - start));
      ParseScript(line, config);
      line.clear();
      start = lf + 1;
    }
    line.append(bytes.substr(start));
  }
  return !in.bad();
}

}  // namespace strandix
