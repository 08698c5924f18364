/*
 * Shows a fixed-size box with the program's version and a one-line description, closed by its OK
 * button.
 */
#include "ui/AboutDlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace strandix {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("About StrandixSetup"));
  auto* icon = new QLabel;
  icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
  QString version = QCoreApplication::applicationVersion();
  // The application version is empty until the program sets it, so the text then reads "Version
  // 1.0".
  if (version.isEmpty()) version = "1.0";
  auto* text = new QLabel(tr("StrandixSetup Version %1\n\nConfiguration tool for environmental "
                             "data loggers.")
                              .arg(version));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addWidget(text, 1);
  auto* column = new QVBoxLayout(this);
  column->addLayout(row);
  column->addWidget(buttons);
  // Comes last, as the size hint counts just the widgets already in the layout.
  setFixedSize(sizeHint());
}

}  // namespace strandix
