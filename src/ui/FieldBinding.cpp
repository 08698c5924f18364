/*
 * Connects edit controls to configuration fields through pairs of closures: load shows a field,
 * store reads the control and writes the field. Text and flag stores cannot fail; a number store
 * returns a message and leaves the field as it was when its reader finds no acceptable value. The
 * integer readers share ReadWholeNumber and then narrow its result, while floats first have a
 * decimal comma replaced. The closures keep plain pointers to their controls, so a binding must
 * not be used once its control is gone.
 */
#include "ui/FieldBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <limits>

#include "model/Numbers.h"

namespace strandix {
namespace {

// The part of a text a formatted read looks at.
constexpr std::size_t kWholeNumberChars = 63;
constexpr std::size_t kFloatChars = 399;

std::string ToText(const QString& text) { return text.toStdString(); }
QString FromText(const Text& text) { return QString::fromStdString(text); }

// Common body of the number bindings; only the reader, the format and the message differ. The
// field is looked up anew in the configuration passed to each call, so one binding serves
// different configurations. The message is kept as a pointer and must outlive the binding.
template <class T, class Read>
Binding NumberBinding(QLineEdit* control, BindingKind kind, FieldAccess<T> field, Read read,
                      const char* message, std::function<QString(T)> format) {
  Binding b;
  b.control = control;
  b.kind = kind;
  b.load = [control, field, format](LoggerConfiguration& c) { control->setText(format(field(c))); };
  b.store = [control, field, read, message](LoggerConfiguration& c) -> std::optional<QString> {
    const auto value = read(ToText(control->text()));
    if (!value) return QString::fromLatin1(message);
    field(c) = *value;
    return std::nullopt;
  };
  return b;
}

}  // namespace

namespace {

// The leading number of a text as the C library's decimal readers see it, in the C locale
// whatever the user's locale is: white space, an optional sign, the digits.
struct WholeNumber {
  bool negative = false;
  bool overflow = false;        // more than 64 bits of digits
  // Has no meaning once overflow is set, because a later, smaller digit may still be added to it;
  // callers test overflow first.
  std::uint64_t magnitude = 0;
};

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Text after the digits is ignored, so " -12abc" gives 12 with negative set. Empty text, a lone
// sign or a leading letter gives nullopt. The length limit counts blanks and sign too.
std::optional<WholeNumber> ReadWholeNumber(std::string_view text) {
  text = text.substr(0, kWholeNumberChars);
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  WholeNumber number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';
  if (i >= text.size() || !IsDigit(text[i])) return std::nullopt;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
    // Tests before multiplying, since the product itself would wrap unnoticed. With magnitude
    // 1844674407370955161 a next digit 5 just fits, as (max - 5) / 10 is that same number; a 6
    // makes the limit one smaller and sets overflow.
    if (number.magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      number.overflow = true;
    } else {
      number.magnitude = number.magnitude * 10 + digit;
    }
  }
  return number;
}

}  // namespace

