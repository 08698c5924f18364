// The system, modem and extra pages: their defaults, conversions and messages, what a failed
// store leaves behind, the disabled and masked boxes, the job buttons and the memory bar.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "model/SharedConfiguration.h"
#include "ui/AnalogView.h"
#include "ui/DigitalView.h"
#include "ui/ExtraView.h"
#include "ui/ModemView.h"
#include "ui/SystemView.h"
#include "ui/support/EventWaits.h"
#include "ui/support/FrameFixture.h"

using namespace strandix;
using namespace strandix::test;

// Drives the pages through a real frame: every test case builds its own FrameFixture, brings a
// page to the front by its number and works on its controls. It then reads the result from the
// controls, from the document's shared configuration or from the message boxes the fixture has
// recorded. Showing a page loads it from the configuration. Values travel back when the frame
// switches to another page, when StorePage is called, or when a job button is clicked. A value
// written straight into the configuration therefore has to be there before the page is shown.
class SettingsPagesTest : public QObject {
  Q_OBJECT

  template <class Page>
  static Page* Show(FrameFixture& f, int number) {
    // The switch comes first, so that the page is in front and loaded before a test touches its
    // controls.
    f.frame->SwitchPage(number);
    return f.page<Page>(number);
  }

  // The pages' controls by object name: a setting's control is named after its field's JSON
  // name, the page's own ones after what they are.
  static QLineEdit* Edit(QWidget* page, const QString& name) { return page->findChild<QLineEdit*>(name); }
  static QComboBox* List(QWidget* page, const QString& name) { return page->findChild<QComboBox*>(name); }
  static QCheckBox* Tick(QWidget* page, const QString& name) { return page->findChild<QCheckBox*>(name); }
  // Finds a caption by its exact text, since captions are looked up by what they show; the first
  // match wins, and null means no label has the text.
  static QLabel* CaptionLabel(QWidget* page, const QString& text) {
    for (QLabel* label : page->findChildren<QLabel*>()) {
      if (label->text() == text) return label;
    }
    return nullptr;
  }

  // Enters text as a user would. The focus has to be in the box, because the checks on leaving a
  // field start from losing it, and setText alone moves no focus. Selecting everything first lets
  // the keys replace the loaded value: 3601 typed over a loaded 0 gives 3601 and not a mix of
  // both.
  static void Type(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
  }

 private slots:
  // Qt Test runs this once before the first test function, and so before a FrameFixture exists.
  void initTestCase() { UseTemporarySettings(); }

  // Every drop-down of a coded list offers the page's items, in the page's order.
  void codedDropDownsOfferThePagesItems() {
    FrameFixture f;
    const QStringList dataFormats{"Default", "CSV", "2", "JSON", "InfoClimat", "SPM01"};
    const struct {
      QComboBox* combo;
      QStringList items;
    } cases[] = {
        {Show<CAnalogView>(f, 1)->row(11).range, {"2500", "1250", "625", "312", "156", "78", "39", "19"}},
        {Show<CAnalogView>(f, 1)->row(11).polarity, {"BIP", "UNIP"}},
        {Show<CDigitalView>(f, 2)->row(0).type, {"FREQ", "COUNT", "TIME"}},
        {List(Show<CSystemView>(f, 7), "dataFormat"), dataFormats},
        {List(Show<CSystemView>(f, 7), "displaySize"), {"Small (6 lines)", "Medium (3 lines)", "Large (1 line)"}},
        {List(Show<CModemView>(f, 8), "modemMode"), {"EMAIL", "FTP"}},
        {List(Show<CExtraView>(f, 10), "dataFormat2"), dataFormats},
        {List(Show<CExtraView>(f, 10), "reportServerType"), {"UDP", "TCPIP", "HTTP"}},
    };
    // By now page 10 is in front, as the initializers above ran from top to bottom and switched
    // pages on the way. The drop-downs of pages 1, 2, 7 and 8 are still read here, so a page has
    // to keep its controls after it is left.
    for (const auto& c : cases) QCOMPARE(Items(c.combo), c.items);
  }

  // ---- system page ------------------------------------------------------------------------

