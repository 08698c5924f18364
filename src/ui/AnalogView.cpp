/*
 * Builds the form of analog input rows and ties its controls to the configuration. The constructor
 * creates the controls first, then hands their pointers to a list of bindings and a table of
 * visibility rules, so the rows must exist before either is declared. Rows come in two kinds,
 * fixed range and selectable range, and a control that a row lacks stays null. A sensor picked by
 * the user presets the other controls of its row from the catalogue.
 */
#include "ui/AnalogView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <string_view>
#include <utility>

#include "model/ChannelSchemas.h"
#include "model/SharedConfiguration.h"
#include "ui/DropDowns.h"
#include "ui/FormGrid.h"
#include "ui/SensorLists.h"

namespace strandix {
namespace {

// Grid columns, in the order of the header texts given to MakeRowForm: a new column has to go into
// both at the same place.
enum Column { kMeasure = 1, kVect, kPolarity, kRange, kRatio, kOutput, kSensor, kPoly };

const QStringList kRangeItems = CodeNames(kRangeCodes);

// The RANGE item a catalogue range text selects; the catalogue writes the third as "635mV".
QString RangeItemFor(std::string_view catalogueRange) {
  // Texts must match exactly. "635mV" gives the item "625"; a text not listed gives an empty
  // string, on which OnSensorPicked leaves the range as it is.
  static const std::pair<std::string_view, const char*> table[] = {
      {"2500mV", "2500"}, {"1250mV", "1250"}, {"635mV", "625"}, {"312mV", "312"},
      {"156mV", "156"},   {"78mV", "78"},     {"39mV", "39"},   {"19mV", "19"}};
  for (const auto& [text, item] : table) {
    if (catalogueRange == text) return QString::fromLatin1(item);
  }
  return {};
}

bool HasFixedRange(int index) { return index < kFixedRangeAnalogRows; }

// Rows 5-8 and 13-20 serve other variants of the logger: the visibility rules hide every control
// of theirs in the variant in force, so they are not built at all (they cost a good part of the
// window's start-up). Their settings stay in the configuration untouched, so files and loggers
// keep them exactly as they were.
static_assert(kVariantInForce == 3, "the rows built are those variant 3 shows");
// Takes the zero-based index: 3 is row 4 and built, 4 is row 5 and not, 8 is row 9 and built
// again.
bool RowBuilt(int index) {
  const int row = index + 1;
  return row <= 4 || (row >= 9 && row <= 12);
}

}  // namespace

CAnalogView::CAnalogView(PageHost& host, QWidget* parent) : CPageView(1, host, parent) {
  QGridLayout* grid = nullptr;
  QGroupBox* form = MakeRowForm(
      tr("ANALOG"),
      {"MEASURE", "VECT", "POLARITY", "RANGE", "RATIO", "OUTPUT", "SENSOR", "POLY"}, grid);
  // No built row shows a VECT box, so its heading is hidden too.
  HeaderLabel(grid, kVect)->hide();
  for (int index = 0; index < kAnalogRows; ++index) {
    if (RowBuilt(index)) BuildRow(index, grid);
  }
  grid->setColumnMinimumWidth(kSensor, 190);
  SetForm(form, true);
  DeclareBindings();
  DeclareVisibility();
}

// Fills one grid line and leaves null the controls the row's kind lacks; the later methods test
// these pointers or choose their rows to match.
void CAnalogView::BuildRow(int index, QGridLayout* grid) {
  Row& r = rows_[index];
  const int line = index + 1;
  r.label = AddRowLabel(grid, line, QStringLiteral("AIN%1").arg(index + 1));
  r.measure = new QCheckBox;
  grid->addWidget(r.measure, line, kMeasure, Qt::AlignCenter);
  if (HasFixedRange(index)) {
    // Disabled and hidden, yet created: it still carries the row's vect setting through its
    // binding, and OnSensorPicked sets it.
    r.vect = new QCheckBox;
    r.vect->setEnabled(false);
    r.vect->hide();
    grid->addWidget(r.vect, line, kVect, Qt::AlignCenter);
    r.rangeCaption = new QLabel(QStringLiteral("2500mV"));
    grid->addWidget(r.rangeCaption, line, kRange, Qt::AlignCenter);
  } else {
    r.polarity = MakeDropDown(CodeNames(kPolarityCodes));
    r.polarity->setMinimumWidth(80);
    grid->addWidget(r.polarity, line, kPolarity);
    r.range = MakeDropDown(kRangeItems);
    r.range->setMinimumWidth(80);
    grid->addWidget(r.range, line, kRange);
    r.ratio = new QCheckBox;
    grid->addWidget(r.ratio, line, kRatio, Qt::AlignCenter);
  }
  r.output = MakeReadOnlyBox();
  r.output->setFixedWidth(50);
  grid->addWidget(r.output, line, kOutput);
  r.sensor = MakeDropDown();
  grid->addWidget(r.sensor, line, kSensor);
  r.poly = MakeReadOnlyBox();
  r.poly->setFixedWidth(50);
  grid->addWidget(r.poly, line, kPoly);
  // The activated signal comes from a choice by the user, not from a selection made in code, so
  // filling the form from a configuration does not overwrite a row with catalogue presets.
  connect(r.sensor, &QComboBox::activated, this,
          [this, index](int item) { OnSensorPicked(index, rows_[index].sensor->itemText(item)); });
}

void CAnalogView::DeclareBindings() {
  std::vector<Binding> b;
  for (int i = 0; i < kAnalogRows; ++i) {
    // An unbuilt row has null controls, so it gets no binding.
    if (!RowBuilt(i)) continue;
    const Row& r = rows_[i];
    b.push_back(BindFlag(r.measure, ROW_FIELD(analog, i, measure)));
    if (r.vect) {
      b.push_back(BindFlag(r.vect, ROW_FIELD(analog, i, vect)));
    }
    // Polarity, range and ratio are created together, so one test covers the three.
    if (r.polarity) {
      b.push_back(BindText(r.polarity, ROW_FIELD(analog, i, polarity)));
      b.push_back(BindText(r.range, ROW_FIELD(analog, i, range)));
      b.push_back(BindFlag(r.ratio, ROW_FIELD(analog, i, ratio)));
    }
    b.push_back(BindText(r.output, ROW_FIELD(analog, i, output)));
    b.push_back(BindText(r.sensor, ROW_FIELD(analog, i, sensor)));
    b.push_back(BindText(r.poly, ROW_FIELD(analog, i, poly)));
  }
  Append(b, PcCom()->Bindings(CPcComPanel::Order::ComPortFirst));
  SetBindings(std::move(b));
}

void CAnalogView::DeclareVisibility() {
  // Rows are 1-based as on the form; every kind shows or hides on this page. The table keeps
  // the rules of every variant; a row that is not built has no controls to name.
  auto controls = [this](int first, int last, auto... member) {
    // Collects the named members row by row: rows 2 to 4 with measure and sensor give six widgets,
    // rows 5 to 8 give an empty list.
    std::vector<QWidget*> list;
    for (int n = first; n <= last; ++n) {
      if (RowBuilt(n - 1)) (list.push_back(rows_[n - 1].*member), ...);
    }
    return list;
  };
  using R = Row;
  // Each rule may name just the members its rows have, or a null pointer would enter the list:
  // polarity, for example, exists from row 9 on. The vect boxes of rows 1 to 4 are in no rule and
  // keep the hidden state BuildRow gave them.
  visibility_.rules = {
      {controls(1, 1, &R::measure, &R::sensor), 1, {1, 1, 1, 1, 0, 1}},
      {controls(2, 4, &R::measure, &R::sensor), 1, {1, 1, 1, 1, 0, 0}},
      {controls(5, 8, &R::measure, &R::sensor), 1, {1, 0, 0, 0, 0, 0}},
      {controls(5, 8, &R::vect), 1, {0, 0, 0, 0, 0, 0}},
      {controls(5, 8, &R::output, &R::poly), 3, {1, 1, 0, 0, 0, 0}},
      {controls(9, 12, &R::measure, &R::sensor, &R::polarity, &R::range, &R::ratio), 1,
       {1, 1, 1, 1, 0, 0}},
      {controls(13, 20, &R::measure, &R::sensor, &R::polarity, &R::range, &R::ratio), 1,
       {1, 0, 0, 0, 0, 0}},
      {controls(13, 20, &R::output, &R::poly), 3, {1, 1, 0, 0, 0, 0}},
  };
}

void CAnalogView::BeforeVisibilityRules() {
  // AIN3 and AIN4 replace the 2500mV caption from BuildRow. Both must stay built, fixed-range
  // rows, as the caption is null in others.
  rows_[2].rangeCaption->setText(QStringLiteral("3000mV"));
  rows_[3].rangeCaption->setText(QStringLiteral("3000mV"));
}

void CAnalogView::BuildPageLists() {
  // The callback returns null for the rows that are not built.
  FillSensorDropDowns(Host().Configuration(), "analog", kAnalogRows, [this](int i) { return rows_[i].sensor; });
}

// Picking a sensor switches its row on even if the catalogue has no entry of that name; the other
// controls then keep their state. A fixed-range row takes only vect from the entry.
void CAnalogView::OnSensorPicked(int index, const QString& name) {
  const std::optional<SensorEntry> entry = LookUpSensor(Host().Configuration(), name);
  Row& r = rows_[index];
  r.measure->setChecked(true);
  if (!entry) return;
  if (HasFixedRange(index)) {
    r.vect->setChecked(entry->vect == 1);
    return;
  }
  r.ratio->setChecked(entry->ratio == 1);
  // Any text but exactly "unipolar" selects BIP.
  SelectItem(r.polarity, entry->polarity == "unipolar" ? "UNIP" : "BIP");
  if (const QString range = RangeItemFor(entry->range); !range.isEmpty()) {
    SelectItem(r.range, range);
  }
}

}  // namespace strandix
