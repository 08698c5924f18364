#pragma once
// "Transcript": a window beside the main window with what the last job or live reading wrote to
// the logger and read from it. It follows a running job as it goes, and offers "Save As..." and
// "Copy" for sending it on.

#include <QDialog>

#include <cstdint>

class QPlainTextEdit;
class QTimer;

namespace strandix {

class Transcript;

class TranscriptWindow final : public QDialog {
  Q_OBJECT

 public:
  TranscriptWindow(Transcript& transcript, QWidget* parent);

  // Shows the newest text now (the window also looks for it a few times a second).
  void Refresh();

 private:
  void OnSaveAs();
  void OnCopy();

  Transcript& transcript_;
  QPlainTextEdit* text_;
  QTimer* timer_;
  std::uint64_t shownRevision_ = 0;
  bool shownOnce_ = false;
};

}  // namespace strandix
