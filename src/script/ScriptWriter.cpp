/*
 * Turns a configuration into setup lines in the language that ParseScript reads. Small encoders
 * produce the value of one field, schema tables decide which fields a line carries and in what
 * order, and the line functions put keyword or table letter in front. SetupScriptLines then sets
 * these lines at fixed positions, and WriteSetupScript converts each one to bytes only as it goes
 * out. The functions keep no state between calls and only read the configuration, so single lines
 * can be built in any order.
 */
#include "script/ScriptWriter.h"

#include <algorithm>

#include "model/Numbers.h"
#include "model/Text.h"

namespace strandix {

namespace {

// Drops the first count characters (code points) of a text.
Text DropCharacters(std::string_view text, int count) {
  std::size_t i = 0;
  for (int dropped = 0; dropped < count && i < text.size(); ++dropped) {
    // One step passes a lead byte and then its UTF-8 continuation bytes (10xxxxxx), so a
    // multi-byte character counts once and is never split. A text shorter than count gives an
    // empty result: "COM" with count 3 becomes "".
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return Text(text.substr(i));
}

// A channel line built piece by piece: "a 9", then ", M=0", ", U=1", ...
class ChannelLineBuilder {
 public:
  ChannelLineBuilder(char table, int row) : line_(1, table) {
    line_ += ' ';
    line_ += FormatInteger(row);
  }
  ChannelLineBuilder& Pair(char key, std::string_view value) {
    line_ += ", ";
    line_ += key;
    line_ += '=';
    line_ += value;
    return *this;
  }
  ChannelLineBuilder& Raw(std::string_view pair) {
    line_ += ", ";
    line_ += pair;
    return *this;
  }
  // Moves the line out, so the builder must not be used after this call.
  Text Done() { return std::move(line_); }

 private:
  Text line_;
};

}  // namespace

std::string_view FlagValue(Flag flag) { return flag == 1 ? "1" : "0"; }

// The name is looked up in the code table and its code read as a number: "78" gives 6. An unknown
// name takes the first entry's code.
int RangeCode(std::string_view range) {
  const Code* code = CodeOfName(kRangeCodes, range);
  return ReadInteger(code != nullptr ? code->code : kRangeCodes.front().code);
}

std::string_view PolarityValue(std::string_view polarity) {
  return polarity == kPolarityCodes[1].name ? kPolarityCodes[1].code : kPolarityCodes[0].code;
}

// The key itself names the mode, so key and value come back as one pair. The fallback pair sets no
// mode when read: ApplyColumn acts only on a value of "1" and leaves the row's type as it was.
Text DigitalTypePair(std::string_view type) {
  const Code* code = CodeOfName(kDigitalTypeCodes, type);
  return code != nullptr ? Text(code->code) + "=1" : Text(kDigitalTypeCodes.front().code) + "=0";
}

Text ReferenceNumber(std::string_view reference) { return DropCharacters(reference, 1); }

Text ComPortNumber(std::string_view comPort) { return DropCharacters(comPort, 3); }

// Without a "_" find returns npos, and substr then keeps the whole input.
Text OutputInputValue(std::string_view input) {
  if (!input.empty() && input.front() == 'S') return Text(input);
  return Text(input.substr(0, input.find('_')));
}

// The highest index is written first, mirroring how ApplyColumn reads the bits. With only
// notify[0] set, the text is fifteen "0" and a final "1".
Text NotifyBits(const std::array<Flag, kSmsNumbers>& notify) {
  Text bits;
  for (int j = 0; j < kSmsNumbers; ++j) bits += FlagValue(notify[kSmsNumbers - 1 - j]);
  return bits;
}

// The space stays even when the value is empty, because the parser's search text for a setting
// other than a marker includes it. Without it the line would not be recognised and an emptied
// field would keep its old value on reading.
Text KeywordLine(std::string_view keyword, std::string_view value) {
  Text line;
  line.reserve(keyword.size() + 1 + value.size());
  line += keyword;
  line += ' ';
  line += value;
  return line;
}

namespace {

// T must be the type the setting's member pointer really has: std::get throws
// std::bad_variant_access on a mismatch. A form passed to SettingValue must therefore fit the
// setting's fields.
template <typename T>
const T& FieldValue(const LoggerSettings& settings, const Setting& setting, int index = 0) {
  return settings.*std::get<T LoggerSettings::*>(setting.fields[index].member);
}

const Text& TextValue(const LoggerSettings& settings, const Setting& setting, int index = 0) {
  return FieldValue<Text>(settings, setting, index);
}

}  // namespace

Text SettingValue(const Setting& setting, ValueForm form, const LoggerSettings& settings) {
  switch (form) {
    case ValueForm::Text:
    case ValueForm::SerialNumber:
    case ValueForm::WholeLine:
      return TextValue(settings, setting);
    case ValueForm::Integer:
      return FormatInteger(FieldValue<std::int32_t>(settings, setting));
    // Written through a signed cast, so 4294967295 comes out as -1; UnsignedWhole below writes the
    // same value in full.
    case ValueForm::Unsigned:
      return FormatInteger(static_cast<std::int32_t>(FieldValue<std::uint32_t>(settings, setting)));
    case ValueForm::UnsignedWhole:
      return FormatInteger(FieldValue<std::uint32_t>(settings, setting));
    case ValueForm::Byte:
      return FormatInteger(FieldValue<std::uint8_t>(settings, setting));
    case ValueForm::Decimal3:
      return FormatFixed3(FieldValue<float>(settings, setting));
    case ValueForm::Flag:
    case ValueForm::StrictFlag:
      return Text(FlagValue(FieldValue<Flag>(settings, setting)));
    // A text that is not a known name is written as it stands, matching the parser, which keeps an
    // unknown code as the field's text.
    case ValueForm::Coded: {
      const Text& name = TextValue(settings, setting);
      const Code* code = CodeOfName(setting.codes, name);
      return code != nullptr ? Text(code->code) : name;
    }
    // Two values only: whatever is not the first name gets the second code.
    case ValueForm::Choice:
      return Text(TextValue(settings, setting) == setting.codes[0].name ? setting.codes[0].code
                                                                         : setting.codes[1].code);
    // This form and the next differ in their default: an empty text is written as "1" here and as
    // "0" by OneOrZero.
    case ValueForm::ZeroOrOne:
      return TextValue(settings, setting) == "0" ? "0" : "1";
    case ValueForm::OneOrZero:
      return TextValue(settings, setting) == "1" ? "1" : "0";
    // The closing ":00" is needed for reading back: TakeBefore returns a part only when a
    // separator follows it, so without the second colon the minute would be read as empty.
    case ValueForm::HourMinute:
      // "%d" of the unsigned fields, as the logger and the parser take them.
      return FormatInteger(static_cast<std::int32_t>(FieldValue<std::uint32_t>(settings, setting, 0))) + ":" +
             FormatInteger(static_cast<std::int32_t>(FieldValue<std::uint32_t>(settings, setting, 1))) + ":00";
    case ValueForm::DayMonthYear:
      return TextValue(settings, setting, 0) + "." + TextValue(settings, setting, 1) + "." +
             TextValue(settings, setting, 2);
    case ValueForm::HourMinuteSecond:
      return TextValue(settings, setting, 0) + ":" + TextValue(settings, setting, 1) + ":" +
             TextValue(settings, setting, 2);
    case ValueForm::Blank:
      return "  ";
    case ValueForm::Marker:
    case ValueForm::Ignored:
    case ValueForm::SmsTable:
      break;
  }
  return Text();
}

Text SettingLine(const Setting& setting, ValueForm form, const LoggerSettings& settings) {
  return KeywordLine(setting.keyword, SettingValue(setting, form, settings));
}

Text SmsNumberLine(int number, std::string_view phone) {
  return KeywordLine(SmsNumberKeyword(), FormatInteger(number) + " " + Text(phone));
}

namespace {

// The line of one row: the columns its row carries, in their written order.
template <typename Row>
Text TableLine(const TableSchema<Row>& table, const Row& row, int number) {
  ChannelLineBuilder line(table.letter, number);
  // Columns are written by writeOrder, not by their place in the schema. Two columns may share an
  // order number if their row ranges do not overlap, which lets analog rows 1..8 and 9..20 carry
  // different keys. An order outside 1..columns.size() is never written.
  for (int order = 1; order <= static_cast<int>(table.columns.size()); ++order) {
    for (const Column<Row>& column : table.columns) {
      if (column.writeOrder != order || number < column.firstRow || number > column.lastRow) continue;
      if (column.form == ColumnForm::DigitalType) {
        line.Raw(ColumnValue(column, row));  // the key is part of the value
      } else {
        line.Pair(column.key, ColumnValue(column, row));
      }
    }
  }
  return line.Done();
}

}  // namespace

Text AnalogLine(const AnalogChannel& channel, int row) { return TableLine(kAnalogTable, channel, row); }
Text DigitalLine(const DigitalChannel& channel, int row) { return TableLine(kDigitalTable, channel, row); }
Text InternalLine(const InternalChannel& channel, int row) { return TableLine(kInternalTable, channel, row); }
Text SerialLine(const SerialChannel& channel, int row) { return TableLine(kSerialTable, channel, row); }
Text OutputLine(const OutputChannel& channel, int row) { return TableLine(kOutputTable, channel, row); }
Text EwsLine(const EwsChannel& channel, int row) { return TableLine(kEwsTable, channel, row); }
Text PolynomialLine(const Polynomial& polynomial, int row) { return TableLine(kPolynomialTable, polynomial, row); }

std::optional<std::string> LineBytes(std::string_view line, std::string_view lineEnd) {
  std::optional<std::string> bytes = TextToSingleBytes(line);
  if (bytes) *bytes += lineEnd;
  return bytes;
}

std::vector<Text> SetupScriptLines(const LoggerConfiguration& config) {
  // The setting lines at their places; the channel tables, the SMS numbers and the two
  // "SaveConfig" lines fill the gap after the first run of settings.
  std::vector<Text> lines(kSetupScriptLines);
  int firstTableLine = 1;
  for (const Setting& setting : AllSettings()) {
    // A setting can stand at two places in the file; 0 means no place. Line numbers are 1-based,
    // hence the index line - 1.
    for (const int line : {setting.fileLine, setting.fileLineAgain}) {
      if (line == 0) continue;
      lines[line - 1] = SettingLine(setting, setting.form, config.settings);
      if (line < kSetupScriptLines - 2) firstTableLine = std::max(firstTableLine, line + 1);
    }
  }
  auto next = lines.begin() + (firstTableLine - 1);
  const auto put = [&next](Text line) { *next++ = std::move(line); };
  for (int row = 1; row <= kAnalogRows; ++row) put(AnalogLine(config.analog[row - 1], row));
  for (int row = 1; row <= kDigitalRows; ++row) put(DigitalLine(config.digital[row - 1], row));
  for (int row = 1; row <= kInternalRows; ++row) put(InternalLine(config.internal[row - 1], row));
  for (int row = 1; row <= kSerialRows; ++row) put(SerialLine(config.serial[row - 1], row));
  for (int row = 1; row <= kOutputRows; ++row) put(OutputLine(config.outputs[row - 1], row));
  for (int row = 1; row <= kEwsRows; ++row) put(EwsLine(config.ews[row - 1], row));
  for (int row = 1; row <= kPolynomialRows; ++row) put(PolynomialLine(config.polynomials[row - 1], row));
  for (int n = 1; n <= kSmsNumbers; ++n) put(SmsNumberLine(n, config.smsNumbers[n - 1]));
  lines[kSetupScriptLines - 3] = kSaveConfigLine;
  lines[kSetupScriptLines - 1] = kSaveConfigLine;
  return lines;
}

void WriteSetupScript(const LoggerConfiguration& config, std::ostream& out) {
  for (const Text& line : SetupScriptLines(config)) {
    // A line that cannot be converted is dropped together with its line end, so the file gets
    // shorter. Later lines still read correctly, since the parser goes by keyword and table letter
    // and not by position.
    if (const auto bytes = LineBytes(line, kFileLineEnd)) {
      out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    }
  }
}

}  // namespace strandix
