#include "ui/SystemView.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/SettingsForm.h"

namespace strandix {
namespace {

// A check box the logger's settings never set: shown clear and disabled.
QCheckBox* DisabledBox(const char* name) {
  auto* box = new QCheckBox;
  box->setObjectName(name);
  box->setEnabled(false);
  return box;
}

}  // namespace

CSystemView::CSystemView(PageHost& host, QWidget* parent) : CPageView(7, host, parent) {
  SettingsForm form("System", {.boxWidth = 150});
  QGridLayout* grid = form.Grid("SYSTEM");
  form.AddRow(grid, 13, "Echo", DisabledBox("echo"));
  form.AddRow(grid, 14, "Poll", DisabledBox("poll"));
  auto* setTime = new QCheckBox(tr("Set Time"));
  setTime->setObjectName("setTime");
  QHBoxLayout* time = form.BoxRow(&LoggerSettings::timeHour);
  time->insertWidget(time->count() - 1, setTime);  // before the stretch
  ews_ = form.Control<QCheckBox>(&LoggerSettings::ewsEnabled);
  displaySizeLabel_ = form.Caption(&LoggerSettings::displaySize);

  auto* setDefault = new QPushButton(tr("Set Default Config"));
  setDefault->setObjectName("setDefault");
  setDefault->setAutoDefault(false);
  setDefault->setMinimumHeight(32);
  grid->addWidget(setDefault, grid->rowCount(), 3, Qt::AlignRight | Qt::AlignBottom);
  // The unit column stays next to the boxes; the spare room goes right of it, to the button.
  grid->setColumnMinimumWidth(2, 40);
  grid->setColumnStretch(3, 1);
  AddJobButton(setDefault);
  connect(setDefault, &QPushButton::clicked, this, [this] { StartJobFromPage(JobKind::SetDefault); });

  SetForm(form.Group("SYSTEM"), true);
  // The binding order decides which failed conversion is reported.
  CPcComPanel* pc = PcCom();
  SetBindings(form.Bindings({
      {"Date",
       {pc->PcBaudBinding(), pc->ComPortBinding(), pc->SetSystemTimeBinding(),
        BindFlag(setTime, FIELD(pcLink.setTime))}},
      {"EWS", {pc->DeviceNameBinding()}},
  }));

  visibility_.actions = {RuleAction::ShowHide, RuleAction::ShowHide, RuleAction::ShowHide};
  visibility_.rules = {{{form.Control(&LoggerSettings::displaySize)}, 2, {0, 0, 0, 0, 0, 1}}};
}

void CSystemView::UpdatePage() {
  LoadPage();
  Host().ApplyVisibilityRules();
}

void CSystemView::BeforeVisibilityRules() {
  ews_->setEnabled(true);
  ews_->show();
}

void CSystemView::AfterVisibilityRules() { displaySizeLabel_->hide(); }

}  // namespace strandix
