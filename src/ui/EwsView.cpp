#include "ui/EwsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include "ui/DropDowns.h"
#include "ui/FieldCheck.h"
#include "ui/FormGrid.h"

namespace strandix {
namespace {

// The space on each side of a column header's text: with the grid's spacing, neighbouring
// headers stay at least four pixels apart.
constexpr int kHeaderMargin = 1;

enum Column { kInput = 1, kType, kMeasInt, kLogInt, kModemInt, kAlarm, kUnits, kFirstNotify };

const QStringList kTypes = {"NONE", "MORE", "MORE10M", "MORE24H", "LESS", "LESS10M", "LESS24H", "WL1",
                            "WL2",  "WL3",  "RG10M",   "RG1H",    "RG6H", "RG24H",   "DOOR"};

QLineEdit* MakeNarrowBox(int width) {
  auto* box = new QLineEdit;
  box->setFixedWidth(width);
  return box;
}

}  // namespace

CEwsView::CEwsView(PageHost& host, QWidget* parent) : CPageView(6, host, parent) {
  QStringList headers = {"INPUT", "TYPE", "MEASINT\n[sec]", "LOGINT\n[sec]", "MODEMINT\n[min]", "ALARM", "UNITS"};
  for (int t = 1; t <= kSmsNumbers; ++t) headers << QStringLiteral("T%1").arg(t);
  QGridLayout* grid = nullptr;
  QGroupBox* rulesGroup = MakeRowForm(tr("EARLY WARNING SYSTEM"), headers, grid);
  grid->setHorizontalSpacing(2);
  // The columns are packed to keep the page beside the PC COM panel on a 1024-pixel screen: each
  // is as wide as its header or its controls, whichever is wider, and a margin on each side of a
  // header keeps its text apart from its neighbours'. The sixteen check-box headers use a slightly
  // smaller font; header and boxes are centred in their column, so each header stands over its
  // boxes.
  for (int column = kInput; column < kFirstNotify + kSmsNumbers; ++column) {
    QLabel* header = HeaderLabel(grid, column);
    header->setContentsMargins(kHeaderMargin, 0, kHeaderMargin, 0);
    if (column >= kFirstNotify) {
      QFont font = header->font();
      font.setPointSizeF(font.pointSizeF() * 0.85);
      header->setFont(font);
    }
  }
  const QStringList outputs = NumberedItems("O", kOutputRows, {"0"});
  std::vector<Binding> b;
  for (int i = 0; i < kEwsRows; ++i) {
    Row& r = rows_[i];
    const int line = i + 1;
    AddRowLabel(grid, line, QStringLiteral("EWS%1").arg(line));
    r.input = MakeDropDown(outputs);
    r.input->setFixedWidth(50);
    r.type = MakeDropDown(kTypes);
    r.type->setFixedWidth(80);
    r.measInterval = MakeNarrowBox(46);
    r.logInterval = MakeNarrowBox(46);
    r.modemInterval = MakeNarrowBox(52);
    r.alarm = MakeNarrowBox(46);
    r.units = MakeNarrowBox(46);
    grid->addWidget(r.input, line, kInput);
    grid->addWidget(r.type, line, kType);
    grid->addWidget(r.measInterval, line, kMeasInt);
    grid->addWidget(r.logInterval, line, kLogInt);
    grid->addWidget(r.modemInterval, line, kModemInt);
    grid->addWidget(r.alarm, line, kAlarm);
    grid->addWidget(r.units, line, kUnits);
    for (int t = 0; t < kSmsNumbers; ++t) {
      r.notify[t] = new QCheckBox;
      grid->addWidget(r.notify[t], line, kFirstNotify + t, Qt::AlignHCenter);
    }

    // `activated` follows a pick by mouse or keyboard, not typing into the field.
    connect(r.type, &QComboBox::activated, this, [this, i] { OnTypeChosen(i); });
    WatchField(r.measInterval, CheckedField::EwsMeasInterval);
    WatchField(r.logInterval, CheckedField::EwsLogInterval);
    WatchField(r.modemInterval, CheckedField::EwsModemInterval);
    WatchField(r.alarm, CheckedField::EwsAlarm);
    WatchField(r.units, CheckedField::EwsUnits);

    b.push_back(BindText(r.input, ROW_FIELD(ews, i, input)));
    b.push_back(BindText(r.type, ROW_FIELD(ews, i, type)));
    b.push_back(BindText(r.measInterval, ROW_FIELD(ews, i, measInterval)));
    b.push_back(BindText(r.logInterval, ROW_FIELD(ews, i, logInterval)));
    b.push_back(
        BindText(r.modemInterval, ROW_FIELD(ews, i, modemInterval)));
    b.push_back(BindText(r.alarm, ROW_FIELD(ews, i, alarm)));
    b.push_back(BindText(r.units, ROW_FIELD(ews, i, units)));
    for (int t = 0; t < kSmsNumbers; ++t) {
      b.push_back(BindFlag(r.notify[t], [i, t](LoggerConfiguration& c) -> Flag& { return c.ews[i].notify[t]; }));
    }
  }

  // The phone numbers stand below the check-box columns: T1..T8 left, T9..T16 right, each half
  // a grid of its own, so that Tab runs from T1 to T16.
  auto* phoneGroup = new QGroupBox(tr("SMS Phone Numbers"));
  auto* phoneColumns = new QHBoxLayout(phoneGroup);
  constexpr int kPerColumn = kSmsNumbers / 2;
  std::array<QGridLayout*, 2> phoneGrids{};
  for (QGridLayout*& half : phoneGrids) {
    half = new QGridLayout;
    phoneColumns->addLayout(half);
  }
  for (int t = 0; t < kSmsNumbers; ++t) {
    QGridLayout* phoneGrid = phoneGrids[t / kPerColumn];
    phones_[t] = new QLineEdit;
    phones_[t]->setFixedWidth(120);
    phoneGrid->addWidget(new QLabel(QStringLiteral("T%1").arg(t + 1)), t % kPerColumn, 0);
    phoneGrid->addWidget(phones_[t], t % kPerColumn, 1);
    b.push_back(BindText(phones_[t], [t](LoggerConfiguration& c) -> Text& { return c.smsNumbers[t]; }));
  }
  grid->addWidget(phoneGroup, kEwsRows + 1, kFirstNotify, 1, kSmsNumbers, Qt::AlignLeft | Qt::AlignTop);

  SetForm(rulesGroup, true);
  Append(b, PcCom()->Bindings(CPcComPanel::Order::ComPortFirst));
  SetBindings(std::move(b));
}

void CEwsView::OnTypeChosen(int index) {
  const QString type = rows_[index].type->currentText();
  if (type != QLatin1String("MORE") && type != QLatin1String("LESS")) return;
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Warning Message"),
                  QStringLiteral("This type of warning can produce many SMS messages.\nEvaluate other warning types."),
                  QMessageBox::Ok, this);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace strandix
