#include "ui/FieldCheck.h"

#include <QApplication>
#include <QEventLoop>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>

#include <algorithm>

#include "ui/PaletteColours.h"

namespace strandix {
namespace {

constexpr const char* kChangedProperty = "strandixFieldChanged";

// Marks the box while its text breaks the rule, so the user sees which field to correct.
void Mark(QLineEdit* edit, const std::vector<FieldMessage>& messages) {
  const bool invalid = !messages.empty();
  if (edit->property(kFieldInvalidProperty).toBool() == invalid) {
    if (invalid) edit->setToolTip(QString::fromStdString(messages.front().text));
    return;
  }
  edit->setProperty(kFieldInvalidProperty, invalid);
  // A tinted background through the palette: unlike a style sheet it leaves the box's size and
  // frame as they are, so the form does not shift when a field turns invalid. The tint follows
  // the theme, so the text stays readable on a dark background too.
  if (invalid) {
    DeriveColour(edit, QPalette::Base, InvalidFieldBase);
  } else {
    ClearDerivedColours(edit);
  }
  edit->setToolTip(invalid ? QString::fromStdString(messages.front().text) : QString());
}

std::vector<FieldMessage> Check(const QLineEdit* edit, CheckedField field) {
  const QByteArray text = edit->text().toUtf8();
  return CheckField(field, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

void CheckAfterEdit(QLineEdit* edit, CheckedField field);

bool AnotherMessageBoxIsOpen() {
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return true;
  const QWidgetList windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
    return window->isVisible() && qobject_cast<const QMessageBox*>(window);
  });
}

// Checks the box when the user leaves it for another control of the window. Losing the focus
// to another window, to a message box or to a popup, or because the box's page was put away,
// is not the user leaving the field: the check then waits until the box is really left.
class FocusOutWatcher : public QObject {
 public:
  FocusOutWatcher(QLineEdit* edit, CheckedField field) : QObject(edit), edit_(edit), field_(field) {
    edit->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == edit_ && event->type() == QEvent::FocusOut) {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      const bool leftTheWindow = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
      if (!leftTheWindow && edit_->isVisible()) CheckAfterEdit(edit_, field_);
    }
    return false;
  }

 private:
  QLineEdit* edit_;
  CheckedField field_;
};

void CheckAfterEdit(QLineEdit* edit, CheckedField field) {
  if (!edit->property(kChangedProperty).toBool()) return;
  // Never on top of another message box (a failed store, a job's message, an earlier check).
  if (AnotherMessageBoxIsOpen()) return;
  edit->setProperty(kChangedProperty, false);
  const std::vector<FieldMessage> messages = Check(edit, field);
  Mark(edit, messages);
  ShowFieldMessages(messages, edit->window());
}

}  // namespace

void ShowFieldMessages(const std::vector<FieldMessage>& messages, QWidget* fallbackOwner) {
  for (const FieldMessage& message : messages) {
    // Owned by the window the user works in, so it stays above it: a box without owner goes
    // behind the window at the first click there, and then blocks it unseen.
    QWidget* owner = QApplication::activeWindow();
    if (owner == nullptr) owner = fallbackOwner;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error Message"),
                    QString::fromStdString(message.text), QMessageBox::Ok, owner);
    if (message.blocking) {
      box.setWindowModality(Qt::ApplicationModal);
      box.exec();
    } else {
      box.setWindowModality(Qt::NonModal);
      QEventLoop wait;
      QObject::connect(&box, &QMessageBox::finished, &wait, &QEventLoop::quit);
      box.show();
      wait.exec();
    }
  }
}

void WatchField(QLineEdit* edit, CheckedField field) {
  // Any change of the text (typed or loaded) updates the mark silently.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, field] { Mark(edit, Check(edit, field)); });
  // Only the user's own edits lead to messages, once the box is left or Enter is pressed.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { edit->setProperty(kChangedProperty, true); });
  QObject::connect(edit, &QLineEdit::returnPressed, edit, [edit, field] { CheckAfterEdit(edit, field); });
  new FocusOutWatcher(edit, field);
}

}  // namespace strandix
