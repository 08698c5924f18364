#include "ui/SystemView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/DropDowns.h"
#include "ui/SettingCaption.h"
#include "ui/FieldCheck.h"

namespace strandix {
namespace {

const QStringList kBaudRates = {"300", "1200", "2400", "9600", "19200", "38400", "57600", "115200"};
const QStringList kDataFormats = DataFormatItems();
const QStringList kDisplaySizes = CodeNames(kDisplaySizeCodes);

QLineEdit* EditBox(int width = 150) {
  auto* box = new QLineEdit;
  box->setFixedWidth(width);
  return box;
}

QCheckBox* DisabledBox() {
  auto* box = new QCheckBox;
  box->setEnabled(false);
  return box;
}

}  // namespace

CSystemView::CSystemView(PageHost& host, QWidget* parent) : CPageView(7, host, parent) {
  auto* group = new QGroupBox(tr("SYSTEM"));
  auto* grid = new QGridLayout(group);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(4);
  int line = 0;
  // One row: the label, the control, and a unit label after it when there is one. A control
  // wider than the boxes (the date, the time) spreads over the unit column, which thus stays
  // next to the boxes.
  auto addRow = [&](const QString& label, QWidget* control, const QString& unit = {}, int columns = 1) {
    auto* caption = new QLabel(label);
    grid->addWidget(caption, line, 0);
    grid->addWidget(control, line, 1, 1, columns, Qt::AlignLeft);
    if (!unit.isEmpty()) grid->addWidget(new QLabel(unit), line, 2);
    ++line;
    return caption;
  };

  serialNumber = MakeReadOnlyBox();
  serialNumber->setFixedWidth(150);
  firmware = MakeReadOnlyBox();
  firmware->setFixedWidth(150);
  name = EditBox();
  measInterval = EditBox();
  measDelay = EditBox();
  logInterval = EditBox();
  repInterval = EditBox();
  vref = MakeReadOnlyBox();
  vref->setFixedWidth(150);
  serial1 = MakeDropDown(kBaudRates);
  serial2 = MakeDropDown(kBaudRates);
  dataFormat = MakeDropDown(kDataFormats);
  for (QComboBox* combo : {serial1, serial2, dataFormat}) combo->setFixedWidth(150);
  rs485 = DisabledBox();
  rs485Address = EditBox();
  echo = DisabledBox();
  poll = DisabledBox();
  ews = new QCheckBox;
  dateDay = EditBox(40);
  dateMonth = EditBox(40);
  dateYear = EditBox(62);
  timeHour = EditBox(40);
  timeMinute = EditBox(40);
  timeSecond = EditBox(40);
  setTime = new QCheckBox(tr("Set Time"));
  displaySize = MakeDropDown(kDisplaySizes);
  displaySize->setFixedWidth(150);

  addRow(SettingCaption(&LoggerSettings::serialNumber), serialNumber);
  addRow(SettingCaption(&LoggerSettings::firmware), firmware);
  addRow(SettingCaption(&LoggerSettings::name), name);
  addRow(SettingCaption(&LoggerSettings::measInterval), measInterval, "sec");
  addRow(SettingCaption(&LoggerSettings::measDelay), measDelay, "sec");
  addRow(SettingCaption(&LoggerSettings::logInterval), logInterval, "sec");
  addRow(SettingCaption(&LoggerSettings::repInterval), repInterval, "sec");
  addRow(SettingCaption(&LoggerSettings::vref), vref, "mV");
  addRow(SettingCaption(&LoggerSettings::serial1), serial1, "bps");
  addRow(SettingCaption(&LoggerSettings::serial2), serial2, "bps");
  addRow(SettingCaption(&LoggerSettings::dataFormat), dataFormat);
  addRow(SettingCaption(&LoggerSettings::rs485), rs485);
  addRow(SettingCaption(&LoggerSettings::rs485Address), rs485Address);
  addRow("Echo", echo);
  addRow("Poll", poll);
  addRow(SettingCaption(&LoggerSettings::ewsEnabled), ews);
  auto* date = new QWidget;
  auto* dateRow = new QHBoxLayout(date);
  dateRow->setContentsMargins(0, 0, 0, 0);
  for (QLineEdit* box : {dateDay, dateMonth, dateYear}) dateRow->addWidget(box);
  dateRow->addStretch(1);
  addRow(SettingCaption(&LoggerSettings::dateDay), date, {}, 3);
  auto* time = new QWidget;
  auto* timeRow = new QHBoxLayout(time);
  timeRow->setContentsMargins(0, 0, 0, 0);
  for (QLineEdit* box : {timeHour, timeMinute, timeSecond}) timeRow->addWidget(box);
  timeRow->addWidget(setTime);
  timeRow->addStretch(1);
  addRow(SettingCaption(&LoggerSettings::timeHour), time, {}, 3);
  displaySizeLabel = addRow(SettingCaption(&LoggerSettings::displaySize), displaySize);

  setDefault = new QPushButton(tr("Set Default Config"));
  setDefault->setObjectName("setDefault");
  setDefault->setAutoDefault(false);
  setDefault->setMinimumHeight(32);
  grid->addWidget(setDefault, line, 3, Qt::AlignRight | Qt::AlignBottom);
  grid->setColumnMinimumWidth(2, 40);
  grid->setColumnStretch(3, 1);
  AddJobButton(setDefault);
  connect(setDefault, &QPushButton::clicked, this, [this] { StartJobFromPage(JobKind::SetDefault); });

  WatchField(name, CheckedField::SystemName);
  WatchField(measInterval, CheckedField::SystemMeasInterval);
  WatchField(measDelay, CheckedField::SystemMeasDelay);
  WatchField(logInterval, CheckedField::SystemLogInterval);

  SetForm(group, true);
  // The binding order decides what a failed store leaves behind.
  CPcComPanel* pc = PcCom();
  SetBindings({
      BindFloat(vref, FIELD(settings.vref)),
      BindInt32(measInterval, FIELD(settings.measInterval)),
      BindUInt8(measDelay, FIELD(settings.measDelay)),
      BindInt32(logInterval, FIELD(settings.logInterval)),
      BindInt32(repInterval, FIELD(settings.repInterval)),
      BindText(serialNumber, FIELD(settings.serialNumber)),
      BindText(name, FIELD(settings.name)),
      BindText(serial1, FIELD(settings.serial1)),
      BindText(serial2, FIELD(settings.serial2)),
      BindText(timeHour, FIELD(settings.timeHour)),
      BindText(timeMinute, FIELD(settings.timeMinute)),
      BindText(timeSecond, FIELD(settings.timeSecond)),
      BindText(dateDay, FIELD(settings.dateDay)),
      BindText(dateMonth, FIELD(settings.dateMonth)),
      BindText(dateYear, FIELD(settings.dateYear)),
      pc->PcBaudBinding(),
      pc->ComPortBinding(),
      pc->SetSystemTimeBinding(),
      BindFlag(setTime, FIELD(pcLink.setTime)),
      BindText(rs485Address, FIELD(settings.rs485Address)),
      BindFlag(rs485, FIELD(settings.rs485)),
      BindText(dataFormat, FIELD(settings.dataFormat)),
      BindFlag(ews, FIELD(settings.ewsEnabled)),
      pc->DeviceNameBinding(),
      BindText(firmware, FIELD(settings.firmware)),
      BindText(displaySize, FIELD(settings.displaySize)),
  });

  visibility_.actions = {RuleAction::ShowHide, RuleAction::ShowHide, RuleAction::ShowHide};
  visibility_.rules = {{{displaySize}, 2, {0, 0, 0, 0, 0, 1}}};
}

void CSystemView::UpdatePage() {
  LoadPage();
  Host().ApplyVisibilityRules();
}

void CSystemView::BeforeVisibilityRules() {
  ews->setEnabled(true);
  ews->show();
}

void CSystemView::AfterVisibilityRules() { displaySizeLabel->hide(); }

}  // namespace strandix
