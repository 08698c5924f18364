#pragma once
// Helpers for the row forms: a group box holding one grid with a header line and one row per
// channel.

#include <QGridLayout>
#include <QList>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>

namespace strandix {

// A group box with the caption and a grid of the given column headers in row 0; column 0 holds
// the row labels and has no header.
QGroupBox* MakeRowForm(const QString& caption, const QStringList& headers, QGridLayout*& grid);

// The header label of a column, to hide it with its column.
QLabel* HeaderLabel(QGridLayout* grid, int column);

// Adds the row label ("AIN1", ...) of row `row` (counted from 1, below the header).
QLabel* AddRowLabel(QGridLayout* grid, int row, const QString& text);

// Gives a control of a form grid the accessible name that says what it is, taken from the
// labels the form shows for it: the row label and the column header ("AIN3 MEASURE") in a row
// form, the label to its left ("Latitude") in a labelled form, where that label also becomes
// the control's buddy. A control with an accessible name already, or outside any grid, keeps
// what it has.
void NameFromGrid(QWidget* control);

// The controls that take the focus with Tab, in the order the form shows them: a grid row by
// row and left to right, a box layout in its order, into group boxes and nested layouts.
QList<QWidget*> ControlsInLayoutOrder(QWidget* form);

// Chains the controls with QWidget::setTabOrder in the given order.
void SetTabChain(const QList<QWidget*>& controls);

}  // namespace strandix
