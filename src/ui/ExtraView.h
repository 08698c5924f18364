#pragma once
// Page 10, "Extra": the station's position, access protection, a second FTP account, the
// meteorological report, debug switches, and the deletion of the logger's internal memory.
//
// The groups of settings come from the settings table (ui/SettingsForm.h); the page arranges
// them in two columns and adds the "INTERNAL MEMORY" group.

#include "ui/PageView.h"

class QProgressBar;

namespace strandix {

class CExtraView : public CPageView {
  Q_OBJECT
 public:
  explicit CExtraView(PageHost& host, QWidget* parent = nullptr);

  // The extra page has no update step: it is loaded when it comes to the front.
  void UpdatePage() override {}
  // Job progress goes to the "INTERNAL MEMORY" bar while this page is in front.
  QProgressBar* ProgressBar() const override { return memoryProgress_; }
  // The memory bar belongs to the delete job: other jobs' progress is not shown here.
  bool ShowsProgressOf(JobKind job) const override { return job == JobKind::DeleteMemory; }

 private:
  QProgressBar* memoryProgress_ = nullptr;
};

}  // namespace strandix
