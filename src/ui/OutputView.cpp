/*
 * Lays out the output rows with the polynomial grid beside them and binds their controls to
 * configuration fields, so loading and storing go through the shared page code. Picking an input
 * or a polynomial also writes to the configuration at once, under its lock. The coefficients, POLY
 * and VECT that a catalogue sensor brings are set only in the controls here and reach their fields
 * when the page is stored. UpdatePage refills the input lists, whose items depend on the
 * configuration's current state.
 */
#include "ui/OutputView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "model/SharedConfiguration.h"
#include "ui/DropDowns.h"
#include "ui/FieldCheck.h"
#include "ui/FormGrid.h"
#include "model/OutputRouting.h"

namespace strandix {
namespace {

// The order must match the captions given to MakeRowForm; kAlias + 1 is the column that takes the
// polynomial grid.
enum Column { kInput = 1, kMin, kMax, kSdev, kVect, kPoly, kAlias };

QCheckBox* MakeFlagBox() {
  auto* box = new QCheckBox;
  box->setStyleSheet(QStringLiteral("QCheckBox { margin-left: 6px; }"));
  return box;
}

}  // namespace

COutputView::COutputView(PageHost& host, QWidget* parent) : CPageView(5, host, parent) {
  QGridLayout* grid = nullptr;
  QGroupBox* form = MakeRowForm(tr("OUTPUT"), {"INPUT", "MIN", "MAX", "SDEV", "VECT", "POLY", "ALIAS"}, grid);
  const QStringList polys = NumberedItems("P", kPolynomialRows);
  std::vector<Binding> b;
  for (int i = 0; i < kOutputRows; ++i) {
    Row& r = rows_[i];
    const int line = i + 1;
    AddRowLabel(grid, line, QStringLiteral("OUT%1").arg(line));
    // Holds the single item "0" until UpdatePage puts in the list built from the configuration.
    r.input = MakeDropDown({"0"});
    r.input->setFixedWidth(105);
    r.min = MakeFlagBox();
    r.max = MakeFlagBox();
    r.sdev = MakeFlagBox();
    r.vect = MakeFlagBox();
    r.poly = MakeDropDown(polys);
    r.poly->setFixedWidth(56);
    r.alias = new QLineEdit;
    r.alias->setFixedWidth(90);
    grid->addWidget(r.input, line, kInput);
    grid->addWidget(r.min, line, kMin);
    grid->addWidget(r.max, line, kMax);
    grid->addWidget(r.sdev, line, kSdev);
    grid->addWidget(r.vect, line, kVect);
    grid->addWidget(r.poly, line, kPoly);
    grid->addWidget(r.alias, line, kAlias);

    // `activated` comes only from the user's choice, never from loading the page.
    connect(r.input, &QComboBox::activated, this, [this, i] { OnInputChosen(i); });
    connect(r.poly, &QComboBox::activated, this, [this, i] { OnPolyChosen(i); });
    WatchField(r.alias, CheckedField::OutputAlias);

    b.push_back(BindText(r.input, ROW_FIELD(outputs, i, input)));
    b.push_back(BindFlag(r.min, ROW_FIELD(outputs, i, min)));
    b.push_back(BindFlag(r.max, ROW_FIELD(outputs, i, max)));
    b.push_back(BindFlag(r.sdev, ROW_FIELD(outputs, i, sdev)));
    b.push_back(BindFlag(r.vect, ROW_FIELD(outputs, i, vect)));
    b.push_back(BindText(r.poly, ROW_FIELD(outputs, i, poly)));
    b.push_back(BindText(r.alias, ROW_FIELD(outputs, i, alias)));
  }

  // The polynomial grid stands to the right of the output rows, inside the same group.
  grid->addWidget(BuildPolynomialGrid(), 0, kAlias + 1, kOutputRows + 1, 1, Qt::AlignTop);
  grid->setColumnMinimumWidth(kAlias + 1, 10);
  for (int p = 0; p < kPolynomialRows; ++p) {
    for (int a = 0; a < 4; ++a) {
      // p and a are captured by value because the accessor runs after these loops have ended. For
      // p = 2 and a = 1 it returns polynomials[2].a1, the field shown in row P3 under A1.
      b.push_back(BindFloat(grid_[p][a], [p, a](LoggerConfiguration& c) -> float& {
        Polynomial& poly = c.polynomials[p];
        return a == 0 ? poly.a0 : a == 1 ? poly.a1 : a == 2 ? poly.a2 : poly.a3;
      }));
    }
  }
  // SetForm creates the PC COM panel, so PcCom() is null before this call. It also searches the
  // form for drop-downs to guard against the mouse wheel, so the rows must already be in place.
  SetForm(form, true);
  Append(b, PcCom()->Bindings(CPcComPanel::Order::ComPortFirst));
  SetBindings(std::move(b));

  visibility_.actions = {RuleAction::ShowEnable, RuleAction::EnableDisable, RuleAction::ShowHide};
  std::vector<QWidget*> vects;
  for (const Row& r : rows_) vects.push_back(r.vect);
  visibility_.rules = {{vects, 1, {1, 1, 1, 1, 0, 1}}};
}

QWidget* COutputView::BuildPolynomialGrid() {
  auto* box = new QWidget;
  auto* layout = new QGridLayout(box);
  layout->setContentsMargins(8, 0, 0, 0);
  layout->setHorizontalSpacing(4);
  layout->setVerticalSpacing(4);
  const char* headers[] = {"A0", "A1", "A2", "A3"};
  for (int a = 0; a < 4; ++a) {
    auto* header = new QLabel(QString::fromLatin1(headers[a]));
    layout->addWidget(header, 0, a + 1, Qt::AlignHCenter | Qt::AlignBottom);
  }
  // Row 0 holds the headers and column 0 the labels, so coefficient a of polynomial p sits at (p +
  // 1, a + 1).
  for (int p = 0; p < kPolynomialRows; ++p) {
    layout->addWidget(new QLabel(QStringLiteral("P%1").arg(p + 1)), p + 1, 0);
    for (int a = 0; a < 4; ++a) {
      grid_[p][a] = new QLineEdit;
      grid_[p][a]->setFixedWidth(54);
      layout->addWidget(grid_[p][a], p + 1, a + 1);
    }
  }
  layout->addWidget(new QLabel(QStringLiteral("Pn = A0 + A1*x + A2*x^2 + A3*x^3")), kPolynomialRows + 1, 0, 1, 5);
  return box;
}

void COutputView::UpdatePage() {
  std::vector<std::string> items;
  std::array<std::string, kOutputRows> stored;
  {
    // The lock lasts only for this block; the widgets below are filled from the copies.
    auto config = Host().Configuration().Lock();
    items = BuildOutputInputItems(*config);
    for (int i = 0; i < kOutputRows; ++i) stored[i] = config->outputs[i].input;
  }
  QStringList list;
  for (const std::string& item : items) list << QString::fromStdString(item);
  for (int i = 0; i < kOutputRows; ++i) {
    ReplaceItems(rows_[i].input, list, false);
    // Keeps the drop-down silent while the stored input is selected again. The index refers to
    // items, which list repeats in the same order.
    const QSignalBlocker quiet(rows_[i].input);
    rows_[i].input->setCurrentIndex(static_cast<int>(SelectStoredInputItem(items, stored[i])));
  }
}

void COutputView::OnInputChosen(int index) {
  Row& r = rows_[index];
  const std::string item = r.input->currentText().toStdString();
  const QString shownPoly = r.poly->currentText();
  const std::string poly = shownPoly.isEmpty() ? std::string("P1") : shownPoly.toStdString();
  std::optional<SensorEntry> sensor;
  {
    // Tying and lookup share one lock, so no other change comes between them. The output number is
    // 1-based: row 0 is output 1.
    auto config = Host().Configuration().Lock();
    TieInputToOutput(*config, index + 1, item, poly);
    sensor = CatalogueSensorOfItem(*config, item);
  }
  // A sensor the catalogue does not know brings no polynomial: the grid, the POLY choice and
  // the VECT box stay as they are.
  if (!sensor) return;

  PolynomialGridTexts texts;
  // The texts come from the controls, so coefficients typed but not yet stored count when a free
  // row is sought.
  for (int p = 0; p < kPolynomialRows; ++p) {
    for (int a = 0; a < 4; ++a) texts[p][a] = grid_[p][a]->text().toStdString();
  }
  if (const std::optional<int> free = FindFreePolynomialRow(texts)) {
    const float coefficients[] = {sensor->a0, sensor->a1, sensor->a2, sensor->a3};
    for (int a = 0; a < 4; ++a) grid_[*free][a]->setText(QString::fromStdString(FormatCoefficient(coefficients[a])));
    lastChosenPolynomial_ = *free;
  }
  if (lastChosenPolynomial_) {
    // Setting the index programmatically does not count as the user's POLY choice.
    r.poly->setCurrentIndex(*lastChosenPolynomial_);
  }
  // Any catalogue value other than 1 clears the box.
  r.vect->setChecked(sensor->vect == 1);
}

void COutputView::OnPolyChosen(int index) {
  // The text is read before locking, so the lock covers just the write.
  const std::string poly = rows_[index].poly->currentText().toStdString();
  auto config = Host().Configuration().Lock();
  SetPolynomialOfOutput(*config, index + 1, poly);
}

}  // namespace strandix
