/*
 * Shows a failed operation as a modal warning, with message and reason capitalised and the
 * informative text left out when there is no reason.
 */
#include "ui/OperationMessages.h"

#include <QMessageBox>

namespace strandix {

QString Capitalised(const std::string& text) {
  QString sentence = QString::fromStdString(text);
  // Index 0 exists only in a non-empty string.
  if (!sentence.isEmpty()) sentence[0] = sentence[0].toUpper();
  return sentence;
}

void ShowOperationFailure(QWidget* parent, const QString& title, const OperationResult& result) {
  QMessageBox box(QMessageBox::Warning, title, Capitalised(result.message), QMessageBox::Ok, parent);
  if (!result.reason.empty()) box.setInformativeText(Capitalised(result.reason) + '.');
  box.exec();
}

}  // namespace strandix
