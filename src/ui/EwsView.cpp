#include "ui/EwsView.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace strandix {

CEwsView::CEwsView(PageHost& host, QWidget* parent) : CPageView(6, host, parent) {
  auto* group = new QGroupBox(tr("EARLY WARNING SYSTEM"));
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(new QLabel(tr("EARLY WARNING SYSTEM")));
  SetForm(group, true);
  SetBindings(PcCom()->Bindings(CPcComPanel::Order::BaudFirst));
}

}  // namespace strandix
