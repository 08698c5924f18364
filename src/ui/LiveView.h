#pragma once
// Page 9 of the main window (placeholder form until the page's own form is built).

#include "ui/PageView.h"

namespace strandix {

class CLiveView : public CPageView {
  Q_OBJECT
 public:
  explicit CLiveView(PageHost& host, QWidget* parent = nullptr);
  // Job progress is dropped while this page is in front.
  QProgressBar* ProgressBar() const override { return nullptr; }
};

}  // namespace strandix
