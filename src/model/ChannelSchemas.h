#pragma once
// The channel tables of the setup-script language as row schemas. A channel line is the table's
// letter, the row number and key=value pairs ("a 9, M=1, U=0, G=1, R=0, P=1, O=0"); a schema lists
// each column once: its key letter, the model field, how the value is written and read, its JSON
// name, where it sits in a written line, the rows whose lines carry it and its caption on the page.
// The line writer, the line parser and the JSON form walk these schemas.
//
// Columns are listed in model order (the order of the record's fields), which is the JSON order.

#include <array>
#include <span>
#include <string_view>
#include <variant>

#include "model/LoggerConfiguration.h"
#include "model/SettingsRegistry.h"

namespace strandix {

// How a column's value is written and read.
enum class ColumnForm : std::uint8_t {
  Text,         // the text as it stands
  Flag,         // "1" when the flag holds 1, else "0"; reads "0" as 0 and anything else as 1
  Reference,    // "P3" / "O12" written without its letter; read back with the column's prefix
  ComPort,      // "COM2" written as "2"; read back as "COM" + value
  Range,        // the range code of kRangeCodes (unknown: the first); reads only known codes
  Polarity,     // kPolarityCodes: the second name as its code, anything else as the first code;
                // reads the first code as the first name and anything else as the second
  DigitalType,  // the pair "F=1", "C=1" or "T=1" of kDigitalTypeCodes (unknown: "F=0");
                // reads any of the three keys with the value "1"
  OutputInput,  // written up to its first "_", except inputs beginning with "S"; read as it stands
  NotifyBits,   // sixteen "1"/"0" characters, T16 first; reads each "1" or "0" it finds
  Coefficient,  // a float with seven significant digits ("%1.7g")
};

// The range codes 1..8 of the analog ranges, the polarity codes and the digital counting modes.
inline constexpr std::array<Code, 8> kRangeCodes{{{"2500", "1"}, {"1250", "2"}, {"625", "3"}, {"312", "4"},
                                                  {"156", "5"}, {"78", "6"}, {"39", "7"}, {"19", "8"}}};
inline constexpr std::array<Code, 2> kPolarityCodes{{{"BIP", "0"}, {"UNIP", "1"}}};
inline constexpr std::array<Code, 3> kDigitalTypeCodes{{{"FREQ", "F"}, {"COUNT", "C"}, {"TIME", "T"}}};

using NotifyFlags = std::array<Flag, kSmsNumbers>;

template <typename Row>
using ColumnMember = std::variant<Text Row::*, Flag Row::*, float Row::*, NotifyFlags Row::*>;

template <typename Row>
struct Column {
  char key = 0;                  // its key letter in a line
  ColumnForm form = ColumnForm::Text;
  ColumnMember<Row> member{};
  std::string_view jsonName{};
  int writeOrder = 0;            // place among the pairs of a written line; 0: read, never written
  int firstRow = 1;              // the rows whose written lines carry it
  int lastRow = 1000;
  char prefix = 0;               // Reference: the letter a value read back gets
  std::string_view caption{};    // its column caption on the page ("" where the page has none)
};

template <typename Row>
struct TableSchema {
  char letter = 0;               // the first character of the table's lines
  std::span<const Column<Row>> columns;
};

namespace schema_detail {
template <typename Row, typename T>
constexpr Column<Row> Col(char key, ColumnForm form, T Row::*member, std::string_view jsonName, int writeOrder,
                          std::string_view caption, int firstRow = 1, int lastRow = 1000, char prefix = 0) {
  return {key, form, member, jsonName, writeOrder, firstRow, lastRow, prefix, caption};
}
using F = ColumnForm;
}  // namespace schema_detail

inline constexpr std::array<Column<AnalogChannel>, 8> kAnalogColumns = [] {
  using namespace schema_detail;
  using R = AnalogChannel;
  return std::array<Column<R>, 8>{
      Col('M', F::Flag, &R::measure, "measure", 1, "MEASURE"),
      Col('R', F::Flag, &R::ratio, "ratio", 5, "RATIO", kFixedRangeAnalogRows + 1),
      Col('V', F::Flag, &R::vect, "vect", 2, "VECT", 1, kFixedRangeAnalogRows),
      Col('G', F::Range, &R::range, "range", 4, "RANGE", kFixedRangeAnalogRows + 1),
      Col('U', F::Polarity, &R::polarity, "polarity", 3, "POLARITY", kFixedRangeAnalogRows + 1),
      Col('A', F::Text, &R::sensor, "sensor", 0, "SENSOR"),
      Col('P', F::Reference, &R::poly, "poly", 6, "POLY", 1, 1000, 'P'),
      Col('O', F::Reference, &R::output, "output", 7, "OUTPUT", 1, 1000, 'O'),
  };
}();

inline constexpr std::array<Column<DigitalChannel>, 5> kDigitalColumns = [] {
  using namespace schema_detail;
  using R = DigitalChannel;
  return std::array<Column<R>, 5>{
      Col('M', F::Flag, &R::measure, "measure", 1, "MEASURE"),
      Col('F', F::DigitalType, &R::type, "type", 2, "TYPE"),
      Col('A', F::Text, &R::sensor, "sensor", 0, "SENSOR"),
      Col('P', F::Reference, &R::poly, "poly", 3, "POLY", 1, 1000, 'P'),
      Col('O', F::Reference, &R::output, "output", 4, "OUTPUT", 1, 1000, 'O'),
  };
}();

inline constexpr std::array<Column<InternalChannel>, 5> kInternalColumns = [] {
  using namespace schema_detail;
  using R = InternalChannel;
  return std::array<Column<R>, 5>{
      Col('A', F::Text, &R::source, "source", 0, ""),
      Col('P', F::Reference, &R::poly, "poly", 3, "POLY", 1, 1000, 'P'),
      Col('O', F::Reference, &R::output, "output", 4, "OUTPUT", 1, 1000, 'O'),
      Col('B', F::Text, &R::input1, "input1", 1, "INPUT1"),
      Col('C', F::Text, &R::input2, "input2", 2, "INPUT2"),
  };
}();

inline constexpr std::array<Column<SerialChannel>, 8> kSerialColumns = [] {
  using namespace schema_detail;
  using R = SerialChannel;
  return std::array<Column<R>, 8>{
      Col('M', F::Flag, &R::measure, "measure", 1, "MEASURE"),
      Col('C', F::ComPort, &R::comPort, "comPort", 2, "COM"),
      Col('S', F::Text, &R::baud, "baud", 3, "BRATE"),
      Col('B', F::Text, &R::dataBits, "dataBits", 4, "BITS"),
      Col('P', F::Text, &R::parity, "parity", 5, "PARITY"),
      Col('T', F::Text, &R::stopBits, "stopBits", 6, "STOPB"),
      Col('D', F::Text, &R::driver, "driver", 7, "DRIVER"),
      Col('A', F::Text, &R::address, "address", 8, "ADDRESS"),
  };
}();

inline constexpr std::array<Column<OutputChannel>, 7> kOutputColumns = [] {
  using namespace schema_detail;
  using R = OutputChannel;
  return std::array<Column<R>, 7>{
      Col('I', F::OutputInput, &R::input, "input", 1, "INPUT"),
      Col('N', F::Flag, &R::min, "min", 2, "MIN"),
      Col('X', F::Flag, &R::max, "max", 3, "MAX"),
      Col('S', F::Flag, &R::sdev, "sdev", 4, "SDEV"),
      Col('V', F::Flag, &R::vect, "vect", 5, "VECT"),
      Col('P', F::Reference, &R::poly, "poly", 6, "POLY", 1, 1000, 'P'),
      Col('A', F::Text, &R::alias, "alias", 7, "ALIAS"),
  };
}();

inline constexpr std::array<Column<Polynomial>, 4> kPolynomialColumns = [] {
  using namespace schema_detail;
  using R = Polynomial;
  return std::array<Column<R>, 4>{
      Col('0', F::Coefficient, &R::a0, "a0", 1, "A0"),
      Col('1', F::Coefficient, &R::a1, "a1", 2, "A1"),
      Col('2', F::Coefficient, &R::a2, "a2", 3, "A2"),
      Col('3', F::Coefficient, &R::a3, "a3", 4, "A3"),
  };
}();

inline constexpr std::array<Column<EwsChannel>, 8> kEwsColumns = [] {
  using namespace schema_detail;
  using R = EwsChannel;
  return std::array<Column<R>, 8>{
      Col('I', F::Text, &R::input, "input", 1, "INPUT"),
      Col('T', F::Text, &R::type, "type", 2, "TYPE"),
      Col('E', F::Text, &R::measInterval, "measInterval", 3, "MEASINT"),
      Col('L', F::Text, &R::logInterval, "logInterval", 4, "LOGINT"),
      Col('M', F::Text, &R::modemInterval, "modemInterval", 5, "MODEMINT"),
      Col('A', F::Text, &R::alarm, "alarm", 6, "ALARM"),
      Col('U', F::Text, &R::units, "units", 7, "UNITS"),
      Col('B', F::NotifyBits, &R::notify, "notify", 8, "T1..T16"),
  };
}();

inline constexpr TableSchema<AnalogChannel> kAnalogTable{'a', kAnalogColumns};
inline constexpr TableSchema<DigitalChannel> kDigitalTable{'d', kDigitalColumns};
inline constexpr TableSchema<InternalChannel> kInternalTable{'i', kInternalColumns};
inline constexpr TableSchema<SerialChannel> kSerialTable{'s', kSerialColumns};
inline constexpr TableSchema<OutputChannel> kOutputTable{'o', kOutputColumns};
inline constexpr TableSchema<Polynomial> kPolynomialTable{'p', kPolynomialColumns};
inline constexpr TableSchema<EwsChannel> kEwsTable{'e', kEwsColumns};

}  // namespace strandix
