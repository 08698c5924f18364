#pragma once
// Page 7, "SYSTEM": the logger's identity, intervals, serial rates, data format, RS485, the
// early-warning switch, the date and time to set, and "Set Default Config".
//
// The rows of the settings come from the settings table (ui/SettingsForm.h); the page adds the
// "Echo" and "Poll" boxes, the "Set Time" box, the button and its visibility rules.

#include "ui/PageView.h"

class QCheckBox;
class QLabel;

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

 private:
  QCheckBox* ews_ = nullptr;
  QLabel* displaySizeLabel_ = nullptr;
  VisibilityTable visibility_;
};

}  // namespace strandix
