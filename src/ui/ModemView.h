#pragma once
// Page 8, "MODEM": when the modem is on, the SIM and network, how reports leave the logger, the
// mail, FTP, time-server and remote-configuration accounts.

#include "ui/PageView.h"

class QComboBox;
class QLineEdit;

namespace strandix {

class CModemView : public CPageView {
  Q_OBJECT
 public:
  explicit CModemView(PageHost& host, QWidget* parent = nullptr);

  // The modem page has no update step: it is loaded when it comes to the front.
  void UpdatePage() override {}

  QLineEdit* modemInterval = nullptr;
  QLineEdit* modemOnHour = nullptr;
  QLineEdit* modemOnMinute = nullptr;  // shows the value, cannot be edited
  QLineEdit* modemOnDuration = nullptr;
  QLineEdit* modemPin = nullptr;
  QLineEdit* apn = nullptr;
  QLineEdit* ip = nullptr;
  QLineEdit* emailFrom = nullptr;
  QLineEdit* emailTo = nullptr;
  QLineEdit* userName = nullptr;
  QLineEdit* password = nullptr;
  QLineEdit* timeServer = nullptr;
  QLineEdit* timeZone = nullptr;
  QComboBox* modemMode = nullptr;
  QComboBox* attachment = nullptr;
  QComboBox* networkType = nullptr;
  QLineEdit* networkOperator = nullptr;
  QLineEdit* smsCenter = nullptr;
  QLineEdit* ipConnect = nullptr;
  QLineEdit* ipConfig = nullptr;
  QLineEdit* userNameConfig = nullptr;
  QLineEdit* passwordConfig = nullptr;
  QLineEdit* userNameApn = nullptr;
  QLineEdit* passwordApn = nullptr;
};

}  // namespace strandix
