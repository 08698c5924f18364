#pragma once
// Page 6 of the main window (placeholder form until the page's own form is built).

#include "ui/PageView.h"

namespace strandix {

class CEwsView : public CPageView {
  Q_OBJECT
 public:
  explicit CEwsView(PageHost& host, QWidget* parent = nullptr);
};

}  // namespace strandix
