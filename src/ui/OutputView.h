#pragma once
// Page 5, "OUTPUT": the 32 output channels and the 16 calibration polynomials. Choosing an
// input for an output also ties that input's record to the output, and a sensor from the
// catalogue brings its polynomial into a free grid row.

#include <array>
#include <optional>

#include "ui/PageView.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace strandix {

class COutputView : public CPageView {
  Q_OBJECT
 public:
  explicit COutputView(PageHost& host, QWidget* parent = nullptr);

  struct Row {
    QComboBox* input = nullptr;
    QCheckBox* min = nullptr;
    QCheckBox* max = nullptr;
    QCheckBox* sdev = nullptr;
    QCheckBox* vect = nullptr;
    QComboBox* poly = nullptr;
    QLineEdit* alias = nullptr;
  };
  const Row& row(int index) const { return rows_[index]; }
  QLineEdit* coefficient(int polynomial, int column) const { return grid_[polynomial][column]; }

  // Rebuilds the 32 INPUT lists from the input pages' current state.
  void UpdatePage() override;
  const VisibilityTable* Visibility() const override { return &visibility_; }

  // The user chose item `item` of row `index`'s INPUT list (0-based row).
  void OnInputChosen(int index);
  // The user chose a polynomial in row `index`'s POLY list.
  void OnPolyChosen(int index);

 private:
  QWidget* BuildPolynomialGrid();

  std::array<Row, kOutputRows> rows_;
  std::array<std::array<QLineEdit*, 4>, kPolynomialRows> grid_{};
  // The grid row the automatic polynomial choice filled last (0-based). Before the first
  // automatic choice there is none, and then the POLY drop-down keeps what it shows.
  std::optional<int> lastChosenPolynomial_;
  VisibilityTable visibility_;
};

}  // namespace strandix
