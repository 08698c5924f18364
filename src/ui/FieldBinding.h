#pragma once
// One binding ties one control of a page to one field of the configuration.
//
// A page never copies values by hand: it lists its bindings, in its binding order, as data,
// and CPageView::LoadPage / StorePage walk that list. Each Bind* helper below is one kind of
// binding with its own conversion:
//
//   BindText   QLineEdit or editable QComboBox  <->  Text      (the text unchanged)
//   BindFlag   QCheckBox                        <->  Flag      (ticked = 1, clear = 0)
//   BindInt32  QLineEdit                        <->  int32     ("%d",  "Enter an integer.")
//   BindUInt32 QLineEdit                        <->  uint32    ("%u",  "Enter a positive integer.")
//   BindUInt8  QLineEdit                        <->  uint8     ("%u" then <= 255,
//                                                              "Enter an integer between 0 and 255.")
//   BindFloat  QLineEdit                        <->  float     ("%g" with as many digits as
//                                                              the value needs, "Enter a number.")
//
// The field is named by a small accessor, e.g.
//   BindText(sensorBox, [row](LoggerConfiguration& c) -> Text& { return c.analog[row].sensor; })
// or, with the macros below: BindInt32(box, FIELD(settings.measInterval)) for a field of the
// configuration, BindText(sensorBox, ROW_FIELD(analog, row, sensor)) for a field of a table row.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/LoggerConfiguration.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace strandix {

template <class T>
using FieldAccess = std::function<T&(LoggerConfiguration&)>;

// An accessor for a field of the configuration given by its path, e.g. FIELD(pcLink.comPort).
#define FIELD(path) ([](::strandix::LoggerConfiguration& c) -> auto& { return c.path; })

// An accessor for a field of one row (0-based) of a table, e.g. ROW_FIELD(outputs, row, alias).
#define ROW_FIELD(table, row, field) \
  ([index = (row)](::strandix::LoggerConfiguration& c) -> auto& { return c.table[index].field; })

enum class BindingKind { Text, Flag, Int32, UInt32, UInt8, Float };

// The messages of a failed store, one per numeric kind.
inline constexpr const char* kEnterInteger = "Enter an integer.";
inline constexpr const char* kEnterPositiveInteger = "Enter a positive integer.";
inline constexpr const char* kEnterByte = "Enter an integer between 0 and 255.";
inline constexpr const char* kEnterNumber = "Enter a number.";

struct Binding {
  QWidget* control = nullptr;
  BindingKind kind = BindingKind::Text;
  // Field to control. Never fails.
  std::function<void(LoggerConfiguration&)> load;
  // Control to field: nothing on success, else the message; the field is untouched then.
  std::function<std::optional<QString>(LoggerConfiguration&)> store;
  // False for fields that are not part of a setup file (the PC COM panel's): editing them does
  // not make the document differ from its file.
  bool tracked = true;
};

// Calls `edited` whenever the user changes the control (typing, picking, ticking); loading a
// value into it does not count. `context` ends the connection when it goes away.
void WatchEdits(QWidget* control, QObject* context, const std::function<void()>& edited);

Binding BindText(QLineEdit* control, FieldAccess<Text> field);
Binding BindText(QComboBox* control, FieldAccess<Text> field);
Binding BindFlag(QCheckBox* control, FieldAccess<Flag> field);
Binding BindInt32(QLineEdit* control, FieldAccess<std::int32_t> field);
Binding BindUInt32(QLineEdit* control, FieldAccess<std::uint32_t> field);
Binding BindUInt8(QLineEdit* control, FieldAccess<std::uint8_t> field);
Binding BindFloat(QLineEdit* control, FieldAccess<float> field);

// Puts text into a text-carrying control (QLineEdit or editable QComboBox).
void SetControlText(QWidget* control, const QString& text);

// The conversions, as formatted reads in the C locale: leading white space, an optional sign, the digits (for
// a float also a point and an exponent); whatever follows is ignored; nothing readable fails.
// Only the first 63 characters are read (399 for a float).
std::optional<std::int32_t> ReadSigned32(std::string_view text);
std::optional<std::uint32_t> ReadUnsigned32(std::string_view text);  // "-2" wraps to 2^32-2
std::optional<std::uint8_t> ReadUnsigned8(std::string_view text);
// A float field also takes a decimal comma: a comma right after the number's leading digits and
// followed by a digit reads as the point ("1,5" is 1.5, "-2,75e-3" is -0.00275; "1.5h" is 1.5).
std::optional<float> ReadFloatField(std::string_view text);
// "%g" with six significant digits (exponent form below 1e-4 and from 1e6 on, trailing zeros
// dropped), or with as many more as it takes to read back as the same float (123456.8).
std::string FormatFloat(float value);

}  // namespace strandix
