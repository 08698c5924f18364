#pragma once
// The rows of a settings page, built from the settings table.
//
// The System, Modem and Extra pages show keyword settings in labelled rows: the caption, the
// control (one per field of the setting, side by side) and a unit label. The settings table
// says for each setting on which page, in which group box, column and row it stands, which
// control shows it, its unit, the widths of its boxes, its field check and its place in the
// binding order (model/SettingsRegistry.h, PagePlace). SettingsForm walks the table once and
// builds, for the rows of one page, the group boxes, the rows and the bindings; the page only
// arranges the group boxes and adds what is its own (buttons, rows that are no setting, the
// PC COM panel's bindings). A new setting on such a page is therefore one row of the table.
//
// Every control is named after its field's JSON name (QObject::objectName), so that tools and
// tests find it without a handle of the page: page->findChild<QLineEdit*>("measInterval").

#include <QString>

#include <span>
#include <string_view>
#include <vector>

#include "model/SettingsRegistry.h"
#include "ui/FieldBinding.h"

class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;

namespace strandix {

class SettingsForm {
 public:
  // What the page decides for all its rows.
  struct Style {
    int boxWidth = 150;    // an edit box or drop-down whose setting names no width of its own
    int captionWidth = 0;  // a fixed caption width (0: as wide as the text), so that groups
                           // one above the other line their controls up
  };

  // Bindings of the page's own, placed in the binding order right after the bindings of the
  // setting with this keyword.
  struct OwnBindings {
    std::string_view afterKeyword;
    std::vector<Binding> bindings;
  };

  // Builds the rows of every setting the table places on `page` ("System", "Modem", "Extra").
  // A row whose control cannot show its field (a check box for a text) is a fault of the table:
  // std::logic_error, before anything is made.
  SettingsForm(std::string_view page, Style style, std::span<const Setting> table = AllSettings());

  // The group boxes, in the order the table first names them; the page places each one (its
  // parent then owns it).
  std::vector<QGroupBox*> Groups() const;
  // The group box with this caption, or nullptr. Each grid of rows sits in its group box: the
  // group's layout itself when the group has one column of rows, otherwise side by side in a
  // row layout, so that Tab runs down one column and then down the next.
  QGroupBox* Group(std::string_view caption) const;
  QGridLayout* Grid(std::string_view group, int column = 0) const;

  // Adds a row of the page's own to a grid, as the settings' rows are made: the caption in
  // column 0, the control in column 1 (over `span` columns), the unit label in column 2.
  // Returns the caption's label.
  QLabel* AddRow(QGridLayout* grid, int row, const QString& caption, QWidget* control,
                 const QString& unit = {}, int span = 1) const;

  // The control that shows a field, its row's caption, and the row of boxes of a setting of
  // several fields (to add a control of the page's own after them); nullptr when not built.
  QWidget* Control(const SettingMember& field) const;
  template <class Widget>
  Widget* Control(const SettingMember& field) const {
    return qobject_cast<Widget*>(Control(field));
  }
  QLabel* Caption(const SettingMember& field) const;
  QHBoxLayout* BoxRow(const SettingMember& field) const;

  // The bindings of the page's settings in binding order (bindOrder, ties in the order the page
  // shows the rows; within a setting its fields in order), with the page's own ones put in
  // after their settings.
  std::vector<Binding> Bindings(std::vector<OwnBindings> own = {}) const;

 private:
  struct Row {
    const Setting* setting = nullptr;
    QLabel* caption = nullptr;
    std::vector<QWidget*> controls;  // one per field
    QHBoxLayout* boxRow = nullptr;   // settings of several fields only
    std::vector<Binding> bindings;   // one per field
  };
  struct GroupBox {
    std::string_view caption;
    QGroupBox* box = nullptr;
    std::vector<QGridLayout*> grids;  // one per column of rows
  };

  void MakeGroups(const std::vector<const Setting*>& settings);
  void MakeRow(const Setting& setting);
  QWidget* MakeControl(const Setting& setting, int field) const;
  const Row* RowOf(const SettingMember& field) const;

  Style style_;
  std::vector<GroupBox> groups_;
  std::vector<Row> rows_;
};

}  // namespace strandix
