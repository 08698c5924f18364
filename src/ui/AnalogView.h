#pragma once
// Page 1, "ANALOG": the 20 analog inputs AIN1..AIN20. Picking a sensor presets the row from
// the sensor catalogue.

#include <array>

#include "ui/PageView.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace strandix {

class CAnalogView : public CPageView {
  Q_OBJECT
 public:
  explicit CAnalogView(PageHost& host, QWidget* parent = nullptr);

  // One row of the form. Rows AIN1..AIN8 have VECT and a fixed range caption; rows AIN9..AIN20
  // have POLARITY, RANGE and RATIO. Absent controls are nullptr.
  struct Row {
    QLabel* label = nullptr;
    QCheckBox* measure = nullptr;
    QCheckBox* vect = nullptr;
    QComboBox* polarity = nullptr;
    QLabel* rangeCaption = nullptr;
    QComboBox* range = nullptr;
    QCheckBox* ratio = nullptr;
    QLineEdit* output = nullptr;
    QComboBox* sensor = nullptr;
    QLineEdit* poly = nullptr;
  };
  // The controls of a row this variant never shows are null: such a row is not built.
  const Row& row(int index) const { return rows_[index]; }

  const VisibilityTable* Visibility() const override { return &visibility_; }
  void BeforeVisibilityRules() override;

 protected:
  void BuildPageLists() override;

 private:
  void BuildRow(int index, QGridLayout* grid);
  void DeclareBindings();
  void DeclareVisibility();
  void OnSensorPicked(int index, const QString& name);

  std::array<Row, kAnalogRows> rows_;
  VisibilityTable visibility_;
};

}  // namespace strandix
