#pragma once
// Page 10 of the main window (placeholder form until the page's own form is built).

#include "ui/PageView.h"

namespace strandix {

class CExtraView : public CPageView {
  Q_OBJECT
 public:
  explicit CExtraView(PageHost& host, QWidget* parent = nullptr);
  // Job progress goes to the page's own bar.
  QProgressBar* ProgressBar() const override { return memoryProgress_; }

 private:
  QProgressBar* memoryProgress_ = nullptr;
};

}  // namespace strandix
