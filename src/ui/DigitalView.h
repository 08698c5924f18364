#pragma once
// Page 2, "DIGITAL": the eight digital inputs DIN1..DIN8. Picking a sensor ticks MEASURE and
// takes the counting type from the sensor catalogue.

#include <array>

#include "ui/PageView.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace strandix {

class CDigitalView : public CPageView {
  Q_OBJECT
 public:
  explicit CDigitalView(PageHost& host, QWidget* parent = nullptr);

  struct Row {
    QLabel* label = nullptr;
    QCheckBox* measure = nullptr;
    QComboBox* type = nullptr;
    QLineEdit* output = nullptr;
    QComboBox* sensor = nullptr;
    QLineEdit* poly = nullptr;
  };
  const Row& row(int index) const { return rows_[index]; }

  const VisibilityTable* Visibility() const override { return &visibility_; }
  void BeforeVisibilityRules() override;

 protected:
  void BuildPageLists() override;

 private:
  void OnSensorPicked(int index, const QString& name);

  std::array<Row, kDigitalRows> rows_;
  VisibilityTable visibility_;
};

}  // namespace strandix
