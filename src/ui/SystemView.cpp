#include "ui/SystemView.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace strandix {

CSystemView::CSystemView(PageHost& host, QWidget* parent) : CPageView(7, host, parent) {
  auto* group = new QGroupBox(tr("SYSTEM"));
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(new QLabel(tr("SYSTEM")));
  SetForm(group, true);
  SetBindings(PcCom()->Bindings(CPcComPanel::Order::BaudFirst));
}

}  // namespace strandix
