/*
 * Builds the column of PC link controls and hands out the bindings that tie four of them to the
 * pcLink part of the configuration. The page that owns the panel takes those bindings, as a list
 * or one by one, and does the storing and loading with them; the panel itself only marks them as
 * untracked. The list of ports is filled separately by RebuildComList(), from the availability
 * flags in the configuration. Clicks on the two job buttons are passed on as signals, so no job is
 * started here. The tool tip of the port box is worked out from the box's current text.
 */
#include "ui/PcComPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cstdlib>

#include "device/PortNames.h"
#include "device/PortWatch.h"
#include "device/SystemInfo.h"
#include "ui/DropDowns.h"

namespace strandix {
namespace {
// The panel's fields are the PC's link settings, never written to a setup file.
Binding Untracked(Binding binding) {
  binding.tracked = false;
  return binding;
}
}  // namespace

namespace {

// The tool tip of the COM drop-down: the device the chosen port stands for and, as the system
// shows it now, what the device is or why the port is not there, read without opening the port.
QString ComPortToolTip(const QString& port) {
  const std::string text = port.toStdString();
  // The device the jobs would open for this text.
  const std::string device = PortDevicePath(ReadComPortNumber(text));
  // A text that stands for no device gets an empty tool tip, which Qt does not show.
  if (device.empty()) return {};
  const SystemRoot root = SystemRoot::FromEnvironment();
  const PortDescription description = DescribePortDevice(root, device);
  QStringList lines{QString::fromStdString(device)};
  // The next two lines are added only where they differ from the path already listed, so a port
  // whose description repeats that path shows it once.
  if (description.device != device) lines << QString::fromStdString(description.device);
  if (!description.stableName.empty() && description.stableName != device) {
    lines << QString::fromStdString(description.stableName);
  }
  switch (PortDeviceState(root, device)) {
    case DeviceState::Absent:
    case DeviceState::NoDevice: lines << QObject::tr("not connected"); break;
    case DeviceState::NoAccess: lines << QObject::tr("you may not open it (Help > Diagnose Port...)"); break;
    case DeviceState::Present:
      // A device that tells nothing of itself adds no empty line; the tip then ends with the names
      // above.
      if (const std::string about = description.info.Description(); !about.empty()) {
        lines << QString::fromStdString(about);
      }
      break;
  }
  // A tool tip judges from its text whether it is markup. Only a tip that would be judged so is
  // escaped and wrapped below, where white-space:pre keeps these line breaks; other tips go out as
  // they are.
  const QString tip = lines.join('\n');
  // What an adapter reports of itself is shown as text, never taken for markup.
  if (Qt::mightBeRichText(tip)) return "<p style='white-space:pre'>" + tip.toHtmlEscaped() + "</p>";
  return tip;
}

}  // namespace

CPcComPanel::CPcComPanel(QWidget* parent)
    : QWidget(parent),
      comPort_(MakeDropDown({}, true)),
      pcBaud_(MakeDropDown({"1200", "2400", "9600", "19200", "38400", "57600", "115200"})),
      setSystemTime_(new QCheckBox(tr("Set System Time"))),
      deviceName_(MakeDropDown({}, true)),
      progress_(new QProgressBar),
      send_(new QPushButton(tr("Send"))),
      retrieve_(new QPushButton(tr("Retrieve"))) {
  setObjectName("pcComPanel");
  comPort_->setObjectName("comPort");
  pcBaud_->setObjectName("pcBaud");
  setSystemTime_->setObjectName("setSystemTime");
  deviceName_->setObjectName("deviceName");
  progress_->setObjectName("progress");
  send_->setObjectName("send");
  retrieve_->setObjectName("retrieve");

  comPort_->setAccessibleName(tr("COM port"));
  pcBaud_->setAccessibleName(tr("PC bit rate"));
  deviceName_->setAccessibleName(tr("Select Device"));
  progress_->setAccessibleName(tr("Job progress"));

  auto* group = new QGroupBox(tr("PC COM"));
  auto* grid = new QGridLayout(group);
  grid->addWidget(comPort_, 0, 0, 1, 2);
  grid->addWidget(pcBaud_, 1, 0);
  grid->addWidget(new QLabel(tr("bps")), 1, 1);
  grid->addWidget(setSystemTime_, 2, 0, 1, 2);
  auto* deviceLabel = new QLabel(tr("Select Device"));
  deviceLabel->setBuddy(deviceName_);
  grid->addWidget(deviceLabel, 3, 0, 1, 2);
  grid->addWidget(deviceName_, 4, 0, 1, 2);
  grid->setColumnStretch(0, 1);

  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  for (QPushButton* button : {send_, retrieve_}) {
    button->setMinimumHeight(40);
    // An auto-default button in a dialog can be pressed by Enter; without this, Enter typed in a
    // field could start a job.
    button->setAutoDefault(false);
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(group);
  column->addWidget(progress_);
  column->addSpacing(8);
  column->addWidget(send_);
  column->addWidget(retrieve_);
  column->addStretch(1);
  setFixedWidth(170);

  // The signal comes for typed text as well as for a picked item, so the tip follows each edit. It
  // does not come when a device is plugged in or pulled out: for that RefreshComPortToolTip() has
  // to be called.
  connect(comPort_, &QComboBox::currentTextChanged, this, &CPcComPanel::RefreshComPortToolTip);
  connect(send_, &QPushButton::clicked, this, &CPcComPanel::sendClicked);
  connect(retrieve_, &QPushButton::clicked, this, &CPcComPanel::retrieveClicked);
}

void CPcComPanel::RefreshComPortToolTip() { comPort_->setToolTip(ComPortToolTip(comPort_->currentText())); }

Binding CPcComPanel::ComPortBinding() const {
  return Untracked(BindText(comPort_, FIELD(pcLink.comPort)));
}
Binding CPcComPanel::PcBaudBinding() const {
  return Untracked(BindText(pcBaud_, FIELD(pcLink.pcBaud)));
}
Binding CPcComPanel::SetSystemTimeBinding() const {
  return Untracked(BindFlag(setSystemTime_, FIELD(pcLink.setSystemTime)));
}
Binding CPcComPanel::DeviceNameBinding() const {
  return Untracked(BindText(deviceName_, FIELD(pcLink.deviceName)));
}

// Only the first two bindings change places; the other two keep their positions in both orders.
std::vector<Binding> CPcComPanel::Bindings(Order order) const {
  if (order == Order::ComPortFirst) {
    return {ComPortBinding(), PcBaudBinding(), SetSystemTimeBinding(), DeviceNameBinding()};
  }
  return {PcBaudBinding(), ComPortBinding(), SetSystemTimeBinding(), DeviceNameBinding()};
}


void CPcComPanel::RebuildComList(const LoggerConfiguration& config) {
  QStringList ports;
  // The bound is inclusive, so comPortAvailable needs kMaxComPort + 1 entries and COM0 can be
  // listed too. Flags of 1 at 3 and 12 give "COM3" and "COM12"; a flag with another value than 1
  // leaves its port out.
  for (int n = 0; n <= kMaxComPort; ++n) {
    if (config.pcLink.comPortAvailable[n] == 1) ports << QStringLiteral("COM%1").arg(n);
  }
  ReplaceItems(comPort_, ports, false);
  // Done after the refill, which does not keep the box's text. The stored port is set as edit text
  // and not picked from the list, so it shows even when it is not among the available ones.
  if (!config.pcLink.comPort.empty()) {
    comPort_->setEditText(QString::fromStdString(config.pcLink.comPort));
  }
}

}  // namespace strandix
