// The System, Modem and Extra pages built from the settings table: every setting the table
// places on a page has its caption, its control of the kind the table names, its unit and a
// binding that loads and stores its field; and a setting given a place in the table appears
// with nothing else written for it.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "model/SettingsRegistry.h"
#include "model/SharedConfiguration.h"
#include "ui/SettingsForm.h"
#include "ui/support/ControlText.h"
#include "ui/support/FrameFixture.h"

using namespace strandix;
using namespace strandix::test;

namespace {

QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

const Setting& SettingNamed(const QString& keyword) {
  const Setting* setting = FindSetting(keyword.toStdString());
  if (!setting) throw std::logic_error("no setting " + keyword.toStdString());
  return *setting;
}

int PageNumber(std::string_view page) {
  static const std::map<std::string_view, int> kPages{{"System", 7}, {"Modem", 8}, {"Extra", 10}};
  return kPages.at(page);
}

// The texts a drop-down of the row offers.
QStringList ExpectedChoices(const Setting& setting) {
  QStringList items;
  if (setting.place.choices.empty()) {
    for (const Code& code : setting.codes) items << Q(code.name);
  } else {
    for (std::string_view choice : setting.place.choices) items << Q(choice);
  }
  return items;
}

// The grid cell a control stands in (a box of a row of boxes stands in its row's cell).
struct Cell {
  QGridLayout* grid = nullptr;
  int row = -1;
};

Cell CellOf(QWidget* page, QWidget* control) {
  for (QWidget* placed : {control, control->parentWidget()}) {
    for (QGridLayout* grid : page->findChildren<QGridLayout*>()) {
      const int index = grid->indexOf(placed);
      if (index < 0) continue;
      int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
      grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
      if (column == 1) return {grid, row};
    }
  }
  return {};
}

QString LabelAt(const Cell& cell, int column) {
  QLayoutItem* item = cell.grid->itemAtPosition(cell.row, column);
  auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
  return label ? label->text() : QString();
}

// The value the test loads into a field, and the one it then types into the control.
struct Sample {
  QString loaded;
  QString typed;
};

// The group boxes of a form that no page places, deleted at the end of the test.
std::vector<std::unique_ptr<QGroupBox>> Own(const SettingsForm& form) {
  std::vector<std::unique_ptr<QGroupBox>> owned;
  for (QGroupBox* group : form.Groups()) owned.emplace_back(group);
  return owned;
}

template <class T>
void Write(FrameFixture& f, T LoggerSettings::*field, T value) {
  f.document.Configuration().Lock()->settings.*field = value;
}

template <class T>
T Read(FrameFixture& f, T LoggerSettings::*field) {
  return f.document.Configuration().Lock()->settings.*field;
}

// Checks that the control loads a value of the field and stores a typed one, through the page.
void CheckLoadAndStore(FrameFixture& f, CPageView* page, QWidget* control, const SettingMember& member,
                       const QString& name) {
  std::visit(
      [&](auto pointer) {
        using T = std::remove_reference_t<decltype(std::declval<LoggerSettings&>().*pointer)>;
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
          if constexpr (std::is_same_v<T, Flag>) {
            Write(f, pointer, Flag{1});
            page->LoadPage();
            QVERIFY2(box->isChecked(), qPrintable(name));
            box->setChecked(false);
            QVERIFY(page->StorePage());
            QCOMPARE(Read(f, pointer), Flag{0});
          } else {
            QFAIL(qPrintable(name + ": a check box on a field that is no flag"));
          }
          return;
        }
        Sample sample;
        if constexpr (std::is_same_v<T, Text>) {
          Write(f, pointer, Text("L-" + name.toStdString()));
          sample = {"L-" + name, "S-" + name};
        } else if constexpr (std::is_same_v<T, float>) {
          Write(f, pointer, 1.5f);
          sample = {"1.5", "2.25"};
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          Write(f, pointer, std::int32_t{-42});
          sample = {"-42", "17"};
        } else {
          Write(f, pointer, T{200});
          sample = {"200", "12"};
        }
        page->LoadPage();
        QCOMPARE(ControlText(control), sample.loaded);
        SetControlText(control, sample.typed);
        QVERIFY(page->StorePage());
        if constexpr (std::is_same_v<T, Text>) {
          QCOMPARE(QString::fromStdString(Read(f, pointer)), sample.typed);
        } else {
          QCOMPARE(QString::number(static_cast<double>(Read(f, pointer))), sample.typed);
        }
      },
      member);
}

}  // namespace

class SettingsFormTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { UseTemporarySettings(); }

  void everyPlacedSettingHasItsRowOnItsPage_data() {
    QTest::addColumn<QString>("keyword");
    for (const Setting& setting : AllSettings()) {
      if (setting.place.control == PageControl::None) continue;
      QTest::newRow(std::string(setting.keyword).c_str()) << Q(setting.keyword);
    }
  }
  // The caption left of the control, the unit right of it, the control of the table's kind
  // named after its field and named for the user by its caption, and a binding both ways.
  void everyPlacedSettingHasItsRowOnItsPage() {
    QFETCH(QString, keyword);
    const Setting& setting = SettingNamed(keyword);
    FrameFixture f;
    const int number = PageNumber(setting.page);
    f.frame->SwitchPage(number);
    CPageView* page = f.frame->Page(number);
    const auto fields = setting.Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const QString name = Q(fields[i].jsonName);
      auto* control = page->findChild<QWidget*>(name);
      QVERIFY2(control, qPrintable(name));
      const Cell cell = CellOf(page, control);
      QVERIFY2(cell.grid, qPrintable(name));
      QCOMPARE(LabelAt(cell, 0), Q(setting.caption));
      QCOMPARE(LabelAt(cell, 2), Q(setting.place.unit));
      QCOMPARE(control->accessibleName(), Q(setting.caption));

      auto* edit = qobject_cast<QLineEdit*>(control);
      switch (setting.place.control) {
        case PageControl::Edit:
          QVERIFY(edit && edit->echoMode() == QLineEdit::Normal && !edit->isReadOnly());
          break;
        case PageControl::ReadOnly:
          QVERIFY(edit && edit->isReadOnly());
          break;
        case PageControl::Masked:
          QVERIFY(edit && edit->echoMode() == QLineEdit::Password);
          break;
        case PageControl::DropDown:
          QVERIFY(qobject_cast<QComboBox*>(control));
          QCOMPARE(Items(qobject_cast<QComboBox*>(control)), ExpectedChoices(setting));
          break;
        case PageControl::CheckBox:
          QVERIFY(qobject_cast<QCheckBox*>(control));
          break;
        case PageControl::None:
          QFAIL("no control");
      }
      if (setting.place.disabled & (1u << i)) QVERIFY2(!control->isEnabled(), qPrintable(name));
      if (setting.place.check) QVERIFY2(edit, qPrintable(name + ": a field check needs an edit box"));

      CheckLoadAndStore(f, page, control, fields[i].member, name);
      if (QTest::currentTestFailed()) return;
    }
  }

  // A setting that was on no page gets a place in the table: it appears in its group and
  // column with its caption and unit, in the page's width, and is bound in its binding order.
  void aSettingGivenAPlaceIsShownAndBound() {
    std::vector<Setting> table(AllSettings().begin(), AllSettings().end());
    Setting& added = *std::find_if(table.begin(), table.end(),
                                   [](const Setting& s) { return s.keyword == "ModemNumber"; });
    QVERIFY(added.page.empty());
    added.page = "Modem";
    added.caption = "ModemNumber";
    added.place = {.group = "MODEM", .column = 1, .row = 7, .control = PageControl::Edit, .unit = "nr",
                   .bindOrder = 20};
    SettingsForm form("Modem", {.boxWidth = 170}, table);
    const auto groups = Own(form);
    QGroupBox* group = form.Group("MODEM");
    QVERIFY(group);

    auto* box = group->findChild<QLineEdit*>("modemNumber");
    QVERIFY(box);
    QCOMPARE(form.Control(&LoggerSettings::modemNumber), box);
    QCOMPARE(box->minimumWidth(), 170);
    QCOMPARE(box->maximumWidth(), 170);
    const Cell cell = CellOf(group, box);
    QCOMPARE(cell.grid, form.Grid("MODEM", 1));
    QCOMPARE(cell.row, 7);
    QCOMPARE(LabelAt(cell, 0), QString("ModemNumber"));
    QCOMPARE(LabelAt(cell, 2), QString("nr"));

    // Bound after PasswordApn (20 too, the row above it), before NetworkType (21).
    const std::vector<Binding> bindings = form.Bindings();
    const auto at = [&](const char* name) {
      return std::find_if(bindings.begin(), bindings.end(),
                          [&](const Binding& b) { return b.control->objectName() == name; }) -
             bindings.begin();
    };
    QCOMPARE(at("modemNumber"), at("passwordApn") + 1);
    QCOMPARE(at("networkType"), at("modemNumber") + 1);
    const Binding& binding = bindings[static_cast<std::size_t>(at("modemNumber"))];
    LoggerConfiguration config;
    config.settings.modemNumber = "+41 79 555 01 01";
    binding.load(config);
    QCOMPARE(box->text(), QString("+41 79 555 01 01"));
    box->setText("+41 79 555 02 02");
    QVERIFY(!binding.store(config));
    QCOMPARE(config.settings.modemNumber, std::string("+41 79 555 02 02"));
  }

  // The page's own bindings go in right after the setting they name.
  void ownBindingsFollowTheirSetting() {
    SettingsForm form("Extra", {.boxWidth = 170});
    const auto groups = Own(form);
    QLineEdit own;
    own.setObjectName("own");
    std::vector<SettingsForm::OwnBindings> extra;
    extra.push_back({"Altitude", {BindText(&own, FIELD(settings.modemNumber))}});
    const std::vector<Binding> bindings = form.Bindings(std::move(extra));
    QStringList order;
    for (const Binding& b : bindings) order << b.control->objectName();
    QCOMPARE(order.mid(0, 5), (QStringList{"latitude", "longitude", "altitude", "own", "psLevel"}));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, form.Bindings({{"NoSuchKeyword", {}}}));
  }

  // A row the page cannot be built from is a fault of the table, found when the page is built.
  void aRowThatCannotBeBuiltIsRefused_data() {
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("change");
    QTest::newRow("check box on a text") << "Name" << "check box";
    QTest::newRow("drop-down on a number") << "MeasInterval" << "drop-down";
    QTest::newRow("field check on a drop-down") << "DataFormat" << "field check";
    QTest::newRow("two settings in one row") << "RepInterval" << "row of LogInterval";
  }
  void aRowThatCannotBeBuiltIsRefused() {
    QFETCH(QString, keyword);
    QFETCH(QString, change);
    std::vector<Setting> table(AllSettings().begin(), AllSettings().end());
    Setting& row = *std::find_if(table.begin(), table.end(),
                                 [&](const Setting& s) { return Q(s.keyword) == keyword; });
    if (change == "check box") {
      row.place.control = PageControl::CheckBox;
    } else if (change == "drop-down") {
      row.place.control = PageControl::DropDown;
    } else if (change == "field check") {
      row.place.check = CheckedField::SystemName;
    } else {
      row.place.row = FindSetting("LogInterval")->place.row;
    }
    QVERIFY_THROWS_EXCEPTION(std::logic_error, SettingsForm("System", {}, table));
  }
};

QTEST_MAIN(SettingsFormTest)
#include "test_settings_form.moc"
