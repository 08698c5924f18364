#pragma once
// "Password Required": asks for the logger's security password when a job meets a protected
// logger and no password is stored. The box is masked; the dialog never shows a stored password.

#include <QDialog>

#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace strandix {

class CPasswordRequired : public QDialog {
  Q_OBJECT
 public:
  explicit CPasswordRequired(QWidget* parent = nullptr);

  // Runs the dialog: the entered text (possibly empty) for OK, nothing when cancelled.
  std::optional<std::string> Ask();

  QLineEdit* passwordBox() const { return password_; }
  QPushButton* okButton() const { return ok_; }

 private:
  QLineEdit* password_;
  QPushButton* ok_;
};

}  // namespace strandix
