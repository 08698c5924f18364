#include "ui/FormGrid.h"

namespace strandix {

QGroupBox* MakeRowForm(const QString& caption, const QStringList& headers, QGridLayout*& grid) {
  auto* group = new QGroupBox(caption);
  grid = new QGridLayout(group);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(4);
  for (int column = 0; column < headers.size(); ++column) {
    if (headers[column].isEmpty()) continue;
    auto* header = new QLabel(headers[column]);
    header->setAlignment(Qt::AlignCenter);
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

}  // namespace strandix
