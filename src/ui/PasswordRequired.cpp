/*
 * Builds one small modal dialog and lets Ask() run it as often as needed: each run starts from an
 * empty, focused box and hands the answer back as its return value.
 */
#include "ui/PasswordRequired.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace strandix {

CPasswordRequired::CPasswordRequired(QWidget* parent)
    : QDialog(parent), password_(new QLineEdit), ok_(new QPushButton(tr("OK"))) {
  setObjectName("passwordRequired");
  setWindowTitle(tr("Password Required"));
  setModal(true);
  password_->setObjectName("securityPassword");
  password_->setEchoMode(QLineEdit::Password);
  password_->setMinimumWidth(180);
  ok_->setObjectName("ok");
  ok_->setDefault(true);
  ok_->setMinimumSize(100, 32);
  // Cancel exists but is not shown: Escape and the close box still cancel.
  auto* cancel = new QPushButton(tr("Cancel"));
  cancel->setObjectName("cancel");
  // Switched off so that Enter in the dialog goes to OK, the default button, and not to a button
  // the user cannot see.
  cancel->setAutoDefault(false);
  cancel->hide();

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(tr("Security Password")), 0, 0);
  grid->addWidget(password_, 0, 1);
  grid->addWidget(ok_, 1, 0, 1, 2, Qt::AlignHCenter);
  grid->addWidget(cancel, 2, 0, 1, 2);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Taken last: the size hint comes from the layout, which must already hold its widgets, and a
  // hidden widget such as Cancel asks for no room in it.
  setFixedSize(sizeHint());
}

std::optional<std::string> CPasswordRequired::Ask() {
  password_->clear();
  password_->setFocus();
  if (exec() != QDialog::Accepted) return std::nullopt;
  return password_->text().toStdString();
}

}  // namespace strandix
