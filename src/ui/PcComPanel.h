#pragma once
// The "PC COM" panel that pages 1 to 8 carry at their right edge: the PC's port and bit rate,
// "Set System Time", "Select Device", the job progress bar and the "Send" and "Retrieve"
// buttons. Every panel binds the same four PcLinkSettings fields, so all panels agree after
// each store and load.

#include <QWidget>

#include <vector>

#include "ui/FieldBinding.h"

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;

namespace strandix {

class CPcComPanel : public QWidget {
  Q_OBJECT
 public:
  explicit CPcComPanel(QWidget* parent = nullptr);

  // The order in which a page lists the panel's fields among its own bindings.
  enum class Order { ComPortFirst, BaudFirst };
  std::vector<Binding> Bindings(Order order) const;

  // One binding per field, for pages that interleave the panel with their own fields.
  Binding ComPortBinding() const;
  Binding PcBaudBinding() const;
  Binding SetSystemTimeBinding() const;
  Binding DeviceNameBinding() const;

  // Lists "COM%d" for every available port (sorted as text). With no stored port the field
  // shows the first item, which is not written to the configuration until the next store.
  void RebuildComList(const LoggerConfiguration& config);

  // The COM drop-down's tool tip describes the chosen port as the system shows it now.
  void RefreshComPortToolTip();

  QComboBox* comPort() const { return comPort_; }
  QComboBox* pcBaud() const { return pcBaud_; }
  QCheckBox* setSystemTime() const { return setSystemTime_; }
  QComboBox* deviceName() const { return deviceName_; }
  QProgressBar* progress() const { return progress_; }
  QPushButton* sendButton() const { return send_; }
  QPushButton* retrieveButton() const { return retrieve_; }

 signals:
  void sendClicked();
  void retrieveClicked();

 private:
  QComboBox* comPort_;
  QComboBox* pcBaud_;
  QCheckBox* setSystemTime_;
  QComboBox* deviceName_;
  QProgressBar* progress_;
  QPushButton* send_;
  QPushButton* retrieve_;
};

}  // namespace strandix
