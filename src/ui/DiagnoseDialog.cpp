#include "ui/DiagnoseDialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cstdlib>

#include "device/PortDoctor.h"
#include "device/PortNames.h"

namespace strandix {

DiagnoseDialog::DiagnoseDialog(const std::string& portLabel, QWidget* parent)
    : QDialog(parent), text_(new QPlainTextEdit(this)) {
  setObjectName("diagnoseDialog");
  setWindowTitle(tr("Diagnose Port"));
  resize(720, 320);
  text_->setObjectName("diagnoseFindings");
  text_->setReadOnly(true);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  const int port = portLabel.size() > 3 ? std::atoi(portLabel.c_str() + 3) : 0;
  QString findings;
  for (const Finding& finding : DiagnosePort(SystemRoot::FromEnvironment(), Credentials::OfThisProcess(), portLabel,
                                             PortDevicePath(port))) {
    findings += QString::fromStdString(FormatFinding(finding)) + '\n';
  }
  text_->setPlainText(findings);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(buttons);
}

QString DiagnoseDialog::FindingsText() const { return text_->toPlainText(); }

}  // namespace strandix
