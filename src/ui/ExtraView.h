#pragma once
// Page 10, "Extra": the station's position, access protection, a second FTP account, the
// meteorological report, debug switches, and the deletion of the logger's internal memory.

#include "ui/PageView.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace strandix {

class CExtraView : public CPageView {
  Q_OBJECT
 public:
  explicit CExtraView(PageHost& host, QWidget* parent = nullptr);

  // The extra page has no update step: it is loaded when it comes to the front.
  void UpdatePage() override {}
  // Job progress goes to the "INTERNAL MEMORY" bar while this page is in front.
  QProgressBar* ProgressBar() const override { return memoryProgress; }
  // The memory bar belongs to the delete job: other jobs' progress is not shown here.
  bool ShowsProgressOf(JobKind job) const override { return job == JobKind::DeleteMemory; }

  QLineEdit* latitude = nullptr;
  QLineEdit* longitude = nullptr;
  QLineEdit* altitude = nullptr;
  QLineEdit* psLevel = nullptr;
  QComboBox* security = nullptr;
  QLineEdit* securePassword = nullptr;
  QComboBox* dataFormat2 = nullptr;
  QLineEdit* ip2 = nullptr;
  QLineEdit* userName2 = nullptr;
  QLineEdit* password2 = nullptr;
  QLineEdit* wmoId = nullptr;
  QLineEdit* ipReport = nullptr;
  QComboBox* reportServerType = nullptr;
  QComboBox* reportFile = nullptr;
  QComboBox* modemDebug = nullptr;
  QProgressBar* memoryProgress = nullptr;
  QPushButton* deleteMemory = nullptr;
};

}  // namespace strandix
