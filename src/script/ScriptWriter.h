#pragma once
// The setup-script language written out: the value encodings, every line type, and the whole
// 192-line file form. The send job builds its lines from the same functions, in its own order
// and with its own line end, so every encoding lives here once.
//
// Lines are built as configuration texts (UTF-8) without a line end; LineBytes turns a line into
// the 8-bit bytes that go to a file or to the logger.
//
// Line length: the logger's lines are nominally at most 127 bytes with the line end, and number
// lines have even smaller nominal limits. A value is never cut to fit (a cut name or number would
// be a wrong setting, written without a word): number lines are always written whole, and so are
// text lines longer than 127 bytes. Reading a setup file takes long lines whole (ReadSetupLines).

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/ChannelSchemas.h"
#include "model/LoggerConfiguration.h"
#include "model/Numbers.h"
#include "model/SettingsRegistry.h"

namespace strandix {

inline constexpr int kSetupScriptLines = 192;
inline constexpr std::string_view kFileLineEnd = "\r\n";

// ---- value encodings ----

// "1" when the flag holds 1, "0" for any other value.
std::string_view FlagValue(Flag flag);

// The range code 1..8 of "2500", "1250", "625", "312", "156", "78", "39", "19"; 1 for any other text.
int RangeCode(std::string_view range);

// "1" when polarity is exactly "UNIP", otherwise "0".
std::string_view PolarityValue(std::string_view polarity);

// "F=1", "C=1" or "T=1" for "FREQ", "COUNT", "TIME"; "F=0" for anything else.
Text DigitalTypePair(std::string_view type);

// A reference without its first character ("P3" -> "3", "O0" -> "0").
Text ReferenceNumber(std::string_view reference);

// A serial comPort without its first three characters ("COM2" -> "2").
Text ComPortNumber(std::string_view comPort);

// The I value of an output line: the input up to its first "_", except inputs beginning with
// "S", which are written whole ("A3_PT100" -> "A3", "S2_TEMP" stays).
Text OutputInputValue(std::string_view input);

// Sixteen "1"/"0" characters; character j is notify[15 - j] (T16 first, T1 last).
Text NotifyBits(const std::array<Flag, kSmsNumbers>& notify);

// The value of a setting as a line carries it, in the given form (the row's file form or its
// send form, see SettingsRegistry.h).
Text SettingValue(const Setting& setting, ValueForm form, const LoggerSettings& settings);

// The value of a channel column as a written line carries it ("4" for the polynomial "P4").
template <typename Row>
Text ColumnValue(const Column<Row>& column, const Row& row) {
  switch (column.form) {
    case ColumnForm::Text: return row.*std::get<Text Row::*>(column.member);
    case ColumnForm::Flag: return Text(FlagValue(row.*std::get<Flag Row::*>(column.member)));
    case ColumnForm::Reference: return ReferenceNumber(row.*std::get<Text Row::*>(column.member));
    case ColumnForm::ComPort: return ComPortNumber(row.*std::get<Text Row::*>(column.member));
    case ColumnForm::Range: return FormatInteger(RangeCode(row.*std::get<Text Row::*>(column.member)));
    case ColumnForm::Polarity: return Text(PolarityValue(row.*std::get<Text Row::*>(column.member)));
    case ColumnForm::DigitalType: return DigitalTypePair(row.*std::get<Text Row::*>(column.member));
    case ColumnForm::OutputInput: return OutputInputValue(row.*std::get<Text Row::*>(column.member));
    case ColumnForm::NotifyBits: return NotifyBits(row.*std::get<NotifyFlags Row::*>(column.member));
    case ColumnForm::Coefficient: return FormatGeneral7(row.*std::get<float Row::*>(column.member));
  }
  return Text();
}

// ---- lines, without their line end ----

// keyword, one space, value (the keyword and a space for an empty value).
Text KeywordLine(std::string_view keyword, std::string_view value);

// The line of a setting: its keyword, one space and its value in the given form.
Text SettingLine(const Setting& setting, ValueForm form, const LoggerSettings& settings);

Text SmsNumberLine(int number, std::string_view phone);         // keyword, " %d ", phone

inline constexpr std::string_view kSaveConfigLine = "SaveConfig";

// Channel lines, each written as its table's schema says (ChannelSchemas.h); row is 1-based.
Text AnalogLine(const AnalogChannel& channel, int row);  // rows 1..8: M V P O; 9..20: M U G R P O
Text DigitalLine(const DigitalChannel& channel, int row);
Text InternalLine(const InternalChannel& channel, int row);
Text SerialLine(const SerialChannel& channel, int row);
Text OutputLine(const OutputChannel& channel, int row);
Text EwsLine(const EwsChannel& channel, int row);
Text PolynomialLine(const Polynomial& polynomial, int row);  // "p %d, 0=%1.7g, ..., 3=%1.7g"

// The 8-bit bytes of a line followed by lineEnd, or nothing when the line holds a character
// above 255 (such a line is written as nothing).
std::optional<std::string> LineBytes(std::string_view line, std::string_view lineEnd);

// ---- the file form ----

// The 192 lines of the file form, in file order, without line ends.
std::vector<Text> SetupScriptLines(const LoggerConfiguration& config);

// Writes the file form: every line with "\r\n". Reads the configuration and changes nothing.
// Errors of the stream are left in its state for the caller.
void WriteSetupScript(const LoggerConfiguration& config, std::ostream& out);

}  // namespace strandix
