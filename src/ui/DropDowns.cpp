#include "ui/DropDowns.h"

#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace strandix {
namespace {

constexpr const char* kSortedProperty = "strandixSorted";

bool TextLess(const QString& a, const QString& b) {
  const int folded = QString::compare(a, b, Qt::CaseInsensitive);
  return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

// The edit field of a drop-down. Enter keeps the typed text as it is: the drop-down would
// otherwise look the text up in its list (case ignored), replace it by the item and report a
// pick, though only choosing an item from the list is one.
class TypedTextEdit : public QLineEdit {
 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
};

}  // namespace

QComboBox* MakeDropDown(const QStringList& items, bool sorted) {
  auto* combo = new QComboBox;
  // Giving the line edit makes the box editable; setEditable() first would also build a line
  // edit to throw away and the popup list ahead of need, which costs start-up time.
  combo->setLineEdit(new TypedTextEdit);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setProperty(kSortedProperty, sorted);
  // Typing searches the list by prefix (case ignored) without rewriting what was typed, so a
  // typed "COM1" is not silently completed to "COM10".
  combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
  combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
  combo->setMaxVisibleItems(16);
  ReplaceItems(combo, items, false);
  return combo;
}

bool IsSortedDropDown(const QComboBox* combo) { return combo->property(kSortedProperty).toBool(); }

void ReplaceItems(QComboBox* combo, QStringList items, bool keepText) {
  const QString shown = combo->currentText();
  if (IsSortedDropDown(combo)) std::stable_sort(items.begin(), items.end(), TextLess);
  const QSignalBlocker quiet(combo);
  combo->clear();
  combo->addItems(items);
  if (keepText) {
    combo->setEditText(shown);
  } else if (!items.isEmpty()) {
    combo->setCurrentIndex(0);
  }
}

void SelectItem(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) {
    combo->setCurrentIndex(index);
  }
  combo->setEditText(text);
}

QLineEdit* MakeReadOnlyBox() {
  auto* box = new QLineEdit;
  box->setReadOnly(true);
  box->setEnabled(false);
  return box;
}

QLineEdit* MakeMaskedBox() {
  auto* box = new QLineEdit;
  box->setEchoMode(QLineEdit::Password);
  return box;
}

QStringList CodeNames(CodeList codes) {
  QStringList names;
  names.reserve(static_cast<qsizetype>(codes.size()));
  for (const Code& code : codes) names << QString::fromUtf8(code.name.data(), static_cast<qsizetype>(code.name.size()));
  return names;
}

QStringList DataFormatItems() {
  QStringList items = CodeNames(kDataFormatCodes);
  items.insert(items.indexOf(QStringLiteral("CSV")) + 1, QStringLiteral("2"));
  return items;
}

QStringList NumberedItems(const QString& prefix, int count, const QStringList& first) {
  QStringList items = first;
  for (int n = 1; n <= count; ++n) items << prefix + QString::number(n);
  return items;
}

}  // namespace strandix
