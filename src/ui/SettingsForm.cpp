/*
 * Builds the caption-and-control rows of one page from a table of settings, so that a setting is
 * described once and its widgets and bindings follow from that. The constructor picks the page's
 * settings, checks them, makes the group boxes with their grids and then one row per setting; each
 * step relies on the one before. Every row keeps its setting, controls and bindings together, and
 * the lookups by field search these rows. Bindings() finally joins the rows' bindings with those
 * the page adds itself, in the order of binding, which may differ from the order on screen. A
 * mistake in the table ends in a logic_error and not in a half-built row.
 */
#include "ui/SettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "ui/DropDowns.h"
#include "ui/FieldCheck.h"

namespace strandix {
namespace {

QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Declared noreturn so that a function with a result, such as BindSetting(), may end in this call
// without a return statement.
[[noreturn]] void TableFault(const Setting& setting, const char* what) {
  throw std::logic_error("settings table, " + std::string(setting.keyword) + ": " + what);
}

QStringList Choices(const Setting& setting) {
  // Choices written in the table take precedence; without them the items are the names of the
  // setting's codes.
  if (setting.place.choices.empty()) return CodeNames(setting.codes);
  QStringList items;
  for (std::string_view choice : setting.place.choices) items << Q(choice);
  return items;
}

// Why the row cannot be built as the table says, or nullptr.
const char* RowFault(const Setting& setting) {
  const PagePlace& place = setting.place;
  // MakeRow() relies on this: it takes the first control without asking whether there is one, and
  // uses the column as an unsigned index.
  if (setting.fieldCount < 1 || place.column < 0 || place.row < 0 || place.span < 1) return "no place";
  for (const SettingField& field : setting.Fields()) {
    const bool text = std::holds_alternative<Text LoggerSettings::*>(field.member);
    const bool flag = std::holds_alternative<Flag LoggerSettings::*>(field.member);
    if (place.control == PageControl::DropDown && !text) return "a drop-down shows a text";
    if (place.control == PageControl::CheckBox && !flag) return "a check box shows a flag";
  }
  const bool edit = place.control == PageControl::Edit || place.control == PageControl::ReadOnly ||
                    place.control == PageControl::Masked;
  // MakeControl() casts the control of a checked setting to QLineEdit without a test, which holds
  // only because other kinds are turned away here.
  if (place.check && !edit) return "a field check needs an edit box";
  return nullptr;
}

template <class T>
FieldAccess<T> SettingsField(T LoggerSettings::*member) {
  // Only the member pointer is captured, so the accessor works on any configuration it is given
  // and holds on to none.
  return [member](LoggerConfiguration& c) -> T& { return c.settings.*member; };
}

// The binding of a field to its control, by the field's type and the kind of control.
Binding BindSetting(const Setting& setting, QWidget* control, const SettingMember& member) {
  // The type behind the member pointer picks the branch at compile time, the actual widget picks
  // the binding at run time. A std::uint32_t field in an edit box ends in BindUInt32(); a
  // std::int32_t field is bound as a flag in a check box and as a number in an edit box.
  return std::visit(
      [&](auto pointer) -> Binding {
        using T = std::remove_reference_t<decltype(std::declval<LoggerSettings&>().*pointer)>;
        auto* edit = qobject_cast<QLineEdit*>(control);
        if constexpr (std::is_same_v<T, Text>) {
          if (auto* combo = qobject_cast<QComboBox*>(control)) return BindText(combo, SettingsField(pointer));
          if (edit) return BindText(edit, SettingsField(pointer));
        } else if constexpr (std::is_same_v<T, std::int32_t>) {  // a flag too
          if (auto* box = qobject_cast<QCheckBox*>(control)) return BindFlag(box, SettingsField(pointer));
          if (edit) return BindInt32(edit, SettingsField(pointer));
        } else if constexpr (std::is_same_v<T, std::uint32_t>) {
          if (edit) return BindUInt32(edit, SettingsField(pointer));
        } else if constexpr (std::is_same_v<T, std::uint8_t>) {
          if (edit) return BindUInt8(edit, SettingsField(pointer));
        } else if constexpr (std::is_same_v<T, float>) {
          if (edit) return BindFloat(edit, SettingsField(pointer));
        }
        TableFault(setting, "the control cannot show the field");  // RowFault lets none through
      },
      member);
}

}  // namespace

// The rows keep pointers into the table, so the table must outlive the form.
SettingsForm::SettingsForm(std::string_view page, Style style, std::span<const Setting> table)
    : style_(style) {
  std::vector<const Setting*> settings;
  for (const Setting& setting : table) {
    if (setting.page == page && setting.place.control != PageControl::None) settings.push_back(&setting);
  }
  // A fault of the table is found before anything is made.
  for (auto at = settings.begin(); at != settings.end(); ++at) {
    if (const char* fault = RowFault(**at)) TableFault(**at, fault);
    const PagePlace& place = (*at)->place;
    // Each setting is compared only with those before it, so of two settings in the same group,
    // column and row the later one is named in the error.
    const bool shared = std::any_of(settings.begin(), at, [&](const Setting* other) {
      return other->place.group == place.group && other->place.column == place.column &&
             other->place.row == place.row;
    });
    if (shared) TableFault(**at, "another setting stands in its row");
  }
  // Has to come before the sort, which ranks a setting by the position of its group in groups_.
  MakeGroups(settings);
  // Made group by group and down each column, in the order the page shows them.
  auto placeOf = [this](const Setting* s) {
    const auto group = std::find_if(groups_.begin(), groups_.end(),
                                    [s](const GroupBox& g) { return g.caption == s->place.group; });
    // Tuples compare from left to right: group 0, column 0, row 5 comes before group 0, column 1,
    // row 0.
    return std::tuple(group - groups_.begin(), s->place.column, s->place.row);
  };
  std::stable_sort(settings.begin(), settings.end(),
                   [&](const Setting* a, const Setting* b) { return placeOf(a) < placeOf(b); });
  for (const Setting* setting : settings) MakeRow(*setting);
}

// Groups stand in the order in which the settings first name them. The local columns vector runs
// parallel to groups_ and holds the highest column used plus one, so settings in columns 0 and 2
// give three grids, the middle one empty, and a column number can serve directly as index into
// grids.
void SettingsForm::MakeGroups(const std::vector<const Setting*>& settings) {
  std::vector<int> columns;
  for (const Setting* setting : settings) {
    auto found = std::find_if(groups_.begin(), groups_.end(),
                              [&](const GroupBox& g) { return g.caption == setting->place.group; });
    if (found == groups_.end()) {
      groups_.push_back({.caption = setting->place.group, .box = nullptr, .grids = {}});
      columns.push_back(0);
      // push_back() may move the elements and makes the old iterator invalid, so it is taken
      // again.
      found = groups_.end() - 1;
    }
    int& count = columns[static_cast<std::size_t>(found - groups_.begin())];
    count = std::max(count, setting->place.column + 1);
  }
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    GroupBox& group = groups_[i];
    group.box = new QGroupBox(Q(group.caption));
    auto makeGrid = [](QWidget* parent) {
      // With a parent the grid becomes that widget's layout at once; without one it is free until
      // addLayout() takes it over.
      auto* grid = parent ? new QGridLayout(parent) : new QGridLayout;
      grid->setHorizontalSpacing(8);
      grid->setVerticalSpacing(4);
      return grid;
    };
    if (columns[i] == 1) {
      group.grids.push_back(makeGrid(group.box));
      continue;
    }
    // Columns of unequal length all start at the top.
    auto* side = new QHBoxLayout(group.box);
    for (int column = 0; column < columns[i]; ++column) {
      QGridLayout* grid = makeGrid(nullptr);
      grid->setAlignment(Qt::AlignTop);
      side->addLayout(grid);
      group.grids.push_back(grid);
    }
  }
}

