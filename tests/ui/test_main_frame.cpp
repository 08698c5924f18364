// The main window and the common page frame, driven through the real widgets: start-up state,
// page switching with its stores and loads, failed conversions, the PC COM panel and New.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTextDocument>
#include <QToolBar>
#include <QtTest>

#include "device/fixture_system.h"
#include "model/SharedConfiguration.h"
#include "ui/support/FrameFixture.h"
#include "ui/AnalogView.h"
#include "ui/DigitalView.h"
#include "ui/PasswordRequired.h"
#include "ui/PcComPanel.h"
#include "ui/PortMonitor.h"
#include "ui/WindowPlacement.h"

using namespace strandix;
using namespace strandix::test;

namespace {

// Adds a number box bound to a field to a page, as a page with number fields declares it.
QLineEdit* AddNumberBox(CPageView* page, Binding (*bind)(QLineEdit*, FieldAccess<std::int32_t>),
                        FieldAccess<std::int32_t> field) {
  auto* box = new QLineEdit(page->widget());
  // A child added to a page that is already visible stays hidden until it is shown, and a hidden
  // box cannot take the focus.
  box->show();
  // SetBindings replaces the page's whole list, so the existing bindings are copied and the new
  // one goes in front. Being first, a box that fails to convert shows what happens to the fields
  // after it.
  std::vector<Binding> bindings = page->Bindings();
  bindings.insert(bindings.begin(), bind(box, std::move(field)));
  page->SetBindings(std::move(bindings));
  return box;
}

// Points the system root at a fixture tree and the ports directory at an empty folder in it,
// for one test.
struct FixtureEnvironment {
  // Build this after the fixture tree and before the window or panel, which then find both
  // variables set. As locals are destroyed in reverse order, the window goes first, then the
  // variables are cleared, and the tree goes last.
  explicit FixtureEnvironment(const testing::FixtureSystem& system)
      : ports(QString::fromStdString(system.Path("/ports"))) {
    QDir().mkpath(ports);
    qputenv("STRANDIX_SYSTEM_ROOT", system.Root().c_str());
    qputenv("STRANDIX_PORTS_DIR", ports.toUtf8());
  }
  ~FixtureEnvironment() {
    qunsetenv("STRANDIX_SYSTEM_ROOT");
    qunsetenv("STRANDIX_PORTS_DIR");
  }
  QString ports;
};

}  // namespace

// A FrameFixture supplies a main window, a test document and a catcher for modal boxes. Pages are
// numbered from 1 to 10, the rows of the configuration's tables from 0. A test that holds the
// configuration lets it go, by an inner block or by taking it last, before the window has to store
// or load a page.
class MainFrameTest : public QObject {
  Q_OBJECT

 private slots:
  void startsWithTheAnalogPageUntitledAndReady() {
    FrameFixture f;
    QCOMPARE(f.frame->PageInFront(), f.frame->Page(1));
    QVERIFY(f.frame->Page(1)->isVisible());
    // [*] is Qt's placeholder for the mark of a modified document; windowTitle returns it as it
    // was set.
    QCOMPARE(f.frame->windowTitle(), QString("StrandixSetup - Untitled[*]"));
    QCOMPARE(f.frame->statusBar()->currentMessage(), QString("Ready"));
    QCOMPARE(f.frame->PageCount(), 10);
  }

