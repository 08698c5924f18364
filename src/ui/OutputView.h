#pragma once
// Page 5 of the main window (placeholder form until the page's own form is built).

#include "ui/PageView.h"

namespace strandix {

class COutputView : public CPageView {
  Q_OBJECT
 public:
  explicit COutputView(PageHost& host, QWidget* parent = nullptr);
};

}  // namespace strandix