QWidget* SettingsForm::MakeControl(const Setting& setting, int field) const {
  const PagePlace& place = setting.place;
  // A width of 0 in the table means the style's width: with widths 0 and 60 and a boxWidth of 120,
  // the first box is 120 wide and the second 60.
  const int width = place.widths[static_cast<std::size_t>(field)] > 0
                        ? place.widths[static_cast<std::size_t>(field)]
                        : style_.boxWidth;
  QWidget* control = nullptr;
  switch (place.control) {
    case PageControl::Edit:
      control = new QLineEdit;
      break;
    case PageControl::ReadOnly:
      control = MakeReadOnlyBox();
      break;
    case PageControl::Masked:
      control = MakeMaskedBox();
      break;
    case PageControl::DropDown:
      control = MakeDropDown(Choices(setting));
      break;
    case PageControl::CheckBox:
      control = new QCheckBox;
      break;
    case PageControl::None:
      // The constructor leaves out settings without a control, so a call from there does not get
      // here.
      TableFault(setting, "no control");
  }
  if (!qobject_cast<QCheckBox*>(control)) control->setFixedWidth(width);
  // One bit per field, the lowest for the first: a value of 2 disables only the second box.
  if (place.disabled & (1u << field)) control->setEnabled(false);
  const SettingField& of = setting.Fields()[static_cast<std::size_t>(field)];
  control->setObjectName(Q(of.jsonName));
  if (place.check) WatchField(static_cast<QLineEdit*>(control), *place.check);
  return control;
}

