#include "ui/DropDowns.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QFocusEvent>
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

constexpr const char* kStandInName = "strandixStandInCompleter";

// The completer that stands in while a drop-down is being made. QComboBox::setLineEdit makes a
// completer of its own for an edit field without one, and a completer wires itself to the list's
// model, which for a page's many drop-downs costs a noticeable part of the start-up. The edit
// field carries this one through setLineEdit and lets it go at once; its own completer is made
// when the field first gets the focus. One stand-in serves every drop-down: the application
// object owns it.
QCompleter* StandInCompleter() {
  QObject* application = QCoreApplication::instance();
  auto* standIn = application->findChild<QCompleter*>(kStandInName, Qt::FindDirectChildrenOnly);
  if (!standIn) {
    standIn = new QCompleter(application);
    standIn->setObjectName(kStandInName);
  }
  return standIn;
}

// The edit field of a drop-down. Enter keeps the typed text as it is: the drop-down would
// otherwise look the text up in its list (case ignored), replace it by the item and report a
// pick, though only choosing an item from the list is one.
class TypedTextEdit : public QLineEdit {
 public:
  explicit TypedTextEdit(QComboBox* owner) : owner_(owner) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }

  // Typing needs the focus, so the completer is in place before the first key arrives.
  void focusInEvent(QFocusEvent* event) override {
    if (!completer()) AttachCompleter();
    QLineEdit::focusInEvent(event);
  }

 private:
  // Typing searches the list by prefix (case ignored) without rewriting what was typed, so a
  // typed "COM1" is not silently completed to "COM10".
  void AttachCompleter() {
    auto* completer = new QCompleter(owner_->model(), this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCompletionColumn(owner_->modelColumn());
    owner_->setCompleter(completer);
  }

  QComboBox* owner_;
};

}  // namespace

QComboBox* MakeDropDown(const QStringList& items, bool sorted) {
  auto* combo = new QComboBox;
  // Giving the line edit makes the box editable; setEditable() first would also build a line
  // edit to throw away and the popup list ahead of need, which costs start-up time.
  auto* edit = new TypedTextEdit(combo);
  edit->setCompleter(StandInCompleter());
  combo->setLineEdit(edit);
  edit->setCompleter(nullptr);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setProperty(kSortedProperty, sorted);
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

QStringList NumberedItems(const QString& prefix, int count, const QStringList& first) {
  QStringList items = first;
  for (int n = 1; n <= count; ++n) items << prefix + QString::number(n);
  return items;
}

}  // namespace strandix