  void systemPageShowsANewConfiguration() {
    FrameFixture f;
    auto* page = Show<CSystemView>(f, 7);
    QCOMPARE(Edit(page, "measInterval")->text(), QString("0"));
    QCOMPARE(Edit(page, "measDelay")->text(), QString("0"));
    QCOMPARE(Edit(page, "logInterval")->text(), QString("0"));
    QCOMPARE(Edit(page, "repInterval")->text(), QString("0"));
    QCOMPARE(Edit(page, "vref")->text(), QString("2500"));
    QCOMPARE(List(page, "serial1")->currentText(), QString("115200"));
    QCOMPARE(List(page, "serial2")->currentText(), QString("115200"));
    QCOMPARE(List(page, "dataFormat")->currentText(), QString("Default"));
    QLineEdit* serialNumber = Edit(page, "serialNumber");
    QLineEdit* firmware = Edit(page, "firmware");
    QVERIFY(serialNumber->text().isEmpty());
    // Either way of keeping the user from editing the box is accepted; the test does not fix which
    // one the page uses.
    QVERIFY(serialNumber->isReadOnly() || !serialNumber->isEnabled());
    QVERIFY(firmware->isReadOnly() || !firmware->isEnabled());
  }

  void systemVisibilityAndDisabledBoxes() {
    FrameFixture f;
    {
      // The braces release the lock before the page is shown and loads from the same
      // configuration.
      auto config = f.document.Configuration().Lock();
      config->settings.rs485 = 1;
      config->settings.displaySize = "Large (1 line)";
    }
    auto* page = Show<CSystemView>(f, 7);
    QVERIFY(Tick(page, "ewsEnabled")->isVisible());
    QVERIFY(Tick(page, "ewsEnabled")->isEnabled());
    // Being found by name does not mean being shown: findChild returns hidden controls too. The
    // caption has to be hidden along with its drop-down, or it would stand alone on the page.
    QVERIFY(!List(page, "displaySize")->isVisible());
    QVERIFY(!CaptionLabel(page, "DisplaySize")->isVisible());
    QVERIFY(!Tick(page, "rs485")->isEnabled());
    // A disabled box still shows the stored value, here the 1 written above.
    QVERIFY(Tick(page, "rs485")->isChecked());
    for (QCheckBox* box : {Tick(page, "echo"), Tick(page, "poll")}) {
      QVERIFY(!box->isEnabled());
      QVERIFY(!box->isChecked());
    }
    // The hidden display size survives a store.
    f.frame->SwitchPage(8);
    QCOMPARE(f.document.Configuration().Lock()->settings.displaySize, std::string("Large (1 line)"));
  }

  void systemFailedFieldsAreSkippedAndTheOthersStored_data() {
    QTest::addColumn<QString>("measInterval");
    QTest::addColumn<QString>("measDelay");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters in a signed field") << "abc" << "7" << "Enter an integer.";
    QTest::newRow("byte out of range") << "60" << "256" << "Enter an integer between 0 and 255.";
    // Both texts are refused, but one message is expected, that of measInterval; the 256 in
    // measDelay goes unreported.
    QTest::newRow("two failures show the first") << "abc" << "256" << "Enter an integer.";
  }
  // A refused field keeps its old value and does not stop the others. In the row with 60 and 256,
  // measInterval becomes 60, measDelay stays at the 0 of a new configuration, and the log
  // interval, the name and the PC baud rate are stored as well.
  void systemFailedFieldsAreSkippedAndTheOthersStored() {
    QFETCH(QString, measInterval);
    QFETCH(QString, measDelay);
    QFETCH(QString, message);
    FrameFixture f;
    auto* page = Show<CSystemView>(f, 7);
    Edit(page, "logInterval")->setText("120");
    Edit(page, "name")->setText("Station_1");
    page->PcCom()->pcBaud()->setEditText("9600");
    Edit(page, "measDelay")->setText(measDelay);
    // The user is still in the field when the page is switched.
    Type(Edit(page, "measInterval"), measInterval);
    f.frame->SwitchPage(8);
    // Lets anything queued by the field losing its focus run before the messages are counted, so a
    // second message for the same field would show up in the next comparison.
    QVERIFY(RunPostedEvents());
    QCOMPARE(f.modals.Texts(), QStringList{message});
    // Taken only after the switch, which has to write to the configuration. It is declared after
    // the fixture, so it is released before the frame is destroyed.
    auto config = f.document.Configuration().Lock();
    QCOMPARE(config->settings.measInterval, measInterval == "abc" ? 0 : measInterval.toInt());
    QCOMPARE(int(config->settings.measDelay), measDelay == "256" ? 0 : measDelay.toInt());
    QCOMPARE(config->settings.logInterval, 120);
    QCOMPARE(config->settings.name, std::string("Station_1"));
    QCOMPARE(config->pcLink.pcBaud, std::string("9600"));
  }