void SettingsForm::MakeRow(const Setting& setting) {
  const PagePlace& place = setting.place;
  const auto group = std::find_if(groups_.begin(), groups_.end(),
                                  [&](const GroupBox& g) { return g.caption == place.group; });
  Row row;
  row.setting = &setting;
  for (int field = 0; field < setting.fieldCount; ++field) row.controls.push_back(MakeControl(setting, field));
  QWidget* placed = row.controls.front();
  // A single control goes into the grid cell directly; only a setting with several fields gets a
  // holder widget and a boxRow.
  if (row.controls.size() > 1) {
    // The boxes of one setting side by side in one cell, left-aligned.
    placed = new QWidget;
    row.boxRow = new QHBoxLayout(placed);
    row.boxRow->setContentsMargins(0, 0, 0, 0);
    for (QWidget* control : row.controls) row.boxRow->addWidget(control);
    row.boxRow->addStretch(1);
  }
  const auto fields = setting.Fields();
  // Controls, bindings and fields share one index. Control() depends on that to find the box of a
  // field.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    row.bindings.push_back(BindSetting(setting, row.controls[i], fields[i].member));
  }
  row.caption = AddRow(group->grids[static_cast<std::size_t>(place.column)], place.row, Q(setting.caption),
                       placed, Q(place.unit), place.span);
  rows_.push_back(std::move(row));
}

QLabel* SettingsForm::AddRow(QGridLayout* grid, int row, const QString& caption, QWidget* control,
                             const QString& unit, int span) const {
  auto* label = new QLabel(caption);
  // A captionWidth of 0 leaves each caption at its natural width.
  if (style_.captionWidth > 0) label->setFixedWidth(style_.captionWidth);
  grid->addWidget(label, row, 0);
  grid->addWidget(control, row, 1, 1, span, Qt::AlignLeft);
  if (!unit.isEmpty()) grid->addWidget(new QLabel(unit), row, 2);
  return label;
}

std::vector<QGroupBox*> SettingsForm::Groups() const {
  std::vector<QGroupBox*> boxes;
  for (const GroupBox& group : groups_) boxes.push_back(group.box);
  return boxes;
}

QGroupBox* SettingsForm::Group(std::string_view caption) const {
  for (const GroupBox& group : groups_) {
    if (group.caption == caption) return group.box;
  }
  return nullptr;
}

QGridLayout* SettingsForm::Grid(std::string_view caption, int column) const {
  for (const GroupBox& group : groups_) {
    if (group.caption == caption && column >= 0 && static_cast<std::size_t>(column) < group.grids.size()) {
      return group.grids[static_cast<std::size_t>(column)];
    }
  }
  return nullptr;
}

// Any field of a setting finds its row, not just the first. The result points into rows_, so it
// lives no longer than the form.
const SettingsForm::Row* SettingsForm::RowOf(const SettingMember& field) const {
  for (const Row& row : rows_) {
    for (const SettingField& of : row.setting->Fields()) {
      if (of.member == field) return &row;
    }
  }
  return nullptr;
}

QWidget* SettingsForm::Control(const SettingMember& field) const {
  const Row* row = RowOf(field);
  if (!row) return nullptr;
  const auto fields = row->setting->Fields();
  // The row may hold several boxes, so the position of the field picks the one: the second field
  // of a setting gives controls[1].
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].member == field) return row->controls[i];
  }
  return nullptr;
}

QLabel* SettingsForm::Caption(const SettingMember& field) const {
  const Row* row = RowOf(field);
  return row ? row->caption : nullptr;
}

QHBoxLayout* SettingsForm::BoxRow(const SettingMember& field) const {
  const Row* row = RowOf(field);
  return row ? row->boxRow : nullptr;
}

std::vector<Binding> SettingsForm::Bindings(std::vector<OwnBindings> own) const {
  std::vector<const Row*> ordered;
  for (const Row& row : rows_) ordered.push_back(&row);
  // Stable, so rows with the same bindOrder stay in the order in which the page shows them.
  std::stable_sort(ordered.begin(), ordered.end(), [](const Row* a, const Row* b) {
    return a->setting->place.bindOrder < b->setting->place.bindOrder;
  });
  std::vector<Binding> bindings;
  for (const Row* row : ordered) {
    // Copied and not moved, since the rows keep their bindings and the list may be asked for
    // again.
    bindings.insert(bindings.end(), row->bindings.begin(), row->bindings.end());
    for (OwnBindings& extra : own) {
      // The page's own bindings go directly behind those of the setting they name: rows A and B
      // with an extra entry after A give A, extra, B. Two entries for the same keyword follow each
      // other as given.
      if (extra.afterKeyword != row->setting->keyword) continue;
      for (Binding& binding : extra.bindings) bindings.push_back(std::move(binding));
      extra.bindings.clear();
      // An emptied keyword marks the entry as placed; one that is still set after the loop named a
      // setting this page does not have, and throws below.
      extra.afterKeyword = {};
    }
  }
  for (const OwnBindings& extra : own) {
    if (!extra.afterKeyword.empty()) {
      throw std::logic_error("no setting " + std::string(extra.afterKeyword) + " on this page to bind after");
    }
  }
  return bindings;
}

}  // namespace strandix
