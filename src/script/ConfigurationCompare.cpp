#include "script/ConfigurationCompare.h"

#include <algorithm>
#include <string_view>

#include "model/ChannelSchemas.h"
#include "model/SettingsRegistry.h"
#include "script/ScriptWriter.h"

namespace strandix {

namespace {

// A secret is never shown: a value that is set appears as a mask.
constexpr std::string_view kSecretMask = "********";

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

std::vector<const Setting*> SettingsAt(Place place) {
  std::vector<const Setting*> rows;
  for (const Setting& setting : AllSettings()) {
    if (!Counts(setting)) continue;
    const bool afterTables = setting.fileLine == 0 || setting.fileLine >= kSetupScriptLines - 2;
    if (afterTables == (place == Place::AfterTables)) rows.push_back(&setting);
  }
  const auto key = [](const Setting* s) { return s->fileLine != 0 ? s->fileLine : kSetupScriptLines + s->sendOrder; };
  std::stable_sort(rows.begin(), rows.end(), [&key](const Setting* a, const Setting* b) { return key(a) < key(b); });
  return rows;
}

class Comparison {
 public:
  Comparison(const LoggerConfiguration& a, const LoggerConfiguration& b) : a_(a), b_(b) {}

  void Settings(Place place) {
    for (const Setting* setting : SettingsAt(place)) {
      Text valueA = SettingValue(*setting, setting->form, a_.settings);
      Text valueB = SettingValue(*setting, setting->form, b_.settings);
      if (valueA == valueB) continue;
      if (setting->secret) {
        valueA = Masked(std::move(valueA));
        valueB = Masked(std::move(valueB));
      }
      out.push_back({std::string(setting->page), std::string(), std::string(setting->caption),
                     std::string(setting->keyword), std::move(valueA), std::move(valueB)});
    }
  }

  // Every column a written line of the row carries, row by row.
  template <typename Row, std::size_t N>
  void Table(const TableSchema<Row>& table, const std::array<Row, N>& rowsA, const std::array<Row, N>& rowsB,
             std::string_view page, std::string_view rowPrefix) {
    for (int number = 1; number <= static_cast<int>(N); ++number) {
      for (const Column<Row>& column : table.columns) {
        if (column.writeOrder == 0 || number < column.firstRow || number > column.lastRow) continue;
        Text valueA = ColumnValue(column, rowsA[number - 1]);
        Text valueB = ColumnValue(column, rowsB[number - 1]);
        if (valueA == valueB) continue;
        out.push_back({std::string(page), std::string(rowPrefix) + std::to_string(number), std::string(column.caption),
                       std::string(1, table.letter) + "/" + std::string(1, column.key), std::move(valueA),
                       std::move(valueB)});
      }
    }
  }

  void SmsNumbers() {
    for (int n = 1; n <= kSmsNumbers; ++n) {
      const Text& phoneA = a_.smsNumbers[n - 1];
      const Text& phoneB = b_.smsNumbers[n - 1];
      if (phoneA == phoneB) continue;
      out.push_back({std::string(kEwsPage), std::string(kSmsRowPrefix) + std::to_string(n), std::string(kSmsCaption),
                     std::string(SmsNumberKeyword()), phoneA, phoneB});
    }
  }

  std::vector<Difference> out;

 private:
  static Text Masked(Text value) { return value.empty() ? value : Text(kSecretMask); }

  const LoggerConfiguration& a_;
  const LoggerConfiguration& b_;
};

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
  return std::move(compare.out);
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
  for (const Difference& difference : notTaken) report.append("\n").append(DifferenceLine(difference));
  return report;
}

}  // namespace strandix
