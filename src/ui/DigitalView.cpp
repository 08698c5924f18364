/*
 * Builds one table row of controls per digital input and ties each control to its field in the
 * configuration through a binding. The constructor lays out the rows first, because the bindings
 * and the visibility rules both refer to controls that must already exist. A sensor pick goes
 * through OnSensorPicked, which looks the name up and changes the row's controls, not the
 * configuration fields themselves.
 */
#include "ui/DigitalView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "model/ChannelSchemas.h"
#include "model/SharedConfiguration.h"
#include "ui/DropDowns.h"
#include "ui/FormGrid.h"
#include "ui/SensorLists.h"

namespace strandix {
namespace {

// Grid columns in the order of the header texts given to MakeRowForm, from MEASURE at 1 to POLY at
// 5; the two lists must change together.
enum Column { kMeasure = 1, kType, kOutput, kSensor, kPoly };
const QStringList kTypes = CodeNames(kDigitalTypeCodes);

}  // namespace

CDigitalView::CDigitalView(PageHost& host, QWidget* parent) : CPageView(2, host, parent) {
  QGridLayout* grid = nullptr;
  QGroupBox* form =
      MakeRowForm(tr("DIGITAL"), {"MEASURE", "TYPE", "OUTPUT", "SENSOR", "POLY"}, grid);
  std::vector<Binding> b;
  for (int i = 0; i < kDigitalRows; ++i) {
    Row& r = rows_[i];
    const int line = i + 1;
    r.label = AddRowLabel(grid, line, QStringLiteral("DIN%1").arg(i + 1));
    r.measure = new QCheckBox;
    grid->addWidget(r.measure, line, kMeasure, Qt::AlignCenter);
    r.type = MakeDropDown(kTypes);
    r.type->setMinimumWidth(90);
    grid->addWidget(r.type, line, kType);
    r.output = MakeReadOnlyBox();
    r.output->setFixedWidth(50);
    grid->addWidget(r.output, line, kOutput);
    r.sensor = MakeDropDown();
    r.sensor->setMinimumWidth(190);
    grid->addWidget(r.sensor, line, kSensor);
    r.poly = MakeReadOnlyBox();
    r.poly->setFixedWidth(50);
    grid->addWidget(r.poly, line, kPoly);
    // The activated signal comes from a user's pick, not from a load, so showing a stored sensor
    // does not tick MEASURE or replace the stored type.
    connect(r.sensor, &QComboBox::activated, this,
            [this, i](int item) { OnSensorPicked(i, rows_[i].sensor->itemText(item)); });

    b.push_back(BindFlag(r.measure, ROW_FIELD(digital, i, measure)));
    b.push_back(BindText(r.type, ROW_FIELD(digital, i, type)));
    b.push_back(BindText(r.output, ROW_FIELD(digital, i, output)));
    b.push_back(BindText(r.sensor, ROW_FIELD(digital, i, sensor)));
    b.push_back(BindText(r.poly, ROW_FIELD(digital, i, poly)));
  }
  SetForm(form, true);
  Append(b, PcCom()->Bindings(CPcComPanel::Order::ComPortFirst));
  SetBindings(std::move(b));

  // Kind 1 shows or hides, kind 2 enables or disables, kind 3 shows or hides.
  visibility_.actions = {RuleAction::ShowHide, RuleAction::EnableDisable, RuleAction::ShowHide};
  // Takes input numbers counted from 1, both ends included: 5 to 8 gives rows_[4] to rows_[7].
  auto controls = [this](int first, int last, bool withBoxes) {
    std::vector<QWidget*> list;
    for (int n = first; n <= last; ++n) {
      const Row& r = rows_[n - 1];
      list.insert(list.end(), {r.measure, r.type, r.sensor});
      if (withBoxes) list.insert(list.end(), {r.output, r.poly});
    }
    return list;
  };
  // OUTPUT and POLY are covered only for DIN5 to DIN8; for DIN1 to DIN4 they are in no rule, so
  // this table leaves them alone.
  visibility_.rules = {
      {controls(1, 1, false), 1, {1, 1, 1, 1, 0, 1}},
      {controls(2, 4, false), 1, {1, 1, 1, 1, 0, 0}},
      {controls(5, 8, true), 1, {1, 0, 0, 0, 0, 0}},
  };
}

// The row labels are not among the controls the rules handle, so those of DIN5 to DIN8 are hidden
// separately here.
void CDigitalView::BeforeVisibilityRules() {
  for (int n = 5; n <= 8; ++n) rows_[n - 1].label->hide();
}

void CDigitalView::BuildPageLists() {
  FillSensorDropDowns(Host().Configuration(), "digital", kDigitalRows, [this](int i) { return rows_[i].sensor; });
}

// MEASURE is ticked before the result is tested, so even a name without a catalogue entry turns
// the input on. The type changes only when the catalogue's type is one the drop-down offers;
// otherwise the row keeps the type it had.
void CDigitalView::OnSensorPicked(int index, const QString& name) {
  const std::optional<SensorEntry> entry = LookUpSensor(Host().Configuration(), name);
  Row& r = rows_[index];
  r.measure->setChecked(true);
  if (!entry) return;
  const QString type = QString::fromStdString(entry->digitalType);
  if (kTypes.contains(type)) SelectItem(r.type, type);
}

}  // namespace strandix
