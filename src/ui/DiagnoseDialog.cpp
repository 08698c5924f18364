/*
 * Fills a read-only text box with the findings for one port. A local device is examined inside the
 * constructor, so its findings are there when the dialog opens; a network name gets a waiting text
 * first, and a worker thread posts the findings back to the window thread.
 */
#include "ui/DiagnoseDialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QThread>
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

  // Skips the three letters of the label: "COM33" gives 33, and a label of three characters or
  // fewer gives 0.
  const int port = portLabel.size() > 3 ? std::atoi(portLabel.c_str() + 3) : 0;
  const std::string device = PortDevicePath(port);
  const SystemRoot root = SystemRoot::FromEnvironment();
  const Credentials who = Credentials::OfThisProcess();
  // Captures copies, because the worker may still run this after the constructor has returned.
  auto findings = [root, who, portLabel, device] {
    QString text;
    for (const Finding& finding : DiagnosePort(root, who, portLabel, device)) {
      text += QString::fromStdString(FormatFinding(finding)) + '\n';
    }
    return text;
  };
  if (IsNetworkPortName(device)) {
    text_->setPlainText(tr("Asking the network serial server %1 ...").arg(QString::fromStdString(device)));
    worker_.reset(QThread::create([this, findings] {
      const QString text = findings();
      // Delivered on the window thread; dropped if the dialog is gone by then.
      QMetaObject::invokeMethod(this, [this, text] { text_->setPlainText(text); }, Qt::QueuedConnection);
    }));
    worker_->start();
  } else {
    text_->setPlainText(findings());
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(buttons);
}

DiagnoseDialog::~DiagnoseDialog() {
  // The thread uses this dialog, so it must end before the members and the base class are
  // destroyed. A local port has no worker.
  if (worker_) worker_->wait();
}

QString DiagnoseDialog::FindingsText() const { return text_->toPlainText(); }

}  // namespace strandix
