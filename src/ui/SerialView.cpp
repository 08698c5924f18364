/*
 * Lays out one line of controls per serial input and binds each control to the field of the same
 * row in the configuration. The constructor makes the widgets and the binding list once, the
 * panel's bindings coming after those of the rows. The driver boxes start empty, because their
 * items depend on the configuration: UpdatePage() fills them each time before it loads the values.
 */
#include "ui/SerialView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

#include "model/SharedConfiguration.h"
#include "ui/DropDowns.h"
#include "ui/FormGrid.h"

namespace strandix {
namespace {

// Grid columns of the controls, starting at 1. The order must match the headings given to
// MakeRowForm(), so a new column has to be added in both places.
enum Column { kMeasure = 1, kCom, kBaud, kBits, kParity, kStop, kDriver, kAddress };

}  // namespace

QStringList DriverItems(const SerialDriverList& drivers) {
  QStringList items;
  for (const SerialDriverEntry& entry : drivers) {
    // Number 0 ends the list: entries behind it are not looked at, while an entry that is merely
    // no driver is skipped.
    if (entry.number == 0) break;
    if (entry.isDriver != 1) continue;
    const QString name = QString::fromStdString(entry.name);
    // The test runs one way only. With "ABC2" already listed a later "abc" is left out, but with
    // "ABC" listed first a later "ABC2" is still added.
    const bool known = std::any_of(items.begin(), items.end(), [&name](const QString& item) {
      return item.startsWith(name, Qt::CaseInsensitive);
    });
    if (!known) items << name;
  }
  items << QStringLiteral("NONE");
  return items;
}

CSerialView::CSerialView(PageHost& host, QWidget* parent) : CPageView(3, host, parent) {
  QGridLayout* grid = nullptr;
  QGroupBox* form = MakeRowForm(
      tr("SERIAL"), {"MEASURE", "COM", "BRATE", "BITS", "PARITY", "STOPB", "DRIVER", "ADDRESS"},
      grid);
  std::vector<Binding> b;
  for (int i = 0; i < kSerialRows; ++i) {
    Row& r = rows_[i];
    // Grid row 0 is left to the headings, so SIN1 stands in row 1.
    const int line = i + 1;
    AddRowLabel(grid, line, QStringLiteral("SIN%1").arg(i + 1));
    r.measure = new QCheckBox;
    grid->addWidget(r.measure, line, kMeasure, Qt::AlignCenter);
    r.comPort = MakeDropDown({"COM1", "COM2"});
    grid->addWidget(r.comPort, line, kCom);
    r.baud = MakeDropDown(
        {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"});
    r.baud->setMinimumWidth(85);
    grid->addWidget(r.baud, line, kBaud);
    r.dataBits = MakeDropDown({"7", "8"});
    grid->addWidget(r.dataBits, line, kBits);
    r.parity = MakeDropDown({"None", "Even", "Odd"});
    grid->addWidget(r.parity, line, kParity);
    r.stopBits = MakeDropDown({"1", "2"});
    grid->addWidget(r.stopBits, line, kStop);
    r.driver = MakeDropDown({}, true);
    r.driver->setMinimumWidth(170);
    grid->addWidget(r.driver, line, kDriver);
    r.address = new QLineEdit;
    r.address->setFixedWidth(70);
    grid->addWidget(r.address, line, kAddress);

    b.push_back(BindFlag(r.measure, ROW_FIELD(serial, i, measure)));
    const std::pair<QComboBox*, Text SerialChannel::*> texts[] = {
        {r.comPort, &SerialChannel::comPort},   {r.baud, &SerialChannel::baud},
        {r.dataBits, &SerialChannel::dataBits}, {r.parity, &SerialChannel::parity},
        {r.stopBits, &SerialChannel::stopBits}, {r.driver, &SerialChannel::driver}};
    for (const auto& [box, member] : texts) {
      // Row number and member pointer are captured by value, as the binding is used long after
      // this loop has ended. The field is looked up anew in whichever configuration is passed in.
      b.push_back(BindText(box, [i, member](LoggerConfiguration& c) -> Text& {
        return c.serial[i].*member;
      }));
    }
    b.push_back(BindText(r.address, ROW_FIELD(serial, i, address)));
  }
  SetForm(form, true);
  Append(b, PcCom()->Bindings(CPcComPanel::Order::BaudFirst));
  SetBindings(std::move(b));
}

void CSerialView::UpdatePage() {
  QStringList items;
  {
    auto config = Host().Configuration().Lock();
    items = DriverItems(config->serialDrivers);
  }
  // The refill comes before LoadPage() and does not keep the old texts; loading then sets each box
  // from the configuration. The lock is held only while the items are built, not while widgets
  // change.
  for (Row& r : rows_) ReplaceItems(r.driver, items, false);
  LoadPage();
  Host().ApplyVisibilityRules();
}

}  // namespace strandix
