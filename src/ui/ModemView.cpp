#include "ui/ModemView.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace strandix {

CModemView::CModemView(PageHost& host, QWidget* parent) : CPageView(8, host, parent) {
  auto* group = new QGroupBox(tr("MODEM"));
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(new QLabel(tr("MODEM")));
  SetForm(group, true);
  SetBindings(PcCom()->Bindings(CPcComPanel::Order::BaudFirst));
}

}  // namespace strandix
