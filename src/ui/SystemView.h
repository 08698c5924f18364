#pragma once
// Page 7, "SYSTEM": the logger's identity, intervals, serial rates, data format, RS485, the
// early-warning switch, the date and time to set, and "Set Default Config".

#include "ui/PageView.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace strandix {

class CSystemView : public CPageView {
  Q_OBJECT
 public:
  explicit CSystemView(PageHost& host, QWidget* parent = nullptr);

  // Loads the page, then applies the rules of the page in front.
  void UpdatePage() override;
  const VisibilityTable* Visibility() const override { return &visibility_; }
  void BeforeVisibilityRules() override;
  void AfterVisibilityRules() override;

  QLineEdit* serialNumber = nullptr;
  QLineEdit* firmware = nullptr;
  QLineEdit* name = nullptr;
  QLineEdit* measInterval = nullptr;
  QLineEdit* measDelay = nullptr;
  QLineEdit* logInterval = nullptr;
  QLineEdit* repInterval = nullptr;
  QLineEdit* vref = nullptr;
  QComboBox* serial1 = nullptr;
  QComboBox* serial2 = nullptr;
  QComboBox* dataFormat = nullptr;
  QCheckBox* rs485 = nullptr;
  QLineEdit* rs485Address = nullptr;
  QCheckBox* echo = nullptr;
  QCheckBox* poll = nullptr;
  QCheckBox* ews = nullptr;
  QLineEdit* dateDay = nullptr;
  QLineEdit* dateMonth = nullptr;
  QLineEdit* dateYear = nullptr;
  QLineEdit* timeHour = nullptr;
  QLineEdit* timeMinute = nullptr;
  QLineEdit* timeSecond = nullptr;
  QCheckBox* setTime = nullptr;
  QLabel* displaySizeLabel = nullptr;
  QComboBox* displaySize = nullptr;
  QPushButton* setDefault = nullptr;

 private:
  VisibilityTable visibility_;
};

}  // namespace strandix
