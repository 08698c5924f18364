#include "ui/ExtraView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/DropDowns.h"
#include "ui/SettingCaption.h"

namespace strandix {
namespace {

constexpr int kBoxWidth = 170;

QLineEdit* EditBox(bool masked = false) {
  QLineEdit* box = masked ? MakeMaskedBox() : new QLineEdit;
  box->setFixedWidth(kBoxWidth);
  return box;
}

QComboBox* List(const QStringList& items) {
  QComboBox* combo = MakeDropDown(items);
  combo->setFixedWidth(kBoxWidth);
  return combo;
}

// A group of labelled rows: label, control and an optional unit.
class RowGroup {
 public:
  explicit RowGroup(const QString& caption) : group_(new QGroupBox(caption)), grid_(new QGridLayout(group_)) {
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(4);
    grid_->setColumnMinimumWidth(2, 30);
  }
  void Add(const QString& label, QWidget* control, const QString& unit = {}) {
    // One label width for every group, so the controls of the left column line up.
    auto* caption = new QLabel(label);
    caption->setFixedWidth(130);
    grid_->addWidget(caption, line_, 0);
    grid_->addWidget(control, line_, 1, Qt::AlignLeft);
    if (!unit.isEmpty()) grid_->addWidget(new QLabel(unit), line_, 2);
    grid_->setColumnStretch(3, 1);
    ++line_;
  }
  QGroupBox* Group() const { return group_; }

 private:
  QGroupBox* group_;
  QGridLayout* grid_;
  int line_ = 0;
};

}  // namespace

CExtraView::CExtraView(PageHost& host, QWidget* parent) : CPageView(10, host, parent) {
  latitude = EditBox();
  longitude = EditBox();
  altitude = EditBox();
  psLevel = EditBox();
  security = List({"0", "1"});
  securePassword = EditBox(true);
  dataFormat2 = List(DataFormatItems());
  ip2 = EditBox();
  userName2 = EditBox();
  password2 = EditBox(true);
  wmoId = EditBox();
  ipReport = EditBox();
  reportServerType = List(CodeNames(kReportServerTypeCodes));
  reportFile = List({"0", "1"});
  modemDebug = List({"0", "1"});

  RowGroup more(tr("MORE SETTINGS"));
  more.Add(SettingCaption(&LoggerSettings::latitude), latitude, "Deg");
  more.Add(SettingCaption(&LoggerSettings::longitude), longitude, "Deg");
  more.Add(SettingCaption(&LoggerSettings::altitude), altitude, "m");
  more.Add(SettingCaption(&LoggerSettings::psLevel), psLevel, "m");
  more.Add(SettingCaption(&LoggerSettings::security), security);
  more.Add(SettingCaption(&LoggerSettings::securePassword), securePassword);
  RowGroup ftp2(tr("FTP2 SETTINGS"));
  ftp2.Add(SettingCaption(&LoggerSettings::dataFormat2), dataFormat2);
  ftp2.Add(SettingCaption(&LoggerSettings::ip2), ip2);
  ftp2.Add(SettingCaption(&LoggerSettings::userName2), userName2);
  ftp2.Add(SettingCaption(&LoggerSettings::password2), password2);
  RowGroup report(tr("DERE39 SETTINGS"));
  report.Add(SettingCaption(&LoggerSettings::wmoId), wmoId);
  report.Add(SettingCaption(&LoggerSettings::ipReport), ipReport);
  report.Add(SettingCaption(&LoggerSettings::reportServerType), reportServerType);
  RowGroup debug(tr("DEBUG SETTINGS"));
  debug.Add(SettingCaption(&LoggerSettings::reportFile), reportFile);
  debug.Add(SettingCaption(&LoggerSettings::modemDebug), modemDebug);

  auto* memory = new QGroupBox(tr("INTERNAL MEMORY"));
  auto* memoryColumn = new QVBoxLayout(memory);
  memoryProgress = new QProgressBar;
  memoryProgress->setRange(0, 100);
  memoryProgress->setValue(0);
  memoryProgress->setTextVisible(false);
  memoryProgress->setMinimumWidth(280);
  deleteMemory = new QPushButton(tr("Delete Internal Memory"));
  deleteMemory->setObjectName("deleteMemory");
  memoryProgress->setObjectName("memoryProgress");
  deleteMemory->setAutoDefault(false);
  deleteMemory->setMinimumHeight(32);
  memoryColumn->addWidget(memoryProgress);
  memoryColumn->addWidget(deleteMemory);
  AddJobButton(deleteMemory);
  connect(deleteMemory, &QPushButton::clicked, this, [this] { StartJobFromPage(JobKind::DeleteMemory); });

  auto* form = new QWidget;
  auto* columns = new QHBoxLayout(form);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(12);
  auto* left = new QVBoxLayout;
  left->addWidget(more.Group());
  left->addWidget(ftp2.Group());
  left->addWidget(report.Group());
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addWidget(debug.Group());
  right->addWidget(memory);
  right->addStretch(1);
  columns->addLayout(left);
  columns->addLayout(right);

  SetForm(form, false);
  SetBindings({
      BindText(latitude, FIELD(settings.latitude)),
      BindText(longitude, FIELD(settings.longitude)),
      BindText(altitude, FIELD(settings.altitude)),
      BindText(psLevel, FIELD(settings.psLevel)),
      BindText(reportFile, FIELD(settings.reportFile)),
      BindText(modemDebug, FIELD(settings.modemDebug)),
      BindText(dataFormat2, FIELD(settings.dataFormat2)),
      BindText(ip2, FIELD(settings.ip2)),
      BindText(userName2, FIELD(settings.userName2)),
      BindText(password2, FIELD(settings.password2)),
      BindText(wmoId, FIELD(settings.wmoId)),
      BindText(ipReport, FIELD(settings.ipReport)),
      BindText(reportServerType, FIELD(settings.reportServerType)),
      BindText(security, FIELD(settings.security)),
      BindText(securePassword, FIELD(settings.securePassword)),
  });
}

}  // namespace strandix
