/*
 * Arranges the setting groups made by SettingsForm in two columns and adds a box with a progress
 * bar and a button that starts the DeleteMemory job. The bindings come ready-made from the same
 * SettingsForm, so a setting in these groups needs no code of its own here.
 */
#include "ui/ExtraView.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/SettingsForm.h"

namespace strandix {

CExtraView::CExtraView(PageHost& host, QWidget* parent) : CPageView(10, host, parent) {
  // One caption width for every group, so the controls of the left column line up.
  SettingsForm settings("Extra", {.boxWidth = 170, .captionWidth = 130});
  for (QGroupBox* group : settings.Groups()) {
    // The search also finds grids nested deeper in a group. Column 2 keeps a gap of at least 30
    // pixels, and column 3 takes the spare width so that the columns before it do not spread.
    for (QGridLayout* grid : group->findChildren<QGridLayout*>()) {
      grid->setColumnMinimumWidth(2, 30);
      grid->setColumnStretch(3, 1);
    }
  }

  auto* memory = new QGroupBox(tr("INTERNAL MEMORY"));
  auto* memoryColumn = new QVBoxLayout(memory);
  memoryProgress_ = new QProgressBar;
  memoryProgress_->setRange(0, 100);
  memoryProgress_->setValue(0);
  memoryProgress_->setTextVisible(false);
  memoryProgress_->setMinimumWidth(280);
  auto* deleteMemory = new QPushButton(tr("Delete Internal Memory"));
  deleteMemory->setObjectName("deleteMemory");
  memoryProgress_->setObjectName("memoryProgress");
  // Without this, Enter pressed in another control could trigger the deletion if the page stood in
  // a dialog.
  deleteMemory->setAutoDefault(false);
  deleteMemory->setMinimumHeight(32);
  memoryColumn->addWidget(memoryProgress_);
  memoryColumn->addWidget(deleteMemory);
  AddJobButton(deleteMemory);
  connect(deleteMemory, &QPushButton::clicked, this, [this] { StartJobFromPage(JobKind::DeleteMemory); });

  auto* form = new QWidget;
  auto* columns = new QHBoxLayout(form);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(12);
  auto* left = new QVBoxLayout;
  left->addWidget(settings.Group("MORE SETTINGS"));
  left->addWidget(settings.Group("FTP2 SETTINGS"));
  left->addWidget(settings.Group("DERE39 SETTINGS"));
  // The stretch at the end takes the spare height, so the groups stay at the top when the columns
  // differ in length.
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addWidget(settings.Group("DEBUG SETTINGS"));
  right->addWidget(memory);
  right->addStretch(1);
  columns->addLayout(left);
  columns->addLayout(right);

  SetForm(form, false);
  SetBindings(settings.Bindings());
}

}  // namespace strandix
