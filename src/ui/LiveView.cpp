#include "ui/LiveView.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "device/DeviceLink.h"
#include "model/SharedConfiguration.h"
#include "ui/LiveChart.h"
#include "ui/PaletteColours.h"

namespace strandix {
namespace {

constexpr int kFixedColumns = 2;  // "Date" and "Time"
constexpr int kDateWidth = 90;
constexpr int kTimeWidth = 80;
constexpr int kValueWidth = 80;

// A label that takes only the width left over and shortens its text to fit ("Recording to
// site-vis…"; the whole path is its tooltip), so that a long file name never widens the page
// past its window.
class ElidedLabel : public QLabel {
 public:
  ElidedLabel() { setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
  }
};

QTableWidgetItem* Cell(const std::string& text, Qt::Alignment alignment) {
  auto* item = new QTableWidgetItem(QString::fromStdString(text));
  item->setTextAlignment(alignment | Qt::AlignVCenter);
  return item;
}

}  // namespace

CLiveView::CLiveView(PageHost& host, QWidget* parent) : CPageView(9, host, parent), link_(host.Link()) {
  list = new QTableWidget(0, kFixedColumns);
  list->setShowGrid(true);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->verticalHeader()->hide();
  list->verticalHeader()->setDefaultSectionSize(20);
  list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list->setHorizontalHeaderLabels({"Date", "Time"});
  list->setColumnWidth(0, kDateWidth);
  list->setColumnWidth(1, kTimeWidth);
  // The list shares its height with the chart below it, in a splitter the user can move.
  list->setMinimumSize(560, 120);  // narrower than an 800-pixel screen; more columns scroll
  chart_ = new CLiveChart;
  auto* splitter = new QSplitter(Qt::Vertical);
  splitter->setObjectName(QStringLiteral("liveSplitter"));
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(list);
  splitter->addWidget(chart_);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);

  line = new QLineEdit;
  line->setReadOnly(true);
  start = new QPushButton(tr("Start"));
  measure = new QPushButton(tr("Measure"));
  measure->setEnabled(false);
  stop = new QPushButton(tr("Stop"));
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {start, measure, stop}) {
    button->setAutoDefault(false);
    button->setFixedWidth(80);
    if (button != start) buttons->addSpacing(16);
    buttons->addWidget(button);
  }
  buttons->addSpacing(8);
  running = new QLabel(tr("Running"));
  running->setObjectName(QStringLiteral("liveRunning"));
  QFont bold = running->font();
  bold.setBold(true);
  running->setFont(bold);
  DeriveColour(running, QPalette::WindowText, PositiveText);  // green, readable in any theme
  running->setVisible(false);
  buttons->addWidget(running);
  recordingNote_ = new ElidedLabel;
  recordingNote_->setObjectName(QStringLiteral("liveRecordingNote"));
  record_ = new QPushButton(tr("Record..."));
  stopRecording_ = new QPushButton(tr("Stop recording"));
  saveChart_ = new QPushButton(tr("Save Chart As..."));
  buttons->addWidget(recordingNote_, 1);  // the note takes the space between the button groups
  for (QPushButton* button : {record_, stopRecording_, saveChart_}) {
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  connect(record_, &QPushButton::clicked, this, &CLiveView::OnRecord);
  connect(stopRecording_, &QPushButton::clicked, this, &CLiveView::StopRecording);
  connect(saveChart_, &QPushButton::clicked, this, &CLiveView::OnSaveChart);
  UpdateRecordButtons();
  // Start is offered only while the reader can start; "Running" shows while it listens.
  auto* watch = new QTimer(this);
  connect(watch, &QTimer::timeout, this, &CLiveView::ShowReaderState);
  watch->start(100);
  connect(start, &QPushButton::clicked, this, &CLiveView::OnStart);
  connect(stop, &QPushButton::clicked, this, &CLiveView::OnStop);

  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(16);
  column->addWidget(splitter, 1);
  column->addWidget(line);
  column->addLayout(buttons);
  SetForm(form, false);
  // The list and the chart take the whole height and width of the page.
  widget()->layout()->setAlignment(form, Qt::Alignment());
  if (auto* row = qobject_cast<QBoxLayout*>(widget()->layout())) {
    for (int item = 0; item < row->count(); ++item) row->setStretch(item, row->itemAt(item)->widget() == form ? 1 : 0);
  }

  live_ = std::make_unique<LiveMeasurement>(link_, Host().Configuration(), static_cast<LiveSink&>(*this));
}

CLiveView::~CLiveView() { live_.reset(); }

void CLiveView::UpdatePage() {
  std::vector<std::string> columns;
  {
    auto config = Host().Configuration().Lock();
    columns = BuildLiveValueColumns(config->outputs);
  }
  // The reader is stopped before the list is emptied, so that no row it posts afterwards lands
  // in the emptied list, and the port closes while the notice is open.
  const bool running = link_.Busy().IsExactly(BusyLive);
  const QString recording = running && recorder_.IsOpen() ? QFile::decodeName(recorder_.Path().c_str()) : QString();
  if (running) {
    StopRecording();  // the rows written so far stay in the file
    live_->Stop();
  }
  ++refreshes_;
  SetValueColumns(columns);
  UpdateRecordButtons();
  if (running) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Notification"), QStringLiteral("LiveView Stopped"),
                    QMessageBox::Ok, this);
    box.setWindowModality(Qt::ApplicationModal);
    if (!recording.isEmpty()) {
      box.setInformativeText(tr("The recording has stopped; the rows recorded so far are kept."));
      box.setDetailedText(tr("Recording to %1 stopped").arg(recording));
    }
    box.exec();
  }
}

