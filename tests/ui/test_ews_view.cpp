// The early-warning page: the warning box for picked "MORE" and "LESS", the notify boxes, the
// phone numbers and the checks of its columns.
#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

#include "model/SharedConfiguration.h"
#include "ui/EwsView.h"
#include "ui/support/EventWaits.h"
#include "ui/support/FrameFixture.h"

using namespace strandix;
using namespace strandix::test;

namespace {

// Compared as a whole, including the line break, so any change to the page's wording has to be
// made here too.
const QString kWarning = "This type of warning can produce many SMS messages.\nEvaluate other warning types.";

CEwsView* ShowEwsPage(FrameFixture& f) {
  f.frame->SwitchPage(6);
  return f.page<CEwsView>(6);
}

}  // namespace

class EwsViewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { UseTemporarySettings(); }

  // Only the exact types MORE and LESS count. MORE, DOOR, MORE gives 2 because coming back to MORE
  // is a new pick, while MORE10M or LESS24H gives none although the name begins the same way.
  void pickingMoreOrLessWarns_data() {
    QTest::addColumn<QStringList>("picks");
    QTest::addColumn<int>("warnings");
    QTest::newRow("MORE once") << QStringList{"MORE"} << 1;
    QTest::newRow("LESS") << QStringList{"LESS"} << 1;
    QTest::newRow("MORE again after another type") << QStringList{"MORE", "DOOR", "MORE"} << 2;
    QTest::newRow("similar types stay quiet") << QStringList{"MORE10M", "MORE24H", "LESS10M", "LESS24H", "DOOR"} << 0;
  }
  void pickingMoreOrLessWarns() {
    QFETCH(QStringList, picks);
    QFETCH(int, warnings);
    FrameFixture f;
    CEwsView* page = ShowEwsPage(f);
    for (const QString& pick : picks) FrameFixture::Pick(page->row(2).type, pick);
    // The count is compared without waiting, so the test relies on Pick returning only after its
    // box has come and gone.
    QCOMPARE(f.modals.seen.size(), warnings);
    for (const SeenModal& seen : f.modals.seen) {
      QCOMPARE(seen.title, QString("Warning Message"));
      QCOMPARE(seen.text, kWarning);
      QCOMPARE(seen.icon, int(QMessageBox::Critical));
    }
    QCOMPARE(page->row(2).type->currentText(), picks.last());  // the choice stays
  }

  void steppingWithArrowKeysWarnsAtMoreAndLess() {
    FrameFixture f;
    CEwsView* page = ShowEwsPage(f);
    QComboBox* type = page->row(0).type;
    type->setCurrentIndex(0);  // NONE
    type->setFocus();
    // Each key press is a pick of its own. Four steps from index 0 end on index 4, LESS, and the
    // two expected warnings belong to MORE and LESS, so the types passed in between must stay
    // quiet.
    for (int step = 0; step < 4; ++step) QTest::keyClick(type, Qt::Key_Down);  // MORE .. LESS
    QTRY_COMPARE(f.modals.Texts(), (QStringList{kWarning, kWarning}));
    QCOMPARE(type->currentText(), QString("LESS"));
  }

  void typingATypeShowsNothingAndIsStored() {
    FrameFixture f;
    CEwsView* page = ShowEwsPage(f);
    QComboBox* type = page->row(1).type;
    // The typed text has to stand alone; without clearing it would be added to what the field
    // already shows.
    type->lineEdit()->clear();
    type->setFocus();
    QTest::keyClicks(type->lineEdit(), "MORE");
    // Moving the focus away ends the editing of the type field, the moment at which a check on
    // leaving would speak up.
    page->row(1).alarm->setFocus();
    QTRY_VERIFY(page->row(1).alarm->hasFocus());  // the type field has been left
    QVERIFY(RunPostedEvents());
    QVERIFY(f.modals.seen.isEmpty());
    // Leaving the page stores it, which is why the configuration is read only after the switch.
    f.frame->SwitchPage(7);
    QCOMPARE(f.document.Configuration().Lock()->ews[1].type, std::string("MORE"));
  }

  void notifyBoxesAndPhoneNumbersAreIndependent() {
    FrameFixture f;
    CEwsView* page = ShowEwsPage(f);
    page->row(1).notify[4]->setChecked(true);
    page->phoneNumber(4)->setText("+41791234567");
    page->row(1).measInterval->setText("12a");  // stored as typed: the page tests nothing
    f.frame->SwitchPage(7);
    // Locked after the switch, because the switch itself writes the page into this configuration.
    auto config = f.document.Configuration().Lock();
    for (int r = 0; r < kEwsRows; ++r) {
      // Every box of every row is compared, so a tick that spilled into a neighbouring row or
      // number would show. Only row 1, index 4 may be 1.
      for (int t = 0; t < kSmsNumbers; ++t) QCOMPARE(config->ews[r].notify[t], r == 1 && t == 4 ? 1 : 0);
    }
    QCOMPARE(config->smsNumbers[4], std::string("+41791234567"));
    QCOMPARE(config->ews[1].measInterval, std::string("12a"));
  }

  void columnsAreCheckedWhenLeftAfterAChange_data() {
    QTest::addColumn<int>("column");  // 0 MEASINT, 1 LOGINT, 2 MODEMINT, 3 ALARM, 4 UNITS
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("measint range") << 0 << "3601" << QStringList{"Range 0..3600 allowed"};
    // One text can earn two messages: the minus sign is not a digit, and -5 also lies below 0. The
    // list is compared in order, so the character message has to come first.
    QTest::newRow("logint sign") << 1 << "-5"
                                 << QStringList{"Not allowed character.\r\nUse only numbers 0..9.", "Range 0..3600 allowed"};
    QTest::newRow("modemint range") << 2 << "1441" << QStringList{"Range 0..1440 allowed"};
    QTest::newRow("alarm") << 3 << "1,5;2"
                           << QStringList{"Not allowed character.\r\nUse only numbers 0..9, sign and exponent."};
    // The unit message comes once per bad character, so the two slashes give it twice.
    QTest::newRow("units") << 4 << "m/s/h"
                           << QStringList{"Not allowed character.\r\nUse only letters a..z, A..Z, numbers 0..9 or [ ].",
                                          "Not allowed character.\r\nUse only letters a..z, A..Z, numbers 0..9 or [ ]."};
    QTest::newRow("units ok") << 4 << "[mm]" << QStringList{};
  }
  void columnsAreCheckedWhenLeftAfterAChange() {
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QStringList, messages);
    FrameFixture f;
    CEwsView* page = ShowEwsPage(f);
    const CEwsView::Row& row = page->row(5);
    // The order must match the column numbers in the data: 0 is measInterval and 4 is units.
    QLineEdit* fields[] = {row.measInterval, row.logInterval, row.modemInterval, row.alarm, row.units};
    QLineEdit* field = fields[column];
    field->setFocus();
    QTest::keyClicks(field, text);
    // Nothing is reported while typing; the check runs when the focus moves to another field.
    QVERIFY(f.modals.seen.isEmpty());
    page->row(6).units->setFocus();
    QTRY_COMPARE(f.modals.Texts(), messages);
    // A rejected text is reported but neither corrected nor erased.
    QCOMPARE(field->text(), text);
  }

  // At 1024 x 600 every T header stands centred over its column of check boxes, no header
  // touches its neighbour, and the rules fit beside the PC COM panel without scrolling sideways.
  void headersAreReadableAndAlignedWithTheirColumns() {
    FrameFixture f;
    CEwsView* page = ShowEwsPage(f);
    QCOMPARE(f.frame->size(), QSize(1024, 600));
    QTRY_COMPARE(page->horizontalScrollBar()->maximum(), 0);
    // The header labels are searched among the direct children of the form that holds the boxes,
    // so the geometries of both are in the same coordinates.
    QWidget* form = page->row(0).notify[0]->parentWidget();
    const auto headerOf = [form](QWidget* control) -> QLabel* {
      // The header is the label in the first row whose column holds the control.
      QLabel* best = nullptr;
      for (QLabel* label : form->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->geometry().bottom() >= control->geometry().top()) continue;
        // Positive or zero when the two share a horizontal position. A label from 100 to 140 and a
        // control from 120 to 180 give 140 - 120 = 20; a label ending at 90 gives -30 and is
        // skipped. Of the labels that overlap, the lowest one above the control wins.
        const int overlap = std::min(label->geometry().right(), control->geometry().right()) -
                            std::max(label->geometry().left(), control->geometry().left());
        if (overlap >= 0 && (!best || label->geometry().top() > best->geometry().top())) best = label;
      }
      return best;
    };
    // Where a centred header's text stands, whatever the margins of its label.
    const auto textOf = [](const QLabel* header) {
      // A label can be wider than its text, so the text width is measured and laid around the
      // label's centre. With the centre at 200 and a width of 30 the text starts at 185.
      const int width = header->fontMetrics().size(0, header->text()).width();
      return QRect(header->geometry().center().x() - width / 2, header->y(), width, header->height());
    };
    std::vector<QRect> headers;
    const CEwsView::Row& first = page->row(0);
    // Listed from left to right, and the T headers are appended after them, because the gap check
    // at the end compares each entry with the one before it.
    for (QWidget* control : std::initializer_list<QWidget*>{first.input, first.type, first.measInterval,
                                                            first.logInterval, first.modemInterval,
                                                            first.alarm, first.units}) {
      QLabel* header = headerOf(control);
      QVERIFY(header);
      headers.push_back(textOf(header));
    }
    for (int t = 0; t < kSmsNumbers; ++t) {
      QCheckBox* box = first.notify[t];
      QLabel* header = headerOf(box);
      QVERIFY(header);
      QCOMPARE(header->text(), QString("T%1").arg(t + 1));
      // At least 85 percent of the page font: for 10 points that is 8.5, and the 0.01 absorbs
      // rounding.
      QVERIFY(header->font().pointSizeF() >= 0.85 * page->font().pointSizeF() - 0.01);
      // The header's text is centred over the box's indicator.
      QStyleOptionButton option;
      option.initFrom(box);
      // The style gives the indicator's place within the check box; adding the box's position
      // turns it into form coordinates, in which the header is measured.
      const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box)
                                  .translated(box->pos());
      const QRect text = textOf(header);
      // Halving whole pixel widths can shift a centre slightly, so two pixels of difference are
      // allowed.
      QVERIFY2(std::abs(text.center().x() - indicator.center().x()) <= 2, qPrintable(header->text()));
      headers.push_back(text);
      // The other rows need only line up with row 0, whose box was just compared with the header.
      for (int r = 1; r < kEwsRows; ++r) {
        QCOMPARE(page->row(r).notify[t]->geometry().center().x(), box->geometry().center().x());
      }
    }
    // Neighbouring headers keep a gap between their texts.
    for (std::size_t i = 1; i < headers.size(); ++i) {
      // QRect::right() is the last pixel inside the rectangle, so a difference of 4 leaves three
      // free pixels: from 214 to 218 these are 215, 216 and 217.
      QVERIFY2(headers[i].left() - headers[i - 1].right() >= 4, qPrintable(QString::number(i)));
    }
  }
};

QTEST_MAIN(EwsViewTest)
#include "test_ews_view.moc"
