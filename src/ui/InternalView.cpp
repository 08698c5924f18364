/*
 * Builds a fixed grid of rows from one table and ties its boxes to the configuration's internal
 * section. The constructor makes the widgets row by row, collects the bindings for the fields each
 * row uses, and then writes visibility rules that hold pointers to those widgets, so the rules can
 * only be made after the loop. UpdatePage loads the boxes first and then has the host apply the
 * rules.
 */
#include "ui/InternalView.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "ui/DropDowns.h"
#include "ui/FormGrid.h"

namespace strandix {
namespace {

// Counts from 1 in the order of the titles given to MakeRowForm, so the two have to change
// together.
enum Column { kInput1 = 1, kInput2, kOutput, kSensor, kPoly, kHint };

// The fixed form of each row: its SENSOR label, its hint and which INPUT boxes are bound.
struct RowForm {
  const char* sensor;
  const char* hint;
  bool input1;
  bool input2;
};

// Position matters: entry i describes configuration row i and is labelled IIN(i + 1), and the
// rules in the constructor name rows by that number. RG10M is entry 7, hence row 8. Moving an
// entry without its rules would show the wrong boxes.
constexpr std::array<RowForm, kInternalRows> kRowForms = {{
    {"V3V", "", false, false},
    {"VRTC", "", false, false},
    {"VPOWER", "", false, false},
    {"VOUT", "", false, false},
    {"VMAIN", "", false, false},
    {"PA", "", false, false},
    {"GSM", "", false, false},
    {"RG10M", "", false, false},
    {"RG1H", "", false, false},
    {"RG6H", "", false, false},
    {"RG24H", "", false, false},
    {"A-B", "INPUT1 - A, INPUT2 - B", true, true},
    {"IIN13", "", true, false},
    {"IIN14", "", true, false},
    {"TD", "INPUT1 - TA, INPUT2 - RH", true, true},
    {"QNH", "INPUT1 - PA, INPUT2 - TA", true, true},
    {"ACCU", "", true, true},
    {"SUM1_24H", "", true, true},
    {"SUM2_24H", "", true, true},
    {"SUND", "INPUT1 - GLOBAL", true, true},
    {"SUND_POT", "", true, true},
    {"ETO_PENMANN", "", true, true},
    {"RAIN_INT", "INPUT1 - RG", true, true},
    {"WD_6BIT", "", true, true},
}};

}  // namespace

CInternalView::CInternalView(PageHost& host, QWidget* parent) : CPageView(4, host, parent) {
  QGridLayout* grid = nullptr;
  QGroupBox* form =
      MakeRowForm(tr("INTERNAL"), {"INPUT1", "INPUT2", "OUTPUT", "SENSOR", "POLY", ""}, grid);
  const QStringList outputs = NumberedItems("O", kOutputRows, {"0"});
  std::vector<Binding> b;
  for (int i = 0; i < kInternalRows; ++i) {
    const RowForm& shape = kRowForms[i];
    Row& r = rows_[i];
    const int line = i + 1;
    AddRowLabel(grid, line, QStringLiteral("IIN%1").arg(i + 1));
    // Unbound INPUT boxes stay empty; the visibility rules decide which boxes are offered.
    r.input1 = MakeDropDown(shape.input1 ? outputs : QStringList{});
    r.input2 = MakeDropDown(shape.input2 ? outputs : QStringList{});
    // Only a rule brings a box out. INPUT1 of rows 1 to 7 and INPUT2 of rows 1 to 11 stand in no
    // rule of this page, so they keep this state.
    for (QComboBox* input : {r.input1, r.input2}) {
      input->setMinimumWidth(70);
      input->hide();
      input->setEnabled(false);
    }
    grid->addWidget(r.input1, line, kInput1);
    grid->addWidget(r.input2, line, kInput2);
    r.output = MakeReadOnlyBox();
    r.output->setFixedWidth(50);
    grid->addWidget(r.output, line, kOutput);
    r.sensor = new QLabel(QString::fromLatin1(shape.sensor));
    grid->addWidget(r.sensor, line, kSensor);
    r.poly = MakeReadOnlyBox();
    r.poly->setFixedWidth(50);
    grid->addWidget(r.poly, line, kPoly);
    if (*shape.hint) {
      r.hint = new QLabel(QString::fromLatin1(shape.hint));
      grid->addWidget(r.hint, line, kHint);
    }

    b.push_back(BindText(r.output, ROW_FIELD(internal, i, output)));
    b.push_back(BindText(r.poly, ROW_FIELD(internal, i, poly)));
    // Only a box that was given the list of outputs is bound; the empty ones take no part in the
    // bindings.
    if (shape.input1) {
      b.push_back(BindText(r.input1, ROW_FIELD(internal, i, input1)));
    }
    if (shape.input2) {
      b.push_back(BindText(r.input2, ROW_FIELD(internal, i, input2)));
    }
  }
  grid->setColumnMinimumWidth(kSensor, 100);
  grid->setColumnMinimumWidth(kHint, 170);
  SetForm(form, true);
  Append(b, PcCom()->Bindings(CPcComPanel::Order::BaudFirst));
  SetBindings(std::move(b));

  // Kind 1 shows and enables, or hides and disables.
  visibility_.actions = {RuleAction::ShowEnable, RuleAction::EnableDisable, RuleAction::ShowHide};
  // Rules count rows from 1, as the labels do: in1({8}) gives rows_[7].input1.
  auto in1 = [this](std::initializer_list<int> rows) {
    std::vector<QWidget*> list;
    for (int n : rows) list.push_back(rows_[n - 1].input1);
    return list;
  };
  auto in2 = [this](std::initializer_list<int> rows) {
    std::vector<QWidget*> list;
    for (int n : rows) list.push_back(rows_[n - 1].input2);
    return list;
  };
  auto join = [](std::vector<QWidget*> a, const std::vector<QWidget*>& more) {
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  // Boxes are grouped by equal flags. INPUT2 of row 16 has a 0 in fourth place where INPUT1 of
  // rows 15 and 16 has a 1, so it needs a rule of its own.
  visibility_.rules = {
      {in1({8, 9, 10, 11}), 1, {0, 0, 0, 0, 0, 0}},
      {join(in1({12, 13, 14}), in2({12})), 1, {1, 1, 1, 1, 1, 1}},
      {in2({13, 14}), 1, {0, 0, 0, 0, 0, 0}},
      {join(in1({15, 16}), in2({15})), 1, {1, 1, 1, 1, 0, 1}},
      {in2({16}), 1, {1, 1, 1, 0, 0, 1}},
      {in1({17, 18, 19, 20, 23}), 1, {1, 1, 1, 0, 0, 0}},
      {in2({17, 18, 19, 20, 23}), 1, {0, 0, 0, 0, 0, 0}},
      {join(in1({21, 22, 24}), in2({21, 22, 24})), 1, {0, 0, 0, 0, 0, 0}},
  };
}

void CInternalView::UpdatePage() {
  LoadPage();
  Host().ApplyVisibilityRules();
}

}  // namespace strandix