void CLiveView::OnStart() {
  live_->Start();
  UpdateRecordButtons();
  ShowReaderState();
}

void CLiveView::OnStop() {
  live_->Stop();
  StopRecording();
  ShowReaderState();
}

void CLiveView::OnRecord() {
  QFileDialog dialog(this, tr("Record"), QString(), tr("CSV files (*.csv)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  StartRecording(dialog.selectedFiles().first());
}

bool CLiveView::StartRecording(const QString& path) {
  std::string error;
  if (!recorder_.Open(QFile::encodeName(path).toStdString(), valueColumns_, error)) {
    QMessageBox::warning(this, tr("Record"),
                         tr("The recording could not be started:\n%1").arg(QString::fromLocal8Bit(error.c_str())));
    UpdateRecordButtons();
    return false;
  }
  UpdateRecordButtons();
  return true;
}

void CLiveView::StopRecording() {
  recorder_.Close();
  UpdateRecordButtons();
}

void CLiveView::UpdateRecordButtons() {
  const bool recording = recorder_.IsOpen();
  record_->setEnabled(!recording && link_.Busy().IsExactly(BusyLive));
  stopRecording_->setEnabled(recording);
  const QString path = recording ? QFile::decodeName(recorder_.Path().c_str()) : QString();
  recordingNote_->setText(recording ? tr("Recording to %1").arg(QFileInfo(path).fileName()) : QString());
  recordingNote_->setToolTip(path);
}

void CLiveView::OnSaveChart() {
  QFileDialog dialog(this, tr("Save Chart As"), QString(), tr("PNG images (*.png)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("png"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SaveChart(dialog.selectedFiles().first());
}

bool CLiveView::SaveChart(const QString& path) {
  if (chart_->SaveImage(path)) return true;
  QMessageBox::warning(this, tr("Save Chart As"), tr("The picture could not be written to %1.").arg(path));
  return false;
}

void CLiveView::ShowReaderState() {
  const bool listening = link_.Busy().IsExactly(BusyLive);
  running->setVisible(listening);
  start->setEnabled(!link_.Busy().Any());
  UpdateRecordButtons();
}

template <class Work>
void CLiveView::Post(Work work) {
  // A reader in its last pass after "Stop" or a refresh has nothing more to show. The count is
  // read before the busy bit: a refresh clears the bit before it counts, so work that passes
  // the test below carries the count of before the refresh and is dropped when it arrives.
  const std::uint64_t refreshes = refreshes_.load();
  if (!link_.Busy().IsExactly(BusyLive)) return;
  QMetaObject::invokeMethod(
      this,
      [this, refreshes, work = std::move(work)] {
        if (refreshes == refreshes_.load()) work();
      },
      Qt::QueuedConnection);
}

void CLiveView::RebuildColumns(const std::vector<std::string>& valueColumns) {
  Post([this, valueColumns] { SetValueColumns(valueColumns); });
}

void CLiveView::ShowLine(const std::string& text) {
  Post([this, text] { line->setText(QString::fromStdString(text)); });
}

void CLiveView::AddRow(const LiveRow& row) {
  Post([this, row] { InsertRow(row); });
}

void CLiveView::ReportFailure(const FinalMessage& message) {
  Post([this, message] { ShowFailure(message); });
}

void CLiveView::SetValueColumns(const std::vector<std::string>& valueColumns) {
  // A recording under other titles would no longer match its header.
  if (recorder_.IsOpen() && valueColumns != valueColumns_) StopRecording();
  valueColumns_ = valueColumns;
  chart_->SetColumns(valueColumns);
  list->setRowCount(0);
  list->setColumnCount(kFixedColumns + static_cast<int>(valueColumns.size()));
  for (int c = 0; c < static_cast<int>(valueColumns.size()); ++c) {
    auto* header = new QTableWidgetItem(QString::fromStdString(valueColumns[c]));
    header->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    list->setHorizontalHeaderItem(kFixedColumns + c, header);
    list->setColumnWidth(kFixedColumns + c, kValueWidth);
  }
}

void CLiveView::InsertRow(const LiveRow& row) {
  list->insertRow(0);
  list->setItem(0, 0, Cell(row.date, Qt::AlignLeft));
  list->setItem(0, 1, Cell(row.time, Qt::AlignLeft));
  const int values = std::min(static_cast<int>(row.values.size()), list->columnCount() - kFixedColumns);
  for (int c = 0; c < values; ++c) list->setItem(0, kFixedColumns + c, Cell(row.values[c], Qt::AlignRight));
  chart_->AddRow(row);
  std::string error;
  if (recorder_.IsOpen() && !recorder_.Append(row, error)) {
    // The recorder has closed the file; what was written up to here stays.
    // Rows keep arriving, so the notice does not hold up the window thread.
    UpdateRecordButtons();
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Record"),
                                tr("The recording stopped:\n%1").arg(QString::fromLocal8Bit(error.c_str())),
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  }
}

void CLiveView::ShowFailure(const FinalMessage& message) {
  // Nothing will arrive; the technician learns why, and that "Stop" resets the page.
  auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Error Message"),
                              QString::fromStdString(message.text), QMessageBox::Ok, this);
  QString detail = QString::fromStdString(message.systemReason);
  if (!detail.isEmpty()) detail += QStringLiteral("\n");
  box->setInformativeText(detail + tr("Press \"Stop\" before starting again."));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setObjectName(QStringLiteral("liveFailure"));
  box->open();
}

}  // namespace strandix