  void systemFailedStoreFocusesTheFirstFailingField() {
    FrameFixture f;
    auto* page = Show<CSystemView>(f, 7);
    Edit(page, "measInterval")->setText("abc");
    Edit(page, "measDelay")->setText("256");
    // Puts the focus elsewhere first, so that finding it in measInterval afterwards is the work of
    // the failed store.
    Edit(page, "repInterval")->setFocus();
    QVERIFY(!page->StorePage());
    QCOMPARE(f.modals.Texts(), QStringList{"Enter an integer."});
    // Asks the frame and not the application, because a window remembers its focus control even
    // while it is not the active window.
    QCOMPARE(f.frame->focusWidget(), Edit(page, "measInterval"));
    // The whole refused text is selected, so the next key typed replaces it.
    QCOMPARE(Edit(page, "measInterval")->selectedText(), QString("abc"));
  }

  void systemFieldIsNotCheckedWhenTheWindowLosesTheFocus() {
    FrameFixture f;
    auto* page = Show<CSystemView>(f, 7);
    Type(Edit(page, "measInterval"), "3601");
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // A check queued by the change of window would show its message here, before the list is
    // tested for being empty.
    QVERIFY(RunPostedEvents());
    QVERIFY2(f.modals.seen.isEmpty(), qPrintable(f.modals.Texts().join("|")));
    // Back in the window, leaving the field checks it once.
    f.frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.frame.get()));
    // The field needs the focus again before it can lose it to another field of the same window.
    // The list then holds one message for the whole test, so the trip to the other window added
    // none.
    Edit(page, "measInterval")->setFocus();
    Edit(page, "rs485Address")->setFocus();
    QTRY_COMPARE(f.modals.Texts(), QStringList{"Range 0..3600 allowed"});
  }

  // Two limits apply to this field: the check on leaving it allows 0..60, while the store accepts
  // a whole byte, 0..255. Here setText fills the box without giving it the focus, so just the
  // store's limit counts and 255 passes without a message.
  void systemMeasDelay255Stores() {
    FrameFixture f;
    auto* page = Show<CSystemView>(f, 7);
    Edit(page, "measDelay")->setText("255");
    f.frame->SwitchPage(8);
    QVERIFY(f.modals.seen.isEmpty());
    QCOMPARE(int(f.document.Configuration().Lock()->settings.measDelay), 255);
  }

  void systemFieldsAreCheckedWhenLeft_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("name digit first") << "name" << "1Station" << QStringList{"First character must be a letter a..z, A..Z."};
    QTest::newRow("name ok") << "name" << "Station_1" << QStringList{};
    // One above the upper limit of 3600, as 61 is one above 60 in the next row.
    QTest::newRow("measinterval") << "measInterval" << "3601" << QStringList{"Range 0..3600 allowed"};
    QTest::newRow("measdelay") << "measDelay" << "61" << QStringList{"Range 0..60 allowed"};
    QTest::newRow("loginterval") << "logInterval" << "12x4"
                                 << QStringList{"Not allowed character.\r\nUse only numbers 0..9."};
  }
  void systemFieldsAreCheckedWhenLeft() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QStringList, messages);
    FrameFixture f;
    auto* page = Show<CSystemView>(f, 7);
    QLineEdit* box = Edit(page, field);
    Type(box, text);
    // Moving the focus to any other box is what starts the check; rs485Address just serves as the
    // place to go.
    Edit(page, "rs485Address")->setFocus();
    QTRY_COMPARE(f.modals.Texts(), messages);
  }

  // The boxes belong to the window the user works in, so that a click there cannot put them
  // behind it, where they would block the program unseen.
  void fieldCheckBoxesBelongToTheActiveWindow() {
    FrameFixture f;
    auto* page = Show<CSystemView>(f, 7);
    // A precondition: the owner names compared at the end mean something only if the frame is the
    // active window when the check runs.
    QCOMPARE(QApplication::activeWindow(), f.frame.get());
    Type(Edit(page, "name"), "$tation");  // one box that leaves the window usable, one that blocks it
    Edit(page, "rs485Address")->setFocus();
    // Waits for both boxes before indexing the list; their order matters, the non-blocking one
    // first.
    QTRY_COMPARE(f.modals.seen.size(), 2);
    QCOMPARE(f.modals.seen[0].modality, Qt::NonModal);
    QCOMPARE(f.modals.seen[1].modality, Qt::ApplicationModal);
    for (const SeenModal& seen : f.modals.seen) QCOMPARE(seen.ownerName, QString("mainFrame"));
  }

  void setDefaultConfigStoresThePageAndStartsTheJob() {
    FrameFixture f;
    auto* page = Show<CSystemView>(f, 7);
    Edit(page, "name")->setText("Before_Reset");
    QTest::mouseClick(page->findChild<QPushButton*>("setDefault"), Qt::LeftButton);
    QCOMPARE(f.document.jobs, std::vector<JobKind>{JobKind::SetDefault});
    // No page switch took place, so the name can only have been stored by the click itself.
    QCOMPARE(f.document.Configuration().Lock()->settings.name, std::string("Before_Reset"));
  }

  // ---- modem page -------------------------------------------------------------------------

  void modemPageShowsANewConfiguration() {
    FrameFixture f;
    auto* page = Show<CModemView>(f, 8);
    for (const char* name : {"modemInterval", "modemOnHour", "modemOnMinute", "modemOnDuration", "timeZone"}) {
      QCOMPARE(Edit(page, name)->text(), QString("0"));
    }
    QCOMPARE(List(page, "modemMode")->currentText(), QString("EMAIL"));
    QCOMPARE(List(page, "attachment")->currentText(), QString("0"));
    QCOMPARE(List(page, "networkType")->currentText(), QString("ALL"));
    QVERIFY(Edit(page, "apn")->text().isEmpty());
    QVERIFY(!Edit(page, "modemOnMinute")->isEnabled());
  }

  void modemNumbersConvert_data() {
    QTest::addColumn<QString>("interval");
    QTest::addColumn<float>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("1.5") << "1.5" << 1.5f << "1.5";
    QTest::newRow("0.25") << "0.25" << 0.25f << "0.25";
    // The number at the start counts and the letter after it is dropped without a message, so 1.5h
    // is stored as 1.5.
    QTest::newRow("1.5h") << "1.5h" << 1.5f << "1.5";
  }
  void modemNumbersConvert() {
    QFETCH(QString, interval);
    QFETCH(float, stored);
    QFETCH(QString, shown);
    FrameFixture f;
    auto* page = Show<CModemView>(f, 8);
    Edit(page, "modemInterval")->setText(interval);
    Edit(page, "timeZone")->setText("-2");
    // This field is unsigned, so -2 is not refused but wraps to 4294967296 - 2 = 4294967294. The
    // same text in the signed timeZone stays -2.
    Edit(page, "modemOnDuration")->setText("-2");
    f.frame->SwitchPage(7);
    QVERIFY(f.modals.seen.isEmpty());
    {
      auto config = f.document.Configuration().Lock();
      QCOMPARE(config->settings.modemInterval, stored);
      QCOMPARE(config->settings.timeZone, -2);
      QCOMPARE(config->settings.modemOnDuration, 4294967294u);
    }
    // Coming back reloads the box from the configuration, so it shows the converted number and no
    // longer the typed text.
    f.frame->SwitchPage(8);
    QCOMPARE(Edit(page, "modemInterval")->text(), shown);
  }

  void modemFailedStoreKeepsTheOtherFields() {
    FrameFixture f;
    auto* page = Show<CModemView>(f, 8);
    Edit(page, "modemInterval")->setText("2");
    // Text without a number is refused here, unlike the -2 in modemNumbersConvert, which wraps
    // silently.
    Edit(page, "modemOnDuration")->setText("abc");
    Edit(page, "apn")->setText("internet");
    Edit(page, "passwordApn")->setText("secret");
    f.frame->SwitchPage(7);
    QCOMPARE(f.modals.Texts(), QStringList{"Enter a positive integer."});
    auto config = f.document.Configuration().Lock();
    QCOMPARE(config->settings.modemInterval, 2.0f);
    QCOMPARE(config->settings.apn, std::string("internet"));
    QCOMPARE(config->settings.passwordApn, std::string("secret"));
  }

  // The minutes box is disabled, yet it takes part in loading and storing. If the store skipped
  // its text or wrote a default, the 30 would be lost on leaving the page.
  void modemMinutesBoxShowsAndKeepsItsValue() {
    FrameFixture f;
    // The temporary lock ends with this statement, before the page loads.
    f.document.Configuration().Lock()->settings.modemOnMinute = 30;
    auto* page = Show<CModemView>(f, 8);
    QCOMPARE(Edit(page, "modemOnMinute")->text(), QString("30"));
    f.frame->SwitchPage(7);
    QCOMPARE(f.document.Configuration().Lock()->settings.modemOnMinute, 30u);
  }

  void modemPasswordsAreMaskedAndStoredInFull() {
    FrameFixture f;
    auto* page = Show<CModemView>(f, 8);
    for (const char* name : {"modemPin", "password", "passwordConfig", "passwordApn"}) {
      QCOMPARE(Edit(page, name)->echoMode(), QLineEdit::Password);
    }
    QCOMPARE(Edit(page, "apn")->echoMode(), QLineEdit::Normal);
    Type(Edit(page, "passwordApn"), "s3cr3t pass");
    f.frame->SwitchPage(7);
    // Masking changes only what is displayed; the text behind it, with its space, is what gets
    // stored.
    QCOMPARE(f.document.Configuration().Lock()->settings.passwordApn, std::string("s3cr3t pass"));
  }

  void modemIntervalIsCheckedWhenLeft() {
    FrameFixture f;
    auto* page = Show<CModemView>(f, 8);
    Type(Edit(page, "modemInterval"), "25");
    Edit(page, "apn")->setFocus();
    QTRY_COMPARE(f.modals.Texts(), QStringList{"Range 0..24 allowed"});
  }

  // ---- extra page -------------------------------------------------------------------------

  void extraPageShowsANewConfiguration() {
    FrameFixture f;
    auto* page = Show<CExtraView>(f, 10);
    QCOMPARE(List(page, "reportFile")->currentText(), QString("0"));
    QCOMPARE(List(page, "modemDebug")->currentText(), QString("0"));
    QCOMPARE(List(page, "security")->currentText(), QString("0"));
    QCOMPARE(List(page, "dataFormat2")->currentText(), QString("Default"));
    QVERIFY(Edit(page, "latitude")->text().isEmpty());
    // The extra page has no PC COM panel, so code that handles pages in general has to expect null
    // from PcCom.
    QVERIFY(page->PcCom() == nullptr);
  }

  void extraPasswordsAreMaskedAndTextsStoredUnchanged() {
    FrameFixture f;
    auto* page = Show<CExtraView>(f, 10);
    QCOMPARE(Edit(page, "securePassword")->echoMode(), QLineEdit::Password);
    QCOMPARE(Edit(page, "password2")->echoMode(), QLineEdit::Password);
    Type(Edit(page, "securePassword"), "pw 1234");
    // Latitude is a text field, so the unit stays in the stored value, whereas the modem interval
    // drops the h of 1.5h.
    Edit(page, "latitude")->setText("46.5 Deg");
    f.frame->SwitchPage(7);
    auto config = f.document.Configuration().Lock();
    QCOMPARE(config->settings.securePassword, std::string("pw 1234"));
    QCOMPARE(config->settings.latitude, std::string("46.5 Deg"));
  }

  void extraBarShowsJobProgressWhileInFront() {
    FrameFixture f;
    auto* page = Show<CExtraView>(f, 10);
    QCOMPARE(page->findChild<QProgressBar*>("memoryProgress")->minimum(), 0);
    QCOMPARE(page->findChild<QProgressBar*>("memoryProgress")->maximum(), 100);
    // Progress is given to the frame, which has to pass it to the page in front. The bar is read
    // right after the call with no events processed in between, so the update has to happen within
    // it. On the 0..100 scale, 42 arrives unchanged.
    f.frame->ReportProgress(42);
    QCOMPARE(page->findChild<QProgressBar*>("memoryProgress")->value(), 42);
  }

  void deleteInternalMemoryStoresThePageAndStartsTheJob() {
    FrameFixture f;
    auto* page = Show<CExtraView>(f, 10);
    // The station number is stored as text; as a number it would lose its leading zero and come
    // back as 6610.
    Edit(page, "wmoId")->setText("06610");
    QTest::mouseClick(page->findChild<QPushButton*>("deleteMemory"), Qt::LeftButton);
    QCOMPARE(f.document.jobs, std::vector<JobKind>{JobKind::DeleteMemory});
    QCOMPARE(f.document.Configuration().Lock()->settings.wmoId, std::string("06610"));
  }
};

// Supplies main with a QApplication and runs the private slots as tests. The include after it is
// needed because a class with Q_OBJECT is defined in a .cpp file, so its generated code has to be
// compiled here.
QTEST_MAIN(SettingsPagesTest)
#include "test_settings_pages.moc"
