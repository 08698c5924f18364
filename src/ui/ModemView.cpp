#include "ui/ModemView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <array>

#include "ui/DropDowns.h"
#include "ui/SettingCaption.h"
#include "ui/FieldCheck.h"

namespace strandix {
namespace {

constexpr int kBoxWidth = 170;

QLineEdit* EditBox(bool masked = false, int width = kBoxWidth) {
  QLineEdit* box = masked ? MakeMaskedBox() : new QLineEdit;
  box->setFixedWidth(width);
  return box;
}

QComboBox* List(const QStringList& items) {
  QComboBox* combo = MakeDropDown(items);
  combo->setFixedWidth(kBoxWidth);
  return combo;
}

}  // namespace

CModemView::CModemView(PageHost& host, QWidget* parent) : CPageView(8, host, parent) {
  modemInterval = EditBox();
  modemOnHour = EditBox(false, 50);
  modemOnMinute = EditBox(false, 50);
  modemOnMinute->setEnabled(false);
  modemOnDuration = EditBox();
  modemPin = EditBox(true);
  apn = EditBox();
  ip = EditBox();
  emailFrom = EditBox();
  emailTo = EditBox();
  userName = EditBox();
  password = EditBox(true);
  timeServer = EditBox();
  timeZone = EditBox();
  modemMode = List(CodeNames(kModemModeCodes));
  attachment = List({"0", "1"});
  networkType = List({"2G", "3G", "4G", "NBIOT", "CATM", "ALL"});
  networkOperator = EditBox();
  smsCenter = EditBox();
  ipConnect = EditBox();
  ipConfig = EditBox();
  userNameConfig = EditBox();
  passwordConfig = EditBox(true);
  userNameApn = EditBox();
  passwordApn = EditBox(true);

  auto* group = new QGroupBox(tr("MODEM"));
  auto* columns = new QHBoxLayout(group);
  // Two columns of labelled fields, each a grid of its own (label, control, unit), so that Tab
  // runs down the left column and then down the right one.
  std::array<QGridLayout*, 2> grids{};
  for (QGridLayout*& grid : grids) {
    grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->setAlignment(Qt::AlignTop);
    columns->addLayout(grid);
  }
  auto addRow = [&grids](int column, int line, const QString& label, QWidget* control, const QString& unit = {}) {
    QGridLayout* grid = grids[column];
    grid->addWidget(new QLabel(label), line, 0);
    grid->addWidget(control, line, 1, Qt::AlignLeft);
    if (!unit.isEmpty()) grid->addWidget(new QLabel(unit), line, 2);
  };
  auto* onTime = new QWidget;
  auto* onTimeRow = new QHBoxLayout(onTime);
  onTimeRow->setContentsMargins(0, 0, 0, 0);
  onTimeRow->addWidget(modemOnHour);
  onTimeRow->addWidget(modemOnMinute);
  onTimeRow->addStretch(1);

  int line = 0;
  addRow(0, line++, SettingCaption(&LoggerSettings::modemInterval), modemInterval, "hr");
  addRow(0, line++, SettingCaption(&LoggerSettings::modemOnHour), onTime);
  addRow(0, line++, SettingCaption(&LoggerSettings::modemOnDuration), modemOnDuration, "min");
  addRow(0, line++, SettingCaption(&LoggerSettings::modemPin), modemPin);
  addRow(0, line++, SettingCaption(&LoggerSettings::apn), apn);
  addRow(0, line++, SettingCaption(&LoggerSettings::ip), ip);
  addRow(0, line++, SettingCaption(&LoggerSettings::emailFrom), emailFrom);
  addRow(0, line++, SettingCaption(&LoggerSettings::emailTo), emailTo);
  addRow(0, line++, SettingCaption(&LoggerSettings::userName), userName);
  addRow(0, line++, SettingCaption(&LoggerSettings::password), password);
  addRow(0, line++, SettingCaption(&LoggerSettings::timeServer), timeServer);
  addRow(0, line++, SettingCaption(&LoggerSettings::timeZone), timeZone, "hr");
  addRow(0, line++, SettingCaption(&LoggerSettings::modemMode), modemMode);
  addRow(0, line++, SettingCaption(&LoggerSettings::attachment), attachment);
  addRow(0, line++, SettingCaption(&LoggerSettings::networkType), networkType);
  addRow(0, line++, SettingCaption(&LoggerSettings::networkOperator), networkOperator);
  line = 0;
  addRow(1, line++, SettingCaption(&LoggerSettings::smsCenter), smsCenter);
  addRow(1, line++, SettingCaption(&LoggerSettings::ipConnect), ipConnect);
  addRow(1, line++, SettingCaption(&LoggerSettings::ipConfig), ipConfig);
  addRow(1, line++, SettingCaption(&LoggerSettings::userNameConfig), userNameConfig);
  addRow(1, line++, SettingCaption(&LoggerSettings::passwordConfig), passwordConfig);
  addRow(1, line++, SettingCaption(&LoggerSettings::userNameApn), userNameApn);
  addRow(1, line++, SettingCaption(&LoggerSettings::passwordApn), passwordApn);
  grids[0]->setColumnMinimumWidth(2, 30);

  WatchField(modemInterval, CheckedField::ModemInterval);

  SetForm(group, true);
  // The five numbers come first, so a failed conversion leaves every text field unstored.
  CPcComPanel* pc = PcCom();
  SetBindings({
      BindFloat(modemInterval, FIELD(settings.modemInterval)),
      BindUInt32(modemOnHour, FIELD(settings.modemOnHour)),
      BindUInt32(modemOnMinute, FIELD(settings.modemOnMinute)),
      BindUInt32(modemOnDuration, FIELD(settings.modemOnDuration)),
      BindInt32(timeZone, FIELD(settings.timeZone)),
      BindText(modemPin, FIELD(settings.modemPin)),
      BindText(apn, FIELD(settings.apn)),
      BindText(ip, FIELD(settings.ip)),
      BindText(userName, FIELD(settings.userName)),
      BindText(password, FIELD(settings.password)),
      BindText(emailFrom, FIELD(settings.emailFrom)),
      BindText(emailTo, FIELD(settings.emailTo)),
      BindText(timeServer, FIELD(settings.timeServer)),
      BindText(modemMode, FIELD(settings.modemMode)),
      BindText(smsCenter, FIELD(settings.smsCenter)),
      BindText(ipConnect, FIELD(settings.ipConnect)),
      BindText(ipConfig, FIELD(settings.ipConfig)),
      BindText(userNameConfig, FIELD(settings.userNameConfig)),
      BindText(passwordConfig, FIELD(settings.passwordConfig)),
      BindText(userNameApn, FIELD(settings.userNameApn)),
      BindText(passwordApn, FIELD(settings.passwordApn)),
      pc->PcBaudBinding(),
      pc->ComPortBinding(),
      pc->SetSystemTimeBinding(),
      pc->DeviceNameBinding(),
      BindText(networkType, FIELD(settings.networkType)),
      BindText(attachment, FIELD(settings.attachment)),
      BindText(networkOperator, FIELD(settings.networkOperator)),
  });
}

}  // namespace strandix
