// The layout of the pages at 1024 x 600: Tab follows the form row by row and left to right and
// then reaches the PC COM panel, unit labels stand next to their boxes, and a field marked
// invalid keeps its size.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <map>
#include <string_view>

#include "model/SettingsRegistry.h"
#include "ui/EwsView.h"
#include "ui/FieldCheck.h"
#include "ui/support/FrameFixture.h"

using namespace strandix;
using namespace strandix::test;

namespace {

// The control that has the focus; the edit field of a drop-down stands for its drop-down.
QWidget* Focused() {
  QWidget* widget = QApplication::focusWidget();
  if (widget && qobject_cast<QComboBox*>(widget->parentWidget())) return widget->parentWidget();
  return widget;
}

// Presses Tab from `start` and returns where the focus goes, `count` controls in all.
QList<QWidget*> TabChain(QWidget* start, int count) {
  start->setFocus(Qt::TabFocusReason);
  QList<QWidget*> chain{Focused()};
  while (chain.size() < count) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    chain << Focused();
  }
  return chain;
}

QList<QWidget*> PcComControls(CPageView* page) {
  CPcComPanel* pc = page->PcCom();
  return {pc->comPort(), pc->pcBaud(), pc->setSystemTime(), pc->deviceName(), pc->sendButton(),
          pc->retrieveButton()};
}

QLineEdit* BoxNamed(QWidget* page, const QString& name) {
  for (QLineEdit* box : page->findChildren<QLineEdit*>()) {
    if (box->accessibleName() == name) return box;
  }
  return nullptr;
}

}  // namespace

class PageLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { UseTemporarySettings(); }

  void tabWalksTheEwsRulesRowByRowThenThePhonesThenThePcCom() {
    FrameFixture f;
    f.frame->SwitchPage(6);
    auto* page = f.page<CEwsView>(6);
    auto rowControls = [page](int r) {
      const CEwsView::Row& row = page->row(r);
      QList<QWidget*> controls{row.input, row.type, row.measInterval, row.logInterval,
                               row.modemInterval, row.alarm, row.units};
      for (QCheckBox* box : row.notify) controls << box;
      return controls;
    };
    QList<QWidget*> expected = rowControls(0) + rowControls(1) + rowControls(2).mid(0, 1);
    QCOMPARE(TabChain(page->row(0).input, expected.size()), expected);

    expected = rowControls(kEwsRows - 1);
    for (int t = 0; t < kSmsNumbers; ++t) expected << page->phoneNumber(t);
    expected << PcComControls(page);
    QCOMPARE(TabChain(page->row(kEwsRows - 1).input, expected.size()), expected);
  }

  void tabFollowsTheRowsOfTheLabelledPages_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("System") << 7;
    QTest::newRow("Modem") << 8;
    QTest::newRow("Extra") << 10;
  }
  // Down the rows of each column of fields, left to right within a row, every enabled field once.
  void tabFollowsTheRowsOfTheLabelledPages() {
    QFETCH(int, page);
    FrameFixture f;
    f.frame->SwitchPage(page);
    CPageView* view = f.frame->Page(page);
    QList<QWidget*> fields;
    for (QWidget* w : view->widget()->findChildren<QWidget*>()) {
      const bool control = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QAbstractButton*>(w);
      if (control && !qobject_cast<QComboBox*>(w->parentWidget()) && w->isVisibleTo(view) && w->isEnabled()) {
        fields << w;
      }
    }
    std::sort(fields.begin(), fields.end(), [view](QWidget* a, QWidget* b) {
      const QPoint pa = a->mapTo(view, QPoint()), pb = b->mapTo(view, QPoint());
      return pa.y() < pb.y();
    });
    const QList<QWidget*> chain = TabChain(fields.first(), fields.size());
    QCOMPARE(QSet<QWidget*>(chain.begin(), chain.end()).size(), fields.size());
    for (int i = 1; i < chain.size(); ++i) {
      const QPoint before = chain[i - 1]->mapTo(view, QPoint());
      const QPoint now = chain[i]->mapTo(view, QPoint());
      const bool sameRow = std::abs(now.y() - before.y()) < 6;
      // Within a row to the right; otherwise down, or up to the top of the next column.
      const bool forward = sameRow ? now.x() > before.x() : (now.y() > before.y() || now.x() > before.x());
      QVERIFY2(forward, qPrintable(chain[i - 1]->accessibleName() + " -> " + chain[i]->accessibleName()));
    }
  }

  void labelsAreBuddiesOfTheirFields() {
    FrameFixture f;
    for (int page : {7, 8, 10}) {
      f.frame->SwitchPage(page);
      for (const char* name : {"MeasInterval", "ModemInterval", "SMS Center", "Latitude", "IP2"}) {
        QLineEdit* box = BoxNamed(f.frame->Page(page), name);
        if (!box) continue;
        bool buddied = false;
        for (QLabel* label : f.frame->Page(page)->findChildren<QLabel*>()) buddied |= label->buddy() == box;
        QVERIFY2(buddied, name);
      }
    }
  }

  // Each setting the settings table places on the System, Modem or Extra page has its caption
  // there as a label.
  void everySettingOfTheLabelledPagesShowsItsCaption() {
    FrameFixture f;
    const std::map<std::string_view, int> pages{{"System", 7}, {"Modem", 8}, {"Extra", 10}};
    for (const Setting& setting : AllSettings()) {
      const auto page = pages.find(setting.page);
      if (page == pages.end() || setting.caption.empty()) continue;
      f.frame->SwitchPage(page->second);
      QStringList captions;
      for (QLabel* label : f.frame->Page(page->second)->findChildren<QLabel*>()) captions << label->text();
      const QString caption = QString::fromUtf8(setting.caption.data(), static_cast<qsizetype>(setting.caption.size()));
      QVERIFY2(captions.contains(caption), qPrintable(caption));
    }
  }

  // A label in a grid right of a field is its unit, and stands next to it on every page.
  void unitLabelsStandNextToTheirBoxes() {
    FrameFixture f;
    int units = 0;
    for (int n = 1; n <= kPageCount; ++n) {
      f.frame->SwitchPage(n);
      CPageView* page = f.frame->Page(n);
      for (QGridLayout* grid : page->findChildren<QGridLayout*>()) {
        for (int i = 0; i < grid->count(); ++i) {
          auto* label = qobject_cast<QLabel*>(grid->itemAt(i)->widget());
          int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
          grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
          if (!label || column == 0 || !label->isVisibleTo(page)) continue;
          QLayoutItem* left = grid->itemAtPosition(row, column - 1);
          QWidget* box = left ? left->widget() : nullptr;
          if (!box || qobject_cast<QLabel*>(box) || !box->isVisibleTo(page)) continue;
          ++units;
          const int gap = label->geometry().left() - box->geometry().right();
          QVERIFY2(gap >= 0 && gap <= 16, qPrintable(QString("page %1, %2: %3 px").arg(n).arg(label->text()).arg(gap)));
        }
      }
    }
    QVERIFY(units >= 10);
  }

  void markingAFieldInvalidKeepsItsSize_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("System") << 7 << "MeasInterval" << "-1";
    QTest::newRow("Modem") << 8 << "ModemInterval" << "x";
    QTest::newRow("EWS") << 6 << "EWS1 MEASINT [sec]" << "99999";
  }
  void markingAFieldInvalidKeepsItsSize() {
    QFETCH(int, page);
    QFETCH(QString, field);
    QFETCH(QString, text);
    FrameFixture f;
    f.frame->SwitchPage(page);
    QLineEdit* box = BoxNamed(f.frame->Page(page), field);
    QVERIFY(box);
    QCoreApplication::processEvents();
    const QRect before = box->geometry();
    const QSize hint = box->sizeHint();
    box->setText(text);
    QVERIFY(box->property(kFieldInvalidProperty).toBool());
    QCoreApplication::processEvents();
    QCOMPARE(box->geometry(), before);
    QCOMPARE(box->sizeHint(), hint);
  }
};

QTEST_MAIN(PageLayoutTest)
#include "test_page_layout.moc"
