#pragma once
// Helpers for the row forms: a group box holding one grid with a header line and one row per
// channel.

#include <QGridLayout>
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

}  // namespace strandix
