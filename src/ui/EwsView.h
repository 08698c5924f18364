#pragma once
// Page 6, "EARLY WARNING SYSTEM": 16 warning rules that each watch one output, and the 16 SMS
// phone numbers the rules notify.

#include <array>

#include "ui/PageView.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace strandix {

class CEwsView : public CPageView {
  Q_OBJECT
 public:
  explicit CEwsView(PageHost& host, QWidget* parent = nullptr);

  struct Row {
    QComboBox* input = nullptr;
    QComboBox* type = nullptr;
    QLineEdit* measInterval = nullptr;
    QLineEdit* logInterval = nullptr;
    QLineEdit* modemInterval = nullptr;
    QLineEdit* alarm = nullptr;
    QLineEdit* units = nullptr;
    std::array<QCheckBox*, kSmsNumbers> notify{};
  };
  const Row& row(int index) const { return rows_[index]; }
  QLineEdit* phoneNumber(int index) const { return phones_[index]; }

  // The early-warning page has no update step.
  void UpdatePage() override {}

  // The user picked a type in row `index`'s TYPE list.
  void OnTypeChosen(int index);

 private:
  std::array<Row, kEwsRows> rows_;
  std::array<QLineEdit*, kSmsNumbers> phones_{};
};

}  // namespace strandix
