#include "ui/ExtraView.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace strandix {

CExtraView::CExtraView(PageHost& host, QWidget* parent) : CPageView(10, host, parent) {
  auto* group = new QGroupBox(tr("MORE SETTINGS"));
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(new QLabel(tr("MORE SETTINGS")));
  memoryProgress_ = new QProgressBar;
  memoryProgress_->setRange(0, 100);
  memoryProgress_->setValue(0);
  layout->addWidget(memoryProgress_);
  SetForm(group, false);
}

}  // namespace strandix
