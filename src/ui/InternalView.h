#pragma once
// Page 4, "INTERNAL": the 24 quantities the logger measures or derives itself. For the derived
// ones the user picks which outputs feed them (INPUT1, INPUT2).

#include <array>

#include "ui/PageView.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace strandix {

class CInternalView : public CPageView {
  Q_OBJECT
 public:
  explicit CInternalView(PageHost& host, QWidget* parent = nullptr);

  struct Row {
    QComboBox* input1 = nullptr;
    QComboBox* input2 = nullptr;
    QLineEdit* output = nullptr;
    QLabel* sensor = nullptr;
    QLineEdit* poly = nullptr;
    QLabel* hint = nullptr;  // nullptr on rows without a hint
  };
  const Row& row(int index) const { return rows_[index]; }

  // Loads the page, then applies the rules of the page in front.
  void UpdatePage() override;
  const VisibilityTable* Visibility() const override { return &visibility_; }

 private:
  std::array<Row, kInternalRows> rows_;
  VisibilityTable visibility_;
};

}  // namespace strandix
