/*
 * Finds where two logger configurations differ by comparing the text a script carries for them,
 * and words the result for reports. A Comparison walks settings, channel tables and SMS numbers in
 * a fixed order and collects Difference records with the page, row, caption, keyword, both values
 * and the start of the line that sends the change. The other functions filter those records, word
 * them with raw codes or with page names, or gather their lines in ChangedLines. Secrets are
 * masked while the records are built, so the wording functions receive only the mask.
 */
#include "script/ConfigurationCompare.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "model/ChannelSchemas.h"
#include "model/SettingsRegistry.h"
#include "script/ScriptWriter.h"

namespace strandix {

namespace {

// A secret is never shown: a value that is set appears as a mask.
constexpr std::string_view kSecretMask = "********";
constexpr std::string_view kReadOnlyMark = " (read-only)";
constexpr std::string_view kFlagOn = "on";
constexpr std::string_view kFlagOff = "off";

// The pages of the channel tables and the names of their rows ("AIN3", "O12", "P4", "T5").
constexpr std::string_view kEwsPage = "EWS";
constexpr std::string_view kSmsRowPrefix = "T";
constexpr std::string_view kSmsCaption = "SMS Phone Number";

// Whether a keyword setting is a setting of the logger that a retrieve reads back: written to
// the setup file or sent, and neither the clock (typed date and time) nor unreported.
bool Counts(const Setting& setting) {
  return setting.HoldsValue() && (setting.fileLine != 0 || setting.sendOrder != 0) &&
         setting.sendStage != SendStage::Clock && setting.reported;
}

// The keyword settings that count, in the setup file's order: those before the channel tables,
// then those after them, then the ones only a send carries (in send order).
enum class Place { BeforeTables, AfterTables };

// The two places split the counting rows between them: a row is returned for exactly one place, so
// calling this once for each reports no setting twice.
std::vector<const Setting*> SettingsAt(Place place) {
  std::vector<const Setting*> rows;
  for (const Setting& setting : AllSettings()) {
    if (!Counts(setting)) continue;
    // A setting without a file line goes after the tables, together with those at file line
    // kSetupScriptLines - 2 or later.
    const bool afterTables = setting.fileLine == 0 || setting.fileLine >= kSetupScriptLines - 2;
    if (afterTables == (place == Place::AfterTables)) rows.push_back(&setting);
  }
  // Counts guarantees a send order of at least 1 where the file line is 0, so a send-only setting
  // sorts behind file line kSetupScriptLines.
  const auto key = [](const Setting* s) { return s->fileLine != 0 ? s->fileLine : kSetupScriptLines + s->sendOrder; };
  std::stable_sort(rows.begin(), rows.end(), [&key](const Setting* a, const Setting* b) { return key(a) < key(b); });
  return rows;
}

// The start of a channel line: "a 3".
std::string ChannelLineStart(char letter, int number) { return std::string(1, letter) + " " + std::to_string(number); }

// Appends to `out` in the order its methods are called, which becomes the order of the report. It
// keeps references, so both configurations must outlive it.
class Comparison {
 public:
  Comparison(const LoggerConfiguration& a, const LoggerConfiguration& b) : a_(a), b_(b) {}

  // Each setting in the form a send writes it; a setting no send carries in its file form.
  void Settings(Place place) {
    for (const Setting* setting : SettingsAt(place)) {
      // Written values are compared, not fields, so a difference the form drops is no difference:
      // as Decimal3, 1.0001 and 1.0002 are both "1.000".
      Text valueA = SettingValue(*setting, setting->sendForm, a_.settings);
      Text valueB = SettingValue(*setting, setting->sendForm, b_.settings);
      if (valueA == valueB) continue;
      if (setting->secret) {
        // Masking has to follow the comparison. Two different passwords both turn into the mask,
        // and masking first would make them look equal.
        valueA = Masked(std::move(valueA));
        valueB = Masked(std::move(valueB));
      }
      const bool sent = setting->sendStage != SendStage::None;
      // The last member is the line to send; it stays empty for a setting with no send stage. The
      // row name is empty because a setting belongs to no table.
      out.push_back({std::string(setting->page), std::string(), std::string(setting->caption),
                     std::string(setting->keyword), std::move(valueA), std::move(valueB),
                     sent ? std::string(setting->keyword) : std::string()});
    }
  }

  // Every column a written line of the row carries, row by row (a channel line is sent as the
  // file writes it).
  template <typename Row, std::size_t N>
  void Table(const TableSchema<Row>& table, const std::array<Row, N>& rowsA, const std::array<Row, N>& rowsB,
             std::string_view page, std::string_view rowPrefix) {
    for (int number = 1; number <= static_cast<int>(N); ++number) {
      for (const Column<Row>& column : table.columns) {
        // Row limits are 1-based and inclusive, like `number`; a write order of 0 marks a column
        // that written lines leave out.
        if (column.writeOrder == 0 || number < column.firstRow || number > column.lastRow) continue;
        Text valueA = ColumnValue(column, rowsA[number - 1]);
        Text valueB = ColumnValue(column, rowsB[number - 1]);
        if (valueA == valueB) continue;
        // The keyword is the table letter, a slash and the column key, three characters that
        // PageValue takes apart again. Changed columns of one row share their line: two changes in
        // row 3 of table "a" give two records, both with the line "a 3".
        out.push_back({std::string(page), std::string(rowPrefix) + std::to_string(number), std::string(column.caption),
                       std::string(1, table.letter) + "/" + std::string(1, column.key), std::move(valueA),
                       std::move(valueB), ChannelLineStart(table.letter, number)});
      }
    }
  }

