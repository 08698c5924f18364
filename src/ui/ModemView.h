#pragma once
// Page 8 of the main window (placeholder form until the page's own form is built).

#include "ui/PageView.h"

namespace strandix {

class CModemView : public CPageView {
  Q_OBJECT
 public:
  explicit CModemView(PageHost& host, QWidget* parent = nullptr);
};

}  // namespace strandix
