#pragma once
// "Diagnose Port": the port doctor's findings for the "PC COM" port, one line each, in a dialog.
// Nothing is written to the port. A network serial server is asked on a thread of its own (the
// connection may take seconds), so the window never waits for the network.

#include <QDialog>

#include <memory>
#include <string>

class QPlainTextEdit;
class QThread;

namespace strandix {

class DiagnoseDialog final : public QDialog {
  Q_OBJECT

 public:
  // portLabel "COM33": diagnoses the device the port stands for.
  DiagnoseDialog(const std::string& portLabel, QWidget* parent);
  // Waits for a network check that is still running.
  ~DiagnoseDialog() override;

  QString FindingsText() const;

 private:
  QPlainTextEdit* text_;
  std::unique_ptr<QThread> worker_;
};

}  // namespace strandix
