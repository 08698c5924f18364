#pragma once
// Page 3, "SERIAL": the eight serial instruments SIN1..SIN8 with their line settings, the
// driver the logger applies (names from the logger's driver list) and the bus address.

#include <array>

#include "ui/PageView.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace strandix {

class CSerialView : public CPageView {
  Q_OBJECT
 public:
  explicit CSerialView(PageHost& host, QWidget* parent = nullptr);

  struct Row {
    QCheckBox* measure = nullptr;
    QComboBox* comPort = nullptr;
    QComboBox* baud = nullptr;
    QComboBox* dataBits = nullptr;
    QComboBox* parity = nullptr;
    QComboBox* stopBits = nullptr;
    QComboBox* driver = nullptr;
    QLineEdit* address = nullptr;
  };
  const Row& row(int index) const { return rows_[index]; }

  // Rebuilds the DRIVER lists from the logger's driver list, then loads the page.
  void UpdatePage() override;

 private:
  std::array<Row, kSerialRows> rows_;
};

// The DRIVER items for a driver list: each driver name once (a name is left out when an item
// already begins with it, case ignored), then "NONE"; unsorted.
QStringList DriverItems(const SerialDriverList& drivers);

}  // namespace strandix
