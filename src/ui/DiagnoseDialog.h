#pragma once
// "Diagnose Port": the port doctor's findings for the "PC COM" port, one line each, in a dialog.
// Nothing is written to the port.

#include <QDialog>

#include <string>

class QPlainTextEdit;

namespace strandix {

class DiagnoseDialog final : public QDialog {
  Q_OBJECT

 public:
  // portLabel "COM33": diagnoses the device the port stands for.
  DiagnoseDialog(const std::string& portLabel, QWidget* parent);

  QString FindingsText() const;

 private:
  QPlainTextEdit* text_;
};

}  // namespace strandix
