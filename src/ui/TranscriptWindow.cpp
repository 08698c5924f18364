/*
 * Mirrors a Transcript in a read-only text box by polling it. A timer started in the constructor
 * calls Refresh, which compares the transcript's revision with the one last shown and replaces the
 * text only when they differ. Save As and Copy read the transcript itself and not the box, so they
 * can hold lines the window has not shown yet. The transcript is kept by reference and has to
 * outlive the window.
 */
#include "ui/TranscriptWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "device/Transcript.h"
#include "document/SetupDocument.h"
#include "ui/OperationMessages.h"

namespace strandix {

namespace {
// How often the window looks for news while it is shown: often enough to follow a job.
constexpr int kRefreshMs = 250;
}  // namespace

TranscriptWindow::TranscriptWindow(Transcript& transcript, QWidget* parent)
    : QDialog(parent), transcript_(transcript), text_(new QPlainTextEdit(this)), timer_(new QTimer(this)) {
  setObjectName("transcriptWindow");
  setWindowTitle(tr("Transcript"));
  setModal(false);
  resize(760, 480);
  text_->setObjectName("transcriptText");
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* saveAs = buttons->addButton(tr("Save As..."), QDialogButtonBox::ActionRole);
  QPushButton* copy = buttons->addButton(tr("Copy"), QDialogButtonBox::ActionRole);
  QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
  connect(saveAs, &QPushButton::clicked, this, &TranscriptWindow::OnSaveAs);
  connect(copy, &QPushButton::clicked, this, &TranscriptWindow::OnCopy);
  connect(close, &QPushButton::clicked, this, &QDialog::close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(buttons);

  // The timer keeps running while the window is hidden and only the work is skipped, so a window
  // shown again catches up at the next tick.
  connect(timer_, &QTimer::timeout, this, [this] {
    if (isVisible()) Refresh();
  });
  timer_->start(kRefreshMs);
  Refresh();
}

void TranscriptWindow::Refresh() {
  // Read before the text: if the transcript grows in between, the older number is stored and the
  // next tick draws again, where the other order could miss the last lines.
  const std::uint64_t revision = transcript_.Revision();
  // Revision 0 equals the initial shownRevision_, so shownOnce_ is what lets the first call
  // through.
  if (shownOnce_ && revision == shownRevision_) return;
  QScrollBar* bar = text_->verticalScrollBar();
  // Has to be noted before setPlainText, which resets the scroll position. An empty box has value
  // and maximum equal and so counts as at the end.
  const bool atEnd = bar->value() == bar->maximum();
  text_->setPlainText(QString::fromStdString(transcript_.Text()));
  if (atEnd) bar->setValue(bar->maximum());  // follow the job unless the user scrolled back
  shownRevision_ = revision;
  shownOnce_ = true;
}

void TranscriptWindow::OnSaveAs() {
  const QString path = QFileDialog::getSaveFileName(this, tr("Save As"), QString(), tr("Text files (*.txt)"));
  if (path.isEmpty()) return;
  const OperationResult written =
      WriteWholeFile(QFile::encodeName(path).toStdString(), transcript_.Text(), ReplacedMode::OwnerOnly);
  if (!written.Succeeded()) ShowOperationFailure(this, tr("Transcript"), written);
}

void TranscriptWindow::OnCopy() { QApplication::clipboard()->setText(QString::fromStdString(transcript_.Text())); }

}  // namespace strandix
