#pragma once
// Every keyword setting of the setup-script language, described once.
//
// A row names the keyword of a line (keyword, space, value), the model fields the line carries, how
// the value is written and read, its JSON name, where the line sits in the setup file and in the
// send job's plan, whether its value is a secret, its page caption and its defaults. The script
// writer and parser, the send plan, the JSON form and the defaults walk this table, so adding a
// setting is adding one row, and a comparison or a partial send can walk it too.
//
// The table is in model order (the order of the fields of LoggerSettings), which is also the
// order of the JSON form.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "model/FieldRules.h"
#include "model/LoggerConfiguration.h"

namespace strandix {

// How a value is written as text and read back.
enum class ValueForm : std::uint8_t {
  Text,              // the text as it stands
  Integer,           // "%d" of a signed 32-bit field
  Unsigned,          // "%d" of an unsigned 32-bit field taken as signed, as the logger reads it
  UnsignedWhole,     // the unsigned 32-bit value in decimal
  Byte,              // "%d" of an 8-bit field; reading keeps the low 8 bits of the number
  Decimal3,          // a float with three decimals ("%1.3f")
  Flag,              // "1" when the flag holds 1, else "0"; reads "0" as 0 and anything else as 1
  StrictFlag,        // written as Flag; reads only "0" and "1" and ignores anything else
  Coded,             // a name of the row's code list as its code; any other text unchanged, both ways
  Choice,            // the first name of the row's two-entry list as its code, any other text as
                     // the second code; reads only the two codes
  ZeroOrOne,         // text: "0" when exactly "0", otherwise "1"; read as it stands
  OneOrZero,         // text: "1" when exactly "1", otherwise "0"; read as it stands
  HourMinute,        // two unsigned fields as "%d:%d:00"; read from "h:m:..."
  DayMonthYear,      // three texts "d.m.y"
  HourMinuteSecond,  // three texts "h:m:s"
  SerialNumber,      // text; reading it also names the logger model (pcLink.deviceName)
  WholeLine,         // read: the whole line from the keyword on
  Blank,             // written as two spaces whatever the field holds; read as text
  Marker,            // a line whose presence sets the field to "1"; its keyword has no space after it
  Ignored,           // a line that is read and has no effect
  SmsTable,          // the keyword of the SMS number table (keyword, number, phone)
};

// A code list: the names a page shows and the codes a script carries.
struct Code {
  std::string_view name;
  std::string_view code;
};
using CodeList = std::span<const Code>;

inline constexpr std::array<Code, 5> kDataFormatCodes{
    {{"Default", "0"}, {"CSV", "1"}, {"JSON", "3"}, {"InfoClimat", "4"}, {"SPM01", "5"}}};
inline constexpr std::array<Code, 3> kReportServerTypeCodes{
    {{"UDP", "0"}, {"TCPIP", "1"}, {"HTTP", "2"}}};
inline constexpr std::array<Code, 3> kDisplaySizeCodes{
    {{"Small (6 lines)", "1"}, {"Medium (3 lines)", "2"}, {"Large (1 line)", "3"}}};
inline constexpr std::array<Code, 2> kModemModeCodes{{{"EMAIL", "0"}, {"FTP", "1"}}};

// The code of a name, or nothing when the list does not hold it; and the other way round.
const Code* CodeOfName(CodeList codes, std::string_view name);
const Code* CodeOfCode(CodeList codes, std::string_view code);

// One model field a line carries.
using SettingMember = std::variant<Text LoggerSettings::*, std::int32_t LoggerSettings::*,
                                   std::uint32_t LoggerSettings::*, std::uint8_t LoggerSettings::*,
                                   float LoggerSettings::*>;

struct SettingField {
  std::string_view jsonName{};
  SettingMember member{};
  const char* onNew = nullptr;       // its value in a new configuration; nullptr: left as it is
  const char* onRetrieve = nullptr;  // its value before a retrieve; nullptr: left as it is
};

// Where the send job sends a line: in the run of settings before the channel tables, after them,
// after the SMS numbers, as the clock lines, as the rate change that ends the first phase, or as
// the final switch after the configuration is stored.
enum class SendStage : std::uint8_t { None, BeforeTables, AfterTables, AfterSms, Clock, Rate, Final };

// The control a page shows a setting with; a setting of several fields gets one per field, side
// by side in one cell.
enum class PageControl : std::uint8_t {
  None,      // not shown by a page built from the table
  Edit,      // an edit box
  ReadOnly,  // an edit box that shows the value and cannot be edited
  Masked,    // an edit box that shows a placeholder character for every character
  DropDown,  // a drop-down with an edit field, offering `choices` or else the names of `codes`
  CheckBox,  // a check box of a flag: ticked is 1
};

// Where a page shows a setting and how. A page's group boxes hold one or more columns of rows;
// a row is the caption, the control and the unit label after it.
struct PagePlace {
  std::string_view group{};     // the caption of the group box
  int column = 0;               // the column of rows in the group, from 0 at the left
  int row = 0;                  // the row in that column, from 0 at the top
  PageControl control = PageControl::None;
  std::string_view unit{};      // the unit label after the control; empty: none
  std::array<int, 3> widths{};  // the width of each field's box in pixels; 0: the page's width
  int span = 1;                 // the grid columns the control covers: boxes side by side that are
                                // wider than one box also cover the unit column
  unsigned disabled = 0;        // bit n: field n's control shows its value and cannot be changed
  int bindOrder = 0;            // its place in the page's binding order, which decides the
                                // failed conversion a store reports when several fail
  std::span<const std::string_view> choices{};
  std::optional<CheckedField> check{};  // the field rule its edit box follows
};

struct Setting {
  std::string_view keyword{};
  ValueForm form = ValueForm::Text;  // in the setup file, and when read
  ValueForm sendForm = form;         // on the wire
  std::array<SettingField, 3> fields{};
  int fieldCount = 1;
  CodeList codes{};
  std::string_view units{};  // trailing characters of this set are dropped from a value read
  int fileLine = 0;        // 1-based line of the setup file; 0: not written there
  int fileLineAgain = 0;   // a second line with the same setting (0: none)
  SendStage sendStage = SendStage::None;
  int sendOrder = 0;       // 1-based place among all setting lines of a send; 0: not sent
  int progress = -1;       // the send job's progress position after the line; -1: none
  int searchRank = 0;      // the order in which the parser looks for keywords (see ScriptParser)
  bool secret = false;     // a failed line is reported by its keyword alone
  bool reported = true;    // a retrieve reads it back (the logger never gives the secure password)
  std::string_view page{};     // the page that shows it ("System", "Modem", "Extra")
  std::string_view caption{};  // the caption beside it there
  PagePlace place{};           // where and how that page shows it