  void SmsNumbers() {
    for (int n = 1; n <= kSmsNumbers; ++n) {
      const Text& phoneA = a_.smsNumbers[n - 1];
      const Text& phoneB = b_.smsNumbers[n - 1];
      if (phoneA == phoneB) continue;
      // The line holds the keyword and the number but not the phone, so it names which entry to
      // send and not its content.
      out.push_back({std::string(kEwsPage), std::string(kSmsRowPrefix) + std::to_string(n), std::string(kSmsCaption),
                     std::string(SmsNumberKeyword()), phoneA, phoneB,
                     std::string(SmsNumberKeyword()) + " " + std::to_string(n)});
    }
  }

  std::vector<Difference> out;

 private:
  // An empty value stays empty, so a report still tells a secret that is not set from one that is,
  // without giving away its length.
  static Text Masked(Text value) { return value.empty() ? value : Text(kSecretMask); }

  const LoggerConfiguration& a_;
  const LoggerConfiguration& b_;
};

// How a column of a table shows its compared value on the page.
struct ColumnShape {
  ColumnForm form;
  // Used by the Reference form alone, which puts it in front of the value.
  char prefix;
};

// Returns a shape without the row type, so that tables of different row types can be searched in
// one list. Columns that are not written are passed over, as Comparison::Table never reports them.
template <typename Row>
std::optional<ColumnShape> ShapeIn(const TableSchema<Row>& table, char letter, char key) {
  if (table.letter != letter) return std::nullopt;
  for (const Column<Row>& column : table.columns) {
    if (column.key == key && column.writeOrder != 0) return ColumnShape{column.form, column.prefix};
  }
  return std::nullopt;
}

std::optional<ColumnShape> ColumnShapeOf(char letter, char key) {
  // The lookups all run before the loop starts; a table with another letter answers with nothing,
  // and the first shape found wins.
  for (const auto& shape :
       {ShapeIn(kAnalogTable, letter, key), ShapeIn(kDigitalTable, letter, key), ShapeIn(kInternalTable, letter, key),
        ShapeIn(kSerialTable, letter, key), ShapeIn(kOutputTable, letter, key), ShapeIn(kPolynomialTable, letter, key),
        ShapeIn(kEwsTable, letter, key)}) {
    if (shape) return shape;
  }
  return std::nullopt;
}

// A value the list does not hold is shown as it stands, so an unexpected code remains visible.
std::string NameOfCode(CodeList codes, std::string_view value) {
  const Code* code = CodeOfCode(codes, value);
  return std::string(code != nullptr ? code->name : value);
}

std::string FlagCaption(std::string_view value) {
  return std::string(value == FlagValue(1) ? kFlagOn : value == FlagValue(0) ? kFlagOff : value);
}

std::string ColumnPageValue(const ColumnShape& shape, std::string_view value) {
  switch (shape.form) {
    case ColumnForm::Flag: return FlagCaption(value);
    case ColumnForm::Reference: return std::string(1, shape.prefix) + std::string(value);
    case ColumnForm::ComPort: return "COM" + std::string(value);
    case ColumnForm::Range: return NameOfCode(kRangeCodes, value);
    case ColumnForm::Polarity: return NameOfCode(kPolarityCodes, value);
    case ColumnForm::DigitalType: {
      // "C=1" is COUNT; "F=0" names no type.
      const std::string_view set = "=1";
      // The size test demands a code before the suffix: "C=1" leaves "C" to look up, while a bare
      // "=1" is returned unchanged.
      if (value.size() > set.size() && value.substr(value.size() - set.size()) == set) {
        return NameOfCode(kDigitalTypeCodes, value.substr(0, value.size() - set.size()));
      }
      return std::string(value);
    }
    // These forms show the script text itself. They are listed instead of covered by a default so
    // that a compiler can warn when a new form is not handled.
    case ColumnForm::Text:
    case ColumnForm::OutputInput:
    case ColumnForm::NotifyBits:
    case ColumnForm::Coefficient:
      break;
  }
  return std::string(value);
}

std::string SettingPageValue(const Setting& setting, std::string_view value) {
  if (setting.secret) return std::string(value);
  // The send form decides, because Comparison::Settings wrote the value in that form. With
  // kDataFormatCodes, for example, "3" is shown as "JSON".
  switch (setting.sendForm) {
    case ValueForm::Coded:
    case ValueForm::Choice:
      return NameOfCode(setting.codes, value);
    case ValueForm::Flag:
    case ValueForm::StrictFlag:
      return FlagCaption(value);
    default:
      return std::string(value);
  }
}

}  // namespace

std::vector<Difference> CompareConfigurations(const LoggerConfiguration& a, const LoggerConfiguration& b) {
  Comparison compare(a, b);
  compare.Settings(Place::BeforeTables);
  compare.Table(kAnalogTable, a.analog, b.analog, "Analog", "AIN");
  compare.Table(kDigitalTable, a.digital, b.digital, "Digital", "DIN");
  compare.Table(kInternalTable, a.internal, b.internal, "Internal", "IIN");
  compare.Table(kSerialTable, a.serial, b.serial, "Serial", "SIN");
  compare.Table(kOutputTable, a.outputs, b.outputs, "Output", "O");
  compare.Table(kEwsTable, a.ews, b.ews, kEwsPage, "EWS");
  compare.Table(kPolynomialTable, a.polynomials, b.polynomials, "Output", "P");
  compare.SmsNumbers();
  compare.Settings(Place::AfterTables);
  // A member is not moved implicitly on return, so without std::move the whole list would be
  // copied.
  return std::move(compare.out);
}

std::vector<Difference> SendableDifferences(const std::vector<Difference>& differences) {
  std::vector<Difference> sendable;
  std::copy_if(differences.begin(), differences.end(), std::back_inserter(sendable),
               [](const Difference& d) { return d.Sendable(); });
  return sendable;
}

// A table change reads "Analog / AIN3 / caption: 1 -> 2"; a setting has no row and reads "System /
// caption: 1 -> 2".
std::string DifferenceLine(const Difference& difference) {
  std::string line = difference.page + " / ";
  if (!difference.row.empty()) line += difference.row + " / ";
  line += difference.field + ": " + difference.a + " -> " + difference.b;
  if (!difference.Sendable()) line += kReadOnlyMark;
  return line;
}

std::string PageValue(const Difference& difference, std::string_view value) {
  const std::string& keyword = difference.keyword;
  // Tells a channel column from a setting by the form Comparison::Table gives its keyword. When no
  // column or setting matches, the value is returned unchanged.
  if (keyword.size() == 3 && keyword[1] == '/') {
    const std::optional<ColumnShape> shape = ColumnShapeOf(keyword[0], keyword[2]);
    return shape ? ColumnPageValue(*shape, value) : std::string(value);
  }
  const Setting* setting = FindSetting(keyword);
  return setting != nullptr ? SettingPageValue(*setting, value) : std::string(value);
}

std::string PageDifferenceLine(const Difference& difference) {
  // Only a copy gets page names; the caller's record keeps the values as a script writes them.
  Difference shown = difference;
  shown.a = PageValue(difference, difference.a);
  shown.b = PageValue(difference, difference.b);
  return DifferenceLine(shown);
}

ChangedLines::ChangedLines(const std::vector<Difference>& differences) {
  const std::string_view ewsSwitch = SettingSentAt(SendStage::Final).keyword;
  // The trailing space ends the letter, so a setting keyword that merely begins with the same
  // letter does not match.
  const std::string ewsRule = std::string(1, kEwsTable.letter) + " ";
  const std::string smsNumber = std::string(SmsNumberKeyword()) + " ";
  for (const Difference& difference : differences) {
    if (!difference.Sendable()) continue;
    // Counts changes, not lines: three changed columns of one channel add three, though they share
    // one line.
    ++count_;
    const std::string& line = difference.line;
    lines_.insert(line);
    // The switch is compared whole because a setting's line is its keyword alone; rules and SMS
    // numbers carry a row number after the prefix, so only their start is tested.
    if (line == ewsSwitch || line.rfind(ewsRule, 0) == 0 || line.rfind(smsNumber, 0) == 0) earlyWarning_ = true;
  }
}

std::vector<Difference> NotTaken(const LoggerConfiguration& sent, const LoggerConfiguration& readBack) {
  // The argument order matters: `sent` becomes the left value and `readBack` the right, matching
  // the "(sent -> logger)" heading of VerificationReport.
  return SendableDifferences(CompareConfigurations(sent, readBack));
}

std::string VerificationReport(std::size_t changes, const std::vector<Difference>& notTaken) {
  // `changes` is used only when nothing was refused: 0, 1 and 2 give the three wordings. Otherwise
  // the heading counts the refused settings, and each follows on its own line without a final line
  // break.
  if (notTaken.empty()) {
    if (changes == 0) return "Nothing to verify: no setting was changed";
    if (changes == 1) return "1 change verified";
    return "All " + std::to_string(changes) + " changes verified";
  }
  std::string report = "The logger did not take " + std::to_string(notTaken.size()) +
                       (notTaken.size() == 1 ? " setting" : " settings") + " (sent -> logger):";
  for (const Difference& difference : notTaken) report.append("\n").append(DifferenceLine(difference));
  return report;
}

}  // namespace strandix
