#include "ui/ModemView.h"

#include <QGridLayout>
#include <QGroupBox>

#include "ui/SettingsForm.h"

namespace strandix {

CModemView::CModemView(PageHost& host, QWidget* parent) : CPageView(8, host, parent) {
  SettingsForm form("Modem", {.boxWidth = 170});
  form.Grid("MODEM", 0)->setColumnMinimumWidth(2, 30);  // the unit column of the left fields

  SetForm(form.Group("MODEM"), true);
  // The numbers come first, so the first failed conversion is reported before any text field.
  CPcComPanel* pc = PcCom();
  SetBindings(form.Bindings({
      {"PasswordApn",
       {pc->PcBaudBinding(), pc->ComPortBinding(), pc->SetSystemTimeBinding(), pc->DeviceNameBinding()}},
  }));
}

}  // namespace strandix