// A number too large for 32 bits is not refused but reduced: "2147483648" gives -2147483648 and
// "4294967297" gives 1. Only text without a leading number gives nullopt.
std::optional<std::int32_t> ReadSigned32(std::string_view text) {
  const auto number = ReadWholeNumber(text);
  if (!number) return std::nullopt;
  // "%d" reads a long (held at its limits) and keeps its low 32 bits.
  constexpr std::uint64_t kLongMax = std::numeric_limits<std::int64_t>::max();
  std::uint64_t bits;
  // The negative limit is 2^63, one more than the positive one. Subtracting from 0 wraps in
  // unsigned arithmetic, so 5 becomes 2^64 - 5, whose low 32 bits are those of -5. Beyond the
  // limits, the low 32 bits yield 0 for a negative number and -1 for a positive one.
  if (number->negative) {
    bits = number->overflow || number->magnitude > kLongMax + 1 ? kLongMax + 1
                                                                 : 0 - number->magnitude;
  } else {
    bits = number->overflow || number->magnitude > kLongMax ? kLongMax : number->magnitude;
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

std::optional<std::uint32_t> ReadUnsigned32(std::string_view text) {
  const auto number = ReadWholeNumber(text);
  if (!number) return std::nullopt;
  // "%u" reads an unsigned long (held at its limit), negated modulo 2^64 after a minus sign,
  // and keeps its low 32 bits: "-2" gives 2^32 - 2.
  std::uint64_t bits = number->overflow ? std::numeric_limits<std::uint64_t>::max()
                                        : number->magnitude;
  // An overflowing number stays at the limit with or without a minus sign, and its low 32 bits
  // then give 4294967295.
  if (number->negative && !number->overflow) bits = 0 - bits;
  return static_cast<std::uint32_t>(bits);
}

// The range test sees the value after its reduction to 32 bits: "256" is refused as it stands,
// "-1" because it has become 4294967295.
std::optional<std::uint8_t> ReadUnsigned8(std::string_view text) {
  const auto value = ReadUnsigned32(text);
  if (!value || *value > 255u) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

namespace {

// The text with a decimal comma after the number's leading digits turned into a point, as a
// keyboard with a comma-decimal layout types it: "1,5" is 1.5, "-2,75e-3" is -0.00275. Cutting
// the number at the comma would store a different value without a word.
std::string WithDecimalPoint(std::string_view text) {
  std::string number(text);
  std::size_t i = 0;
  while (i < number.size() && IsBlank(number[i])) ++i;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < number.size() && IsDigit(number[i])) ++i;
  // A digit is required on both sides of the comma, so ",5" and "1," stay as typed. Only the comma
  // right after the leading digits changes: "1,234,5" becomes "1.234,5".
  if (i > digits && i + 1 < number.size() && number[i] == ',' && IsDigit(number[i + 1])) number[i] = '.';
  return number;
}

}  // namespace

// The text is cut to its length limit before the comma is replaced, so nothing beyond the limit
// influences the result.
std::optional<float> ReadFloatField(std::string_view text) {
  float value = 0.0f;
  if (!TryReadFloat(WithDecimalPoint(text.substr(0, kFloatChars)), value)) return std::nullopt;
  return value;
}

std::string FormatFloat(float value) { return FormatGeneralExact(value); }

// An editable drop-down shows any text, even one missing from its list. In a fixed one, findText
// returns -1 for an unknown text, which clears the selection. Other kinds of control are left
// unchanged.
void SetControlText(QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    if (combo->isEditable()) {
      combo->setEditText(text);
    } else {
      combo->setCurrentIndex(combo->findText(text));
    }
  }
}

// An editable drop-down needs two connections, one for picks and one for typing. Its line edit
// must be in place before this call, as one set later would not be watched. The connections end
// when context is destroyed.
void WatchEdits(QWidget* control, QObject* context, const std::function<void()>& edited) {
  // Only the signals of user actions: a load sets the value without emitting them.
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    QObject::connect(edit, &QLineEdit::textEdited, context, edited);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    QObject::connect(combo, &QComboBox::activated, context, edited);
    if (QLineEdit* line = combo->lineEdit()) {
      QObject::connect(line, &QLineEdit::textEdited, context, edited);
    }
  } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
    QObject::connect(box, &QCheckBox::clicked, context, edited);
  }
}

Binding BindText(QLineEdit* control, FieldAccess<Text> field) {
  Binding b;
  b.control = control;
  b.kind = BindingKind::Text;
  b.load = [control, field](LoggerConfiguration& c) { control->setText(FromText(field(c))); };
  b.store = [control, field](LoggerConfiguration& c) -> std::optional<QString> {
    field(c) = ToText(control->text());
    return std::nullopt;
  };
  return b;
}

// Stores the shown text whether or not it is an item of the list, so a value typed by hand is
// kept.
Binding BindText(QComboBox* control, FieldAccess<Text> field) {
  Binding b;
  b.control = control;
  b.kind = BindingKind::Text;
  b.load = [control, field](LoggerConfiguration& c) { SetControlText(control, FromText(field(c))); };
  b.store = [control, field](LoggerConfiguration& c) -> std::optional<QString> {
    field(c) = ToText(control->currentText());
    return std::nullopt;
  };
  return b;
}

// Only the value 1 shows as ticked, and a store writes 1 or 0. A field holding 2 therefore loads
// unticked and becomes 0 when stored.
Binding BindFlag(QCheckBox* control, FieldAccess<Flag> field) {
  Binding b;
  b.control = control;
  b.kind = BindingKind::Flag;
  b.load = [control, field](LoggerConfiguration& c) { control->setChecked(field(c) == 1); };
  b.store = [control, field](LoggerConfiguration& c) -> std::optional<QString> {
    field(c) = control->isChecked() ? 1 : 0;
    return std::nullopt;
  };
  return b;
}

Binding BindInt32(QLineEdit* control, FieldAccess<std::int32_t> field) {
  return NumberBinding<std::int32_t>(control, BindingKind::Int32, std::move(field), ReadSigned32,
                                     kEnterInteger,
                                     [](std::int32_t v) { return QString::number(v); });
}

Binding BindUInt32(QLineEdit* control, FieldAccess<std::uint32_t> field) {
  return NumberBinding<std::uint32_t>(control, BindingKind::UInt32, std::move(field),
                                      ReadUnsigned32, kEnterPositiveInteger,
                                      [](std::uint32_t v) { return QString::number(v); });
}

// Of the integer bindings, only this one can refuse a number for its size; the 32-bit ones reduce
// it instead.
Binding BindUInt8(QLineEdit* control, FieldAccess<std::uint8_t> field) {
  return NumberBinding<std::uint8_t>(control, BindingKind::UInt8, std::move(field), ReadUnsigned8,
                                     kEnterByte,
                                     [](std::uint8_t v) { return QString::number(unsigned{v}); });
}

Binding BindFloat(QLineEdit* control, FieldAccess<float> field) {
  return NumberBinding<float>(control, BindingKind::Float, std::move(field), ReadFloatField,
                              kEnterNumber,
                              [](float v) { return QString::fromStdString(FormatFloat(v)); });
}

}  // namespace strandix
