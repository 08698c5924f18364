#include "ui/LiveView.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace strandix {

CLiveView::CLiveView(PageHost& host, QWidget* parent) : CPageView(9, host, parent) {
  auto* group = new QGroupBox(tr("LiveView"));
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(new QLabel(tr("LiveView")));
  SetForm(group, false);
}

}  // namespace strandix
