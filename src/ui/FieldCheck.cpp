#include "ui/FieldCheck.h"

#include <QEventLoop>
#include <QPalette>
#include <QLineEdit>
#include <QMessageBox>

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
  // frame as they are, so the form does not shift when a field turns invalid.
  if (invalid) {
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor(0xff, 0xe4, 0xe1));
    edit->setPalette(palette);
  } else {
    edit->setPalette(QPalette());  // back to the inherited colours
  }
  edit->setToolTip(invalid ? QString::fromStdString(messages.front().text) : QString());
}

std::vector<FieldMessage> Check(const QLineEdit* edit, CheckedField field) {
  const QByteArray text = edit->text().toUtf8();
  return CheckField(field, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

}  // namespace

void ShowFieldMessages(const std::vector<FieldMessage>& messages) {
  for (const FieldMessage& message : messages) {
    // No owner window, as the logger's limits are not tied to one page.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error Message"),
                    QString::fromStdString(message.text), QMessageBox::Ok);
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
  // Only the user's own edits lead to messages, once the box is left.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { edit->setProperty(kChangedProperty, true); });
  QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, field] {
    if (!edit->property(kChangedProperty).toBool()) return;
    edit->setProperty(kChangedProperty, false);
    const std::vector<FieldMessage> messages = Check(edit, field);
    Mark(edit, messages);
    ShowFieldMessages(messages);
  });
}

}  // namespace strandix
