#include "ui/OutputView.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace strandix {

COutputView::COutputView(PageHost& host, QWidget* parent) : CPageView(5, host, parent) {
  auto* group = new QGroupBox(tr("OUTPUT"));
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(new QLabel(tr("OUTPUT")));
  SetForm(group, true);
  SetBindings(PcCom()->Bindings(CPcComPanel::Order::BaudFirst));
}

}  // namespace strandix