  // 1024 x 600 with the frame, cut down to the free area of the screen and moved into it.
  void aWindowIsFittedIntoTheScreen_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<QRect>("geometry");
    // Left, top, right and bottom of the window frame. The expected geometry is the area inside
    // it: 1024 x 600 less 2 and 29 gives 1022 x 571, and the corner (40, 30) moves by (1, 28) to
    // (41, 58).
    const QMargins decorated(1, 28, 1, 1);
    QTest::newRow("large screen") << QRect(QPoint(40, 30), kFirstWindowSize) << QRect(0, 0, 1920, 1050) << decorated
                                  << QRect(41, 58, 1022, 571);
    // The free area starts at y = 32 and is 568 high, so the height is cut to 568 - 29 = 539 and
    // the top goes to 32 + 28 = 60.
    QTest::newRow("1024 x 600 screen, panel at the top")
        << QRect(QPoint(0, 0), kFirstWindowSize) << QRect(0, 32, 1024, 568) << decorated << QRect(1, 60, 1022, 539);
    // Only the width is cut, to 800 - 2 = 798. The wanted corner at (100, 100) would push the
    // window out on the right and below, so its frame moves to the origin.
    QTest::newRow("800 x 600 screen") << QRect(QPoint(100, 100), kFirstWindowSize) << QRect(0, 0, 800, 600)
                                      << decorated << QRect(1, 28, 798, 571);
    QTest::newRow("no frame") << QRect(QPoint(0, 0), kFirstWindowSize) << QRect(0, 0, 800, 600) << QMargins()
                              << QRect(0, 0, 800, 600);
    // The window begins 20 pixels left of this screen and is moved to its edge at 1920; its size
    // fits and stays.
    QTest::newRow("second screen") << QRect(QPoint(1900, 0), kFirstWindowSize) << QRect(1920, 0, 1280, 1024)
                                   << QMargins() << QRect(1920, 0, 1024, 600);
  }
  void aWindowIsFittedIntoTheScreen() {
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QMargins, margins);
    QFETCH(QRect, geometry);
    QCOMPARE(FitIntoArea(frame, available, margins), geometry);
  }

  // The offscreen screen is smaller than 1024 pixels: the first window, frame included, fits it.
  void theFirstWindowFitsTheScreen() {
    UseTemporarySettings();
    // A stored placement would take the place of the size for a first start, so it is removed
    // before the window is built.
    QSettings().remove(QStringLiteral("Main Window"));
    TestDocument document;
    CMainFrame frame(document);
    frame.NewDocument();
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    const QRect available = frame.screen()->availableGeometry();
    // Guards the test itself: on a screen 1024 pixels wide or more the width would not be cut
    // down, and the checks below would prove little.
    QVERIFY(available.width() < kFirstWindowSize.width());
    QTRY_COMPARE(frame.frameGeometry().size(), kFirstWindowSize.boundedTo(available.size()));
    QVERIFY(available.contains(frame.frameGeometry()));
    QVERIFY(frame.statusBar()->isVisible());
    // The status bar lies at the bottom of the window; mapped to screen coordinates it shows
    // whether the window really ends inside the free area.
    QVERIFY(available.contains(QRect(frame.statusBar()->mapToGlobal(QPoint(0, 0)), frame.statusBar()->size())));
  }

  void toolbarHasTenPlainPageButtonsInOrder() {
    FrameFixture f;
    auto* bar = f.frame->findChild<QToolBar*>("pageToolBar");
    QVERIFY(bar);
    QVERIFY(bar->isMovable());
    QVERIFY(bar->isFloatable());
    QStringList captions;
    for (QAction* action : bar->actions()) {
      if (!action->isSeparator()) captions << action->text();
    }
    QCOMPARE(captions, (QStringList{"Analog", "Digital", "Serial", "Internal", "Output", "EWS",
                                    "System", "Modem", "LiveView", "Extra"}));
    for (int n = 1; n <= 10; ++n) {
      // Page n is reached by the action at n - 1, so the ten page buttons must come first on the
      // bar with no separator among them.
      bar->actions()[n - 1]->trigger();
      QCOMPARE(f.frame->PageInFront(), f.frame->Page(n));
      QVERIFY(f.frame->Page(n)->isVisible());
    }
  }

  void printItemsStayDisabledAndCtrlPDoesNothing() {
    FrameFixture f;
    QAction* print = MenuAction(f.frame.get(), "&Print...");
    QAction* preview = MenuAction(f.frame.get(), "Print Pre&view");
    QVERIFY(print && preview);
    QVERIFY(!print->isEnabled());
    QVERIFY(!preview->isEnabled());
    QTest::keyClick(f.frame.get(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(f.modals.seen.isEmpty());
  }

  void menuItemsCarryTheirPrompts() {
    FrameFixture f;
    const QList<QPair<QString, QString>> prompts = {
        {"&New", "Create a new document"},
        {"&Open...", "Open an existing document"},
        {"&Save", "Save the active document"},
        {"Save &As...", "Save the active document with a new name"},
        {"E&xit", "Quit the application; prompts to save documents"},
        {"&Toolbar", "Show or hide the toolbar"},
        {"&Status Bar", "Show or hide the status bar"}};
    for (const auto& [item, prompt] : prompts) {
      QAction* action = MenuAction(f.frame.get(), item);
      QVERIFY2(action, qPrintable(item));
      QCOMPARE(action->statusTip(), prompt);
    }
    QCOMPARE(MenuAction(f.frame.get(), "&New")->shortcut(), QKeySequence("Ctrl+N"));
    QAction* recent = MenuAction(f.frame.get(), "Recent File");
    QVERIFY(recent && !recent->isEnabled());
  }

  void leavingAPageStoresItAndComingBackLoadsIt() {
    FrameFixture f;
    auto* digital = f.page<CDigitalView>(2);
    f.frame->SwitchPage(2);
    digital->row(0).measure->setChecked(true);
    digital->row(0).type->setEditText("COUNT");
    f.frame->SwitchPage(1);
    {
      auto config = f.document.Configuration().Lock();
      QCOMPARE(config->digital[0].measure, 1);
      QCOMPARE(config->digital[0].type, std::string("COUNT"));
    }
    // The analog page shows the configuration, including a value changed behind its back.
    f.frame->SwitchPage(2);
    {
      auto config = f.document.Configuration().Lock();
      // Changed while the digital page is in front: leaving that page stores its own fields and
      // not this one, so the value survives and has to appear when the analog page loads.
      config->analog[1].sensor = "FromTables";
    }
    f.frame->SwitchPage(1);
    QCOMPARE(f.page<CAnalogView>(1)->row(1).sensor->currentText(), QString("FromTables"));
    f.frame->SwitchPage(2);
    QVERIFY(digital->row(0).measure->isChecked());
    QCOMPARE(digital->row(0).type->currentText(), QString("COUNT"));
  }

  void pressingTheCurrentPageOnlyStoresIt() {
    FrameFixture f;
    auto* analog = f.page<CAnalogView>(1);
    analog->row(0).sensor->setEditText("Typed");
    // The page is already in front, so this call stores it and must not load old values over the
    // typed text.
    f.frame->SwitchPage(1);
    QCOMPARE(f.frame->PageInFront(), analog);
    QCOMPARE(analog->row(0).sensor->currentText(), QString("Typed"));
    auto config = f.document.Configuration().Lock();
    QCOMPARE(config->analog[0].sensor, std::string("Typed"));
  }

  void switchToAPageThatDoesNotExistOnlyStores() {
    FrameFixture f;
    f.page<CAnalogView>(1)->row(0).sensor->setEditText("Kept");
    // 11 and 0 lie just outside the range of 1 to 10. The first call already stores the typed
    // text, and neither changes the page in front.
    f.frame->SwitchPage(11);
    f.frame->SwitchPage(0);
    QCOMPARE(f.frame->PageInFront(), f.frame->Page(1));
    auto config = f.document.Configuration().Lock();
    QCOMPARE(config->analog[0].sensor, std::string("Kept"));
  }

  void failedConversionShowsItsMessageOnceAndTheSwitchGoesOn() {
    FrameFixture f;
    CPageView* digital = f.frame->Page(2);
    QLineEdit* number = AddNumberBox(digital, BindInt32, FIELD(settings.measInterval));
    f.frame->SwitchPage(2);
    number->setText("abc");
    auto* row = f.page<CDigitalView>(2)->row(0).measure;
    row->setChecked(true);
    f.frame->SwitchPage(1);
    QCOMPARE(f.modals.Texts(), QStringList{"Enter an integer."});
    QCOMPARE(f.modals.seen[0].title, QString("StrandixSetup"));
    QCOMPARE(f.modals.seen[0].icon, int(QMessageBox::Warning));
    QCOMPARE(f.frame->PageInFront(), f.frame->Page(1));
    // The failing field was first in the binding order; the fields after it are stored all the same.
    auto config = f.document.Configuration().Lock();
    QCOMPARE(config->digital[0].measure, 1);
    QCOMPARE(config->settings.measInterval, 0);
  }

  void failedStoreFocusesTheFieldAndStoresTheOthers() {
    FrameFixture f;
    CPageView* analog = f.frame->Page(1);
    auto* first = new QLineEdit(analog->widget());
    auto* second = new QLineEdit(analog->widget());
    auto* third = new QLineEdit(analog->widget());
    first->show();
    second->show();
    third->show();
    // These three replace the page's own bindings, so storing the page touches no other bound
    // field. The one that fails stands in the middle, to show that the fields on both sides of it
    // are stored.
    analog->SetBindings({BindInt32(first, FIELD(settings.logInterval)),
                         BindUInt8(second, FIELD(settings.measDelay)),
                         BindInt32(third, FIELD(settings.repInterval))});
    first->setText(" 12 ");
    // One above the largest 8-bit value, and so refused with the range in the message rather than
    // wrapped around to 0.
    second->setText("256");
    third->setText("7");
    QVERIFY(!analog->StorePage());
    QCOMPARE(f.modals.Texts(), QStringList{"Enter an integer between 0 and 255."});
    QCOMPARE(f.frame->focusWidget(), second);
    // The rejected text is selected as well, so typing replaces it at once.
    QCOMPARE(second->selectedText(), QString("256"));
    auto config = f.document.Configuration().Lock();
    QCOMPARE(config->settings.logInterval, 12);
    QCOMPARE(int(config->settings.measDelay), 0);
    QCOMPARE(config->settings.repInterval, 7);
  }

  void comListIsSortedAsTextAndItsFirstItemIsNotStored() {
    FrameFixture f;
    for (int n = 1; n <= 8; ++n) {
      CPcComPanel* panel = f.frame->Page(n)->PcCom();
      QVERIFY(panel);
      // Compared character by character, COM10 comes before COM2.
      QCOMPARE(Items(panel->comPort()), (QStringList{"COM1", "COM10", "COM2"}));
      QCOMPARE(panel->comPort()->currentText(), QString("COM1"));
    }
    // Pages 9 and 10 have no such panel, so code that asks a page for it by number must allow for
    // null.
    QVERIFY(!f.frame->Page(9)->PcCom());
    QVERIFY(!f.frame->Page(10)->PcCom());
    {
      auto config = f.document.Configuration().Lock();
      // The box shows COM1, but showing it is no choice: the configuration stays empty until the
      // page is stored, which the press of the current page below does.
      QCOMPARE(config->pcLink.comPort, std::string());
    }
    f.frame->SwitchPage(1);
    auto config = f.document.Configuration().Lock();
    QCOMPARE(config->pcLink.comPort, std::string("COM1"));
  }

  void everyPanelShowsTheSamePcSettings() {
    FrameFixture f;
    CPcComPanel* first = f.frame->Page(1)->PcCom();
    first->comPort()->setEditText("COM3");
    first->pcBaud()->setEditText("9600");
    first->setSystemTime()->setChecked(true);
    first->deviceName()->setEditText("Model X");
    f.frame->SwitchPage(7);
    // Each switch stores the page being left before it loads the next, so a panel that had not
    // been loaded would hand its stale values on to those that follow.
    for (int n : {2, 3, 4, 7}) {
      f.frame->SwitchPage(n);
      CPcComPanel* panel = f.frame->Page(n)->PcCom();
      QCOMPARE(panel->comPort()->currentText(), QString("COM3"));
      QCOMPARE(panel->pcBaud()->currentText(), QString("9600"));
      QVERIFY(panel->setSystemTime()->isChecked());
      QCOMPARE(panel->deviceName()->currentText(), QString("Model X"));
    }
  }

  void emptyProbeLeavesTheComListEmpty() {
    UseTemporarySettings();
    TestDocument document;
    document.availablePorts.clear();
    CMainFrame frame(document);
    frame.NewDocument();
    QCOMPARE(frame.Page(1)->PcCom()->comPort()->count(), 0);
    QCOMPARE(frame.Page(1)->PcCom()->comPort()->currentText(), QString());
  }

  void jobButtonsStoreThePageAndStartTheJob() {
    FrameFixture f;
    CPcComPanel* panel = f.frame->Page(1)->PcCom();
    // Typed without a page switch: the click has to store the page itself before the job is
    // started.
    panel->comPort()->setEditText("COM2");
    QTest::mouseClick(panel->retrieveButton(), Qt::LeftButton);
    QTest::mouseClick(panel->sendButton(), Qt::LeftButton);
    QCOMPARE(f.document.jobs, (std::vector<JobKind>{JobKind::Retrieve, JobKind::Send}));
    auto config = f.document.Configuration().Lock();
    QCOMPARE(config->pcLink.comPort, std::string("COM2"));
  }

  // A field that does not convert keeps the job from starting: it would go out with the field's
  // old value while the page shows another. Once the field is put right, the job starts.
  void aFieldThatDoesNotConvertStopsTheJob_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("job");
    // Page number, object name of the button on that page, and the job it starts. The job passes
    // as an int and is cast back for the comparison.
    QTest::newRow("Send") << 7 << "send" << int(JobKind::Send);
    QTest::newRow("Retrieve") << 7 << "retrieve" << int(JobKind::Retrieve);
    QTest::newRow("Set Default Config") << 7 << "setDefault" << int(JobKind::SetDefault);
    QTest::newRow("Delete Internal Memory") << 10 << "deleteMemory" << int(JobKind::DeleteMemory);
  }
  void aFieldThatDoesNotConvertStopsTheJob() {
    QFETCH(int, page);
    QFETCH(QString, button);
    QFETCH(int, job);
    FrameFixture f;
    f.frame->SwitchPage(page);
    CPageView* front = f.frame->Page(page);
    // A field of another page: nothing here binds it again.
    QLineEdit* number = AddNumberBox(front, BindInt32, FIELD(settings.timeZone));
    number->setText("abc");
    auto* press = front->findChild<QPushButton*>(button);
    QVERIFY(press);
    QTest::mouseClick(press, Qt::LeftButton);
    QCOMPARE(f.modals.Texts(), QStringList{"Enter an integer."});
    QVERIFY(f.document.jobs.empty());
    // The store puts the focus on the failing box and leaves its text, so the user can correct it
    // in place.
    QCOMPARE(f.frame->focusWidget(), number);
    QCOMPARE(number->text(), QString("abc"));

    // The same button now works, with nothing left over from the refusal: 120 reaches the
    // configuration and exactly one job starts.
    number->setText("120");
    QTest::mouseClick(press, Qt::LeftButton);
    QCOMPARE(f.document.jobs, std::vector<JobKind>{JobKind(job)});
    QCOMPARE(f.document.Configuration().Lock()->settings.timeZone, 120);
  }

  void progressGoesToThePageInFront() {
    FrameFixture f;
    f.frame->ReportProgress(40);
    QCOMPARE(f.frame->Page(1)->PcCom()->progress()->value(), 40);
    f.frame->SwitchPage(9);
    f.frame->ReportProgress(60);  // dropped on the live page
    f.frame->SwitchPage(10);
    QVERIFY(f.frame->Page(10)->ProgressBar());
    f.frame->ReportProgress(70);
    QCOMPARE(f.frame->Page(10)->ProgressBar()->value(), 70);
    f.frame->SwitchPage(1);
    // Each page keeps its own bar: the 60 and the 70 did not reach this one, and coming back does
    // not reset its 40.
    QCOMPARE(f.frame->Page(1)->PcCom()->progress()->value(), 40);
  }

  void newTwiceKeepsTenPagesAndRefusesWhileBusy() {
    FrameFixture f({Sensor("analog", "PT100", {1})});
    f.frame->NewDocument();
    // New builds no page: the first stands alone until the others are shown.
    QCOMPARE(f.frame->findChildren<CPageView*>().size(), qsizetype(1));
    for (int n = 1; n <= 10; ++n) {
      f.frame->SwitchPage(n);
      QCOMPARE(f.frame->PageInFront(), f.frame->Page(n));
    }
    f.frame->NewDocument();
    // New adds no pages to the ten there are, and it fills the sensor list afresh: PT100 stands in
    // it once, not once per New.
    QCOMPARE(f.frame->findChildren<CPageView*>().size(), qsizetype(10));
    QCOMPARE(Items(f.page<CAnalogView>(1)->row(0).sensor), QStringList{"PT100"});

    f.frame->SwitchPage(1);
    f.page<CAnalogView>(1)->row(0).sensor->setEditText("Edited");
    f.frame->SwitchPage(1);
    // Sets the busy flag as a running live view would. New must return false and leave the typed
    // text alone while it is set; the flag is cleared again before the text is compared.
    f.document.Link().Busy().TrySet(BusyLive);
    QVERIFY(!f.frame->NewDocument());
    f.document.Link().Busy().Clear(BusyLive);
    QCOMPARE(f.page<CAnalogView>(1)->row(0).sensor->currentText(), QString("Edited"));
  }

  void refreshAfterJobShowsTheTablesOnThePageInFront() {
    FrameFixture f;
    {
      auto config = f.document.Configuration().Lock();
      config->analog[0].sensor = "Retrieved";
      config->pcLink.deviceName = "Logger 200";
    }
    // This has to load without storing first: a store would write the page's old contents over the
    // values that a job has just put into the configuration.
    f.frame->RefreshAfterJob();
    QCOMPARE(f.page<CAnalogView>(1)->row(0).sensor->currentText(), QString("Retrieved"));
    QCOMPARE(f.frame->Page(1)->PcCom()->deviceName()->currentText(), QString("Logger 200"));
  }

  void passwordDialogIsMaskedWithOkAsDefaultAndEscapeCancels() {
    UseTemporarySettings();
    CPasswordRequired dialog;
    QCOMPARE(dialog.windowTitle(), QString("Password Required"));
    QCOMPARE(dialog.passwordBox()->echoMode(), QLineEdit::Password);
    QVERIFY(dialog.okButton()->isDefault());
    auto* cancel = dialog.findChild<QPushButton*>("cancel");
    QVERIFY(cancel && cancel->isHidden());

    // Ask runs its own event loop and returns when the dialog closes, so the keys are scheduled
    // beforehand and arrive from inside it.
    QTimer::singleShot(50, &dialog, [&dialog] {
      QTest::keyClicks(dialog.passwordBox(), "s3cret");
      QTest::keyClick(dialog.passwordBox(), Qt::Key_Return);
    });
    QCOMPARE(dialog.Ask(), std::optional<std::string>("s3cret"));

    QTimer::singleShot(50, &dialog, [&dialog] {
      QTest::keyClicks(dialog.passwordBox(), "typed");
      QTest::keyClick(dialog.passwordBox(), Qt::Key_Escape);
    });
    // A cancelled dialog gives no value at all, neither the text typed so far nor the password of
    // the first round.
    QCOMPARE(dialog.Ask(), std::optional<std::string>());
  }

  void saveAndOpenShowTheFileNameAndFillTheRecentList() {
    FrameFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath("station.txt");
    f.page<CAnalogView>(1)->row(0).measure->setChecked(true);
    f.frame->SwitchPage(1);
    QVERIFY(f.frame->SaveDocument(path));
    QCOMPARE(f.frame->windowTitle(), QString("StrandixSetup - station.txt[*]"));
    QVERIFY(f.frame->NewDocument());
    QCOMPARE(f.frame->windowTitle(), QString("StrandixSetup - Untitled[*]"));
    QVERIFY(!f.page<CAnalogView>(1)->row(0).measure->isChecked());
    QVERIFY(f.frame->OpenDocument(path));
    QVERIFY(f.page<CAnalogView>(1)->row(0).measure->isChecked());
    QCOMPARE(f.frame->RecentFiles().value(0), QFileInfo(path).absoluteFilePath());
    QVERIFY(MenuAction(f.frame.get(), "&1 " + QFileInfo(path).absoluteFilePath()));
  }

  // Save writes what the page in front shows, without a page switch first; while a job uses the
  // configuration the page is left alone (the document refuses that save).
  void saveStoresThePageInFrontUnlessAJobRuns() {
    FrameFixture f;
    QTemporaryDir dir;
    f.page<CAnalogView>(1)->row(0).measure->setChecked(true);
    QVERIFY(f.frame->SaveDocument(dir.filePath("station.txt")));
    QCOMPARE(int(f.document.Configuration().Lock()->analog[0].measure), 1);

    f.page<CAnalogView>(1)->row(1).measure->setChecked(true);
    f.document.running = true;
    f.frame->SaveDocument(dir.filePath("during-a-job.txt"));
    // The check mark is on the page but not in the configuration: during a job a save must not
    // change the tables that the job is using.
    QCOMPARE(int(f.document.Configuration().Lock()->analog[1].measure), 0);
    f.document.running = false;
  }

  // An adapter plugged in and pulled out while the window is open, on a fixture tree: the status
  // bar says so within 2 s, the tool tip follows, the COM lists stay as New made them.
  void statusBarTellsOfAdaptersThatComeAndGo() {
    testing::FixtureSystem system;
    FixtureEnvironment environment(system);
    const testing::UsbAdapter adapter;
    FrameFixture f;
    auto* monitor = f.frame->findChild<PortMonitor*>();
    QVERIFY(monitor != nullptr);
    // The monitor may start watching only after the window is up, and an adapter plugged in before
    // that could pass without a message.
    QTRY_VERIFY(monitor->Watching());
    QComboBox* combo = f.frame->Page(1)->PcCom()->comPort();
    const QStringList items = Items(combo);
    // COM33 is not in the list but can be typed. With no entry in the ports directory it leads to
    // /dev/ttyUSB0, and the tool tip changes along with the text.
    combo->setEditText("COM33");
    QCOMPARE(combo->toolTip(), QString("/dev/ttyUSB0\nnot connected"));

    system.Plug(adapter);
    QTRY_COMPARE_WITH_TIMEOUT(f.frame->statusBar()->currentMessage(),
                              QString("COM33 connected: FTDI FT232R USB UART, serial A1B2C3"), 2000);
    QCOMPARE(combo->toolTip(), "/dev/ttyUSB0\n" + QString::fromStdString(adapter.ById()) + "\n" +
                                   QString::fromStdString(adapter.Description()));
    QCOMPARE(Items(combo), items);

    system.Unplug(adapter);
    QTRY_COMPARE_WITH_TIMEOUT(f.frame->statusBar()->currentMessage(), QString("COM33 removed"), 2000);
    QCOMPARE(combo->toolTip(), QString("/dev/ttyUSB0\nnot connected"));
    QCOMPARE(Items(combo), items);
  }

  // A port named by its adapter's stable name follows the adapter; its tool tip names the link.
  void toolTipOfAPortMappedThroughItsStableName() {
    testing::FixtureSystem system;
    FixtureEnvironment environment(system);
    const testing::UsbAdapter adapter;
    const QString byId = QString::fromStdString(adapter.ById());
    // The link is made while its target does not exist yet, which a symbolic link allows; the tool
    // tip then calls the port "not connected".
    QVERIFY(QFile::link(byId, environment.ports + "/COM140"));
    FrameFixture f;
    QTRY_VERIFY(f.frame->findChild<PortMonitor*>()->Watching());
    QComboBox* combo = f.frame->Page(7)->PcCom()->comPort();
    combo->setEditText("COM140");
    QCOMPARE(combo->toolTip(), byId + "\nnot connected");
    system.Plug(adapter);
    QTRY_COMPARE_WITH_TIMEOUT(combo->toolTip(),
                              byId + "\n/dev/ttyUSB0\n" + QString::fromStdString(adapter.Description()), 2000);
  }

  // What the system reports of a port is shown as text in the tool tip, never as markup.
  void toolTipShowsTheSystemsTextsAsText() {
    testing::FixtureSystem system;
    FixtureEnvironment environment(system);
    testing::UsbAdapter adapter;
    adapter.product = "<b>bold</b>";
    // The adapter's description and its node are laid out one by one, without Plug, so that both
    // are in place before the panel looks at the port.
    system.DescribeAdapter(adapter);
    system.MakeNode("/dev/ttyUSB0", 188, 0);
    QFile entry(environment.ports + "/COM20");
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("/dev/<i>tty</i>\n");
    // Closed here so that the text is in the file before the panel reads it. COM20 is a plain file
    // holding a path, not a link.
    entry.close();
    CPcComPanel panel;
    // As the tool tip shows a text: as markup when it looks like markup.
    auto shown = [&panel] {
      const QString tip = panel.comPort()->toolTip();
      // Qt shows a tip as markup when this function says so. Tags passed on unescaped would then
      // vanish, and "<b>bold</b>" would come out as "bold"; escaped ones come back whole in the
      // plain text.
      if (!Qt::mightBeRichText(tip)) return tip;
      QTextDocument document;
      document.setHtml(tip);
      return document.toPlainText();
    };
    panel.comPort()->setEditText("COM33");
    QVERIFY2(shown().contains("FTDI <b>bold</b>, serial A1B2C3"), qPrintable(shown()));
    panel.comPort()->setEditText("COM20");
    QVERIFY2(shown().startsWith("/dev/<i>tty</i>\n"), qPrintable(shown()));
  }
};

QTEST_MAIN(MainFrameTest)
#include "test_main_frame.moc"