  std::span<const SettingField> Fields() const { return {fields.data(), static_cast<std::size_t>(fieldCount)}; }
  // Whether the row holds values (markers and ignored lines only name a keyword).
  bool HoldsValue() const {
    return form != ValueForm::Marker && form != ValueForm::Ignored && form != ValueForm::SmsTable;
  }
};

// Every row, in model order.
std::span<const Setting> AllSettings();

// The row of a keyword, or nullptr.
const Setting* FindSetting(std::string_view keyword);

// The row that carries a field (&LoggerSettings::measInterval, ...), or nullptr; a page can take
// its caption from it.
const Setting* SettingOfField(const SettingMember& member);

// The keyword of the SMS number lines (keyword, number, phone number).
std::string_view SmsNumberKeyword();

// The row of the setting a stage sends alone (Clock holds two: pass which, 0 or 1).
const Setting& SettingSentAt(SendStage stage, int which = 0);

// Which starting values ResetSettingFields writes.
enum class SettingsReset { New, Retrieve };

// Writes each field's starting value (onNew or onRetrieve); fields without one keep theirs.
void ResetSettingFields(LoggerSettings& settings, SettingsReset which);

// Sets a field from text as the parser reads numbers (a leading integer or decimal number).
void AssignFieldText(LoggerSettings& settings, const SettingMember& member, std::string_view text);

}  // namespace strandix
