#pragma once
// Page 7 of the main window (placeholder form until the page's own form is built).

#include "ui/PageView.h"

namespace strandix {

class CSystemView : public CPageView {
  Q_OBJECT
 public:
  explicit CSystemView(PageHost& host, QWidget* parent = nullptr);
};

}  // namespace strandix
