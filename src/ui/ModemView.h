#pragma once
// Page 8, "MODEM": when the modem is on, the SIM and network, how reports leave the logger, the
// mail, FTP, time-server and remote-configuration accounts.
//
// The rows come from the settings table (ui/SettingsForm.h), in two columns of fields.

#include "ui/PageView.h"

namespace strandix {

class CModemView : public CPageView {
  Q_OBJECT
 public:
  explicit CModemView(PageHost& host, QWidget* parent = nullptr);

  // The modem page has no update step: it is loaded when it comes to the front.
  void UpdatePage() override {}
};

}  // namespace strandix
