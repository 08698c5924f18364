/*
 * Builds the labelled grids of the forms and later reads them back to derive keyboard order and
 * accessible names. Both directions rely on the same placement: headers in row 0, row labels in
 * column 0, controls from column 1 on. The layouts are the only state, so controls and labels must
 * be in place before ControlsInLayoutOrder or NameFromGrid runs. The list from the former can go
 * straight to SetTabChain.
 */
#include "ui/FormGrid.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace strandix {

// The group comes back without a parent, so the caller has to place it; the grid handed out
// through `grid` belongs to the group.
QGroupBox* MakeRowForm(const QString& caption, const QStringList& headers, QGridLayout*& grid) {
  auto* group = new QGroupBox(caption);
  grid = new QGridLayout(group);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(4);
  for (int column = 0; column < headers.size(); ++column) {
    // An empty caption leaves its cell vacant but still uses up a column; HeaderLabel then returns
    // null for it.
    if (headers[column].isEmpty()) continue;
    auto* header = new QLabel(headers[column]);
    header->setAlignment(Qt::AlignCenter);
    // Shifted by one for the row labels: headers[0] lands in grid column 1, and HeaderLabel
    // expects that grid column.
    grid->addWidget(header, 0, column + 1, Qt::AlignHCenter | Qt::AlignBottom);
  }
  return group;
}

QLabel* HeaderLabel(QGridLayout* grid, int column) {
  QLayoutItem* item = grid->itemAtPosition(0, column);
  return item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
}

QLabel* AddRowLabel(QGridLayout* grid, int row, const QString& text) {
  auto* label = new QLabel(text);
  grid->addWidget(label, row, 0);
  return label;
}

namespace {

// The grid layout, below `layout`, that holds the control directly.
QGridLayout* GridHolding(QLayout* layout, QWidget* control) {
  if (!layout) return nullptr;
  auto* grid = qobject_cast<QGridLayout*>(layout);
  if (grid && grid->indexOf(control) >= 0) return grid;
  for (int i = 0; i < layout->count(); ++i) {
    // Descends through nested layouts only; an item holding a widget gives a null layout, which
    // ends the recursion.
    if (QGridLayout* inner = GridHolding(layout->itemAt(i)->layout(), control)) return inner;
  }
  return nullptr;
}

QLabel* LabelAt(QGridLayout* grid, int row, int column) {
  if (row < 0 || column < 0) return nullptr;
  QLayoutItem* item = grid->itemAtPosition(row, column);
  auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
  return label && !label->text().isEmpty() ? label : nullptr;
}

// Adds the controls below one layout item: a widget that takes the focus itself, or the
// controls of its own layout.
void CollectControls(QLayoutItem* item, QList<QWidget*>& controls);

void CollectFromLayout(QLayout* layout, QList<QWidget*>& controls) {
  std::vector<std::pair<std::pair<int, int>, QLayoutItem*>> items;
  auto* grid = qobject_cast<QGridLayout*>(layout);
  for (int i = 0; i < layout->count(); ++i) {
    // Outside a grid all items share row 0 with their index as column, so the sort keeps their
    // order.
    std::pair<int, int> place{0, i};
    if (grid) {
      int rowSpan = 0, columnSpan = 0;
      grid->getItemPosition(i, &place.first, &place.second, &rowSpan, &columnSpan);
    }
    items.push_back({place, layout->itemAt(i)});
  }
  // A grid's item index follows insertion, not position, so sorting by (row, column) gives the
  // reading order.
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& entry : items) CollectControls(entry.second, controls);
}

void CollectControls(QLayoutItem* item, QList<QWidget*>& controls) {
  if (QLayout* inner = item->layout()) {
    CollectFromLayout(inner, controls);
    return;
  }
  QWidget* widget = item->widget();
  if (!widget) return;
  // A widget with a layout counts as a container: its children are collected, never the widget
  // itself.
  if (widget->layout()) {
    CollectFromLayout(widget->layout(), controls);
  } else if (widget->focusPolicy() & Qt::TabFocus) {
    controls << widget;
  }
}

}  // namespace

QList<QWidget*> ControlsInLayoutOrder(QWidget* form) {
  QList<QWidget*> controls;
  if (form && form->layout()) CollectFromLayout(form->layout(), controls);
  return controls;
}

void SetTabChain(const QList<QWidget*>& controls) {
  // Qt needs both widgets in the same window here, so chain them once the form is assembled.
  for (qsizetype i = 1; i < controls.size(); ++i) QWidget::setTabOrder(controls[i - 1], controls[i]);
}

void NameFromGrid(QWidget* control) {
  if (!control || !control->accessibleName().isEmpty() || !control->parentWidget()) return;
  QWidget* placed = control;
  QGridLayout* grid = GridHolding(control->parentWidget()->layout(), control);
  if (!grid && control->parentWidget()->parentWidget()) {
    // A control grouped with others in one cell (hour and minute) is named after that cell.
    placed = control->parentWidget();
    grid = GridHolding(placed->parentWidget()->layout(), placed);
  }
  if (!grid) return;
  int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
  grid->getItemPosition(grid->indexOf(placed), &row, &column, &rowSpan, &columnSpan);
  QLabel* header = row > 0 ? LabelAt(grid, 0, column) : nullptr;
  QLabel* left = LabelAt(grid, row, column - 1);
  // For a control at row 3, column 2, column 1 usually holds another control, so the label comes
  // from column 0.
  QLabel* rowLabel = left ? left : (column > 0 ? LabelAt(grid, row, 0) : nullptr);
  QStringList parts;
  // text() returns a copy, so the visible label keeps its mnemonic.
  if (rowLabel) parts << rowLabel->text().remove('&');
  if (header) parts << header->text().remove('&');
  if (parts.isEmpty()) return;
  control->setAccessibleName(parts.join(' ').replace('\n', ' '));
  // An existing buddy stays, so the first control named from a label keeps it.
  if (left && !header && !left->buddy()) left->setBuddy(control);
}

}  // namespace strandix
