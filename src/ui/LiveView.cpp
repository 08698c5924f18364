#include "ui/LiveView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "device/DeviceLink.h"
#include "model/SharedConfiguration.h"

namespace strandix {
namespace {

constexpr int kFixedColumns = 2;  // "Date" and "Time"
constexpr int kDateWidth = 90;
constexpr int kTimeWidth = 80;
constexpr int kValueWidth = 80;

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
  list->setMinimumSize(840, 330);

  line = new QLineEdit;
  line->setReadOnly(true);
  start = new QPushButton(tr("Start"));
  measure = new QPushButton(tr("Measure"));
  measure->setEnabled(false);
  stop = new QPushButton(tr("Stop"));
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {start, measure, stop}) {
    button->setAutoDefault(false);
    button->setFixedWidth(90);
    buttons->addWidget(button);
    buttons->addSpacing(60);
  }
  running = new QLabel(tr("Running"));
  running->setObjectName(QStringLiteral("liveRunning"));
  running->setStyleSheet(QStringLiteral("QLabel { color: #1b5e20; font-weight: bold; }"));
  running->setVisible(false);
  buttons->addWidget(running);
  buttons->addStretch(1);
  // Start is offered only while the reader can start; "Running" shows while it listens.
  auto* watch = new QTimer(this);
  connect(watch, &QTimer::timeout, this, &CLiveView::ShowReaderState);
  watch->start(100);
  connect(start, &QPushButton::clicked, this, &CLiveView::OnStart);
  connect(stop, &QPushButton::clicked, this, &CLiveView::OnStop);

  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(24, 12, 24, 12);
  column->setSpacing(16);
  column->addWidget(list, 1);
  column->addWidget(line);
  column->addLayout(buttons);
  SetForm(form, false);

  live_ = std::make_unique<LiveMeasurement>(link_, Host().Configuration(), static_cast<LiveSink&>(*this));
}

CLiveView::~CLiveView() { live_.reset(); }

void CLiveView::UpdatePage() {
  std::vector<std::string> columns;
  {
    auto config = Host().Configuration().Lock();
    columns = BuildLiveValueColumns(config->outputs);
  }
  ++refreshes_;
  SetValueColumns(columns);
  if (link_.Busy().IsExactly(BusyLive)) {
    // The reader is stopped first, so the port closes while the notice is open.
    live_->Stop();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Notification"), QStringLiteral("LiveView Stopped"),
                    QMessageBox::Ok, this);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
  }
}

void CLiveView::OnStart() {
  live_->Start();
  ShowReaderState();
}

void CLiveView::OnStop() {
  live_->Stop();
  ShowReaderState();
}

void CLiveView::ShowReaderState() {
  const bool listening = link_.Busy().IsExactly(BusyLive);
  running->setVisible(listening);
  start->setEnabled(!link_.Busy().Any());
}

template <class Work>
void CLiveView::Post(Work work) {
  // A reader in its last pass after "Stop" or a refresh has nothing more to show.
  if (!link_.Busy().IsExactly(BusyLive)) return;
  const std::uint64_t refreshes = refreshes_.load();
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
