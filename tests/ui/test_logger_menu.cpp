// The Logger menu against the emulated logger of the demo: the differences dialog, a preview
// before Send, a send of the changes only, verification, and Send unchanged with both check
// items off; and the cases strandix-cli runs too (tests/shared/compare_cases.h).
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>

#include "app/gui/DemoLogger.h"
#include "document/SetupDocument.h"
#include "logger-sim/LoggerSim.h"
#include "script/ScriptParser.h"
#include "shared/compare_cases.h"
#include "ui/DifferencesDialog.h"
#include "ui/LoggerMenu.h"
#include "ui/MainFrame.h"
#include "ui/PageView.h"
#include "ui/VantrelSetupApp.h"
#include "ui/support/EventWaits.h"
#include "ui/support/FrameFixture.h"
#include "ui/support/ModalCatcher.h"

using namespace strandix;
using namespace strandix::test;

namespace {

// Runs the application against a simulated logger and judges a feature by what the dialogs show
// and which lines the logger received. A DemoApp starts both; a test then edits the document's
// configuration, triggers a menu action or clicks a button, and a ModalCatcher answers the boxes
// that come up while the event loop runs. Logger jobs go on after the call that starts them, so a
// test waits on a condition, up to the 60 seconds set here, before it looks at the outcome. Check
// items are remembered from one DemoApp to the next, so a test that turns one on turns it off
// again.
constexpr int kJobTimeoutMs = 60000;

// Check started before using the rest: the accessors below dereference the main window and look up
// its children without a null check.
struct DemoApp {
  DemoApp() {
    UseTemporarySettings();
    StartOptions options;
    options.comPort = DemoLogger::ComPort();
    QString error;
    // The logger starts first because the application is given its port. When that fails the &&
    // skips InitInstance, and error holds the reason of the step that failed.
    started = demo.Start({}, error) && app.InitInstance(options, error);
    if (!started) qWarning() << error;
  }
  CMainFrame& frame() { return *app.MainFrame(); }
  LoggerSimulator& logger() { return demo.Simulator(); }
  QAction* action(const char* name) { return frame().findChild<QAction*>(name); }
  // Clicks the real button, so the page in front is stored before the job starts, as it is for a
  // user.
  void send() { QTest::mouseClick(frame().Page(1)->PcCom()->sendButton(), Qt::LeftButton); }
  // Reads the logger into the document, as the Retrieve button does.
  bool retrieve() {
    QTest::mouseClick(frame().Page(1)->PcCom()->retrieveButton(), Qt::LeftButton);
    return idle();
  }
  // Waits until the Logger menu's steps and the window's job are over and no job holds the line.
  bool idle() {
    // qWaitFor keeps the event loop running, which the job needs for its requests to the window.
    // Both conditions count: the document can be free while the window still has its job to
    // finish.
    return QTest::qWaitFor([this] { return !app.Document().IsBusy() && !frame().JobRunning(); }, kJobTimeoutMs);
  }
  // The Logger menu has seen its last job end (it takes jobs again).
  bool menuIdle() { return !app.Document().IsBusy() && action("loggerSendChanges")->isEnabled(); }
  // The lines the logger received, without the bare "\r" and "Exit".
  std::vector<std::string> received() {
    std::vector<std::string> lines = logger().ReceivedLines();
    std::erase(lines, "");
    return lines;
  }

  DemoLogger demo;  // outlives the application, as in the program
  CVantrelSetupApp app;
  bool started = false;
};

// The rows of the dialog as "page|row|field|a|b", groups left out.
QStringList Rows(QWidget* dialog) {
  QStringList rows;
  auto* tree = dialog->findChild<QTreeWidget*>("differences");
  if (!tree) return rows;
  for (int g = 0; g < tree->topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = tree->topLevelItem(g);
    for (int r = 0; r < group->childCount(); ++r) {
      QTreeWidgetItem* row = group->child(r);
      // A group's caption is the page name and a count, as in "System (2)"; section cuts at the
      // first space and leaves "System". Columns 3 and 4 hold the values of the two sides, and an
      // empty cell gives an empty part between the bars.
      rows << group->text(0).section(' ', 0, 0) + "|" + row->text(0) + "|" + row->text(1) + "|" + row->text(3) +
                  "|" + row->text(4);
    }
  }
  return rows;
}

// The lines of a differences dialog as "Save As..." writes them, without the heading.
QStringList DialogLines(QWidget* dialog) {
  auto* differences = qobject_cast<DifferencesDialog*>(dialog);
  if (!differences) return {"<not a differences dialog>"};
  // The text ends in a newline, and SkipEmptyParts drops the empty piece after it. The first line
  // is the heading, as in "This document -> Logger: 3 differences", which removeFirst takes off.
  QStringList lines = differences->Text().split('\n', Qt::SkipEmptyParts);
  lines.removeFirst();
  return lines;
}

// The modal boxes seen so far, for a failure's message.
QString Seen(const ModalCatcher& modals) {
  QStringList seen;
  for (const SeenModal& modal : modals.seen) seen << modal.title + ": " + modal.text;
  return seen.join(" | ");
}

QStringList ToQt(const std::vector<std::string>& lines) {
  QStringList list;
  for (const std::string& line : lines) list << QString::fromStdString(line);
  return list;
}

}  // namespace

// Qt Test runs the private slots in order of declaration, and a slot with a _data partner once per
// row of its table. A failing QVERIFY or QCOMPARE returns from the slot at once, so the lines
// after it that put a setting back are skipped.
class LoggerMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void checkItemsAreOffByDefaultAndRemembered() {
    {
      // The inner block destroys the first application before the second starts, so the check mark
      // can only come from the stored settings.
      DemoApp demo;
      QVERIFY(demo.started);
      QVERIFY(demo.action("loggerPreviewBeforeSend"));
      QVERIFY(!demo.action("loggerPreviewBeforeSend")->isChecked());
      QVERIFY(!demo.action("loggerVerifyAfterSend")->isChecked());
      demo.action("loggerVerifyAfterSend")->setChecked(true);
    }
    DemoApp again;
    QVERIFY(again.action("loggerVerifyAfterSend")->isChecked());
    QVERIFY(!again.action("loggerPreviewBeforeSend")->isChecked());
    again.action("loggerVerifyAfterSend")->setChecked(false);
  }

  void loggerMenuStandsBetweenViewAndHelp() {
    DemoApp demo;
    QStringList titles;
    for (QAction* menu : demo.frame().menuBar()->actions()) titles << menu->text().remove('&');
    QCOMPARE(titles, (QStringList{"File", "View", "Logger", "Help"}));
  }

  void dialogGroupsByPageCountsAndSavesAsText() {
    // The two System entries stand apart with an Analog one between them, which shows that
    // grouping gathers a page's entries wherever they come in the list.
    const std::vector<Difference> differences{{"System", "", "Name", "Name", "", "Summit", "Name"},
                                              {"Analog", "AIN3", "MEASURE", "a/M", "0", "1", "a 3"},
                                              {"System", "", "MeasInterval", "MeasInterval", "60", "30", "MeasInterval"}};
    DifferencesDialog dialog(differences, "This document", "Logger", true);
    QCOMPARE(dialog.findChild<QLabel*>("differenceCount")->text(), QString("3 differences"));
    auto* tree = dialog.findChild<QTreeWidget*>("differences");
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->text(0), QString("System (2)"));
    QVERIFY(tree->isSortingEnabled());
    QVERIFY(dialog.findChild<QPushButton*>("send"));
    QVERIFY(dialog.findChild<QPushButton*>("cancel"));
    QVERIFY(dialog.findChild<QPushButton*>("saveAs"));

    QTemporaryDir dir;
    QString error;
    QVERIFY(dialog.SaveTo(dir.filePath("d.txt"), error));
    QFile file(dir.filePath("d.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The saved text keeps the order of the list and does not group. An empty value prints as
    // nothing, which leaves two spaces before the arrow, and the MEASURE values 0 and 1 print as
    // off and on.
    QCOMPARE(QString::fromUtf8(file.readAll()),
             QString("This document -> Logger: 3 differences\nSystem / Name:  -> Summit\n"
                     "Analog / AIN3 / MEASURE: off -> on\nSystem / MeasInterval: 60 -> 30\n"));
    // A folder that is not there: nothing written, the system's reason given.
    QVERIFY(!dialog.SaveTo(dir.filePath("missing/d.txt"), error));
    QCOMPARE(error, QString("No such file or directory"));
    QVERIFY(!QFile::exists(dir.filePath("missing")));
    QCOMPARE(DifferencesDialog::WithTextSuffix("/tmp/list"), QString("/tmp/list.txt"));
    QCOMPARE(DifferencesDialog::WithTextSuffix("/tmp/list.csv"), QString("/tmp/list.csv"));

    DifferencesDialog compareOnly(differences, "This document", "site.txt", false);
    QVERIFY(!compareOnly.findChild<QPushButton*>("send"));
    QVERIFY(compareOnly.findChild<QPushButton*>("close"));
  }

  // Codes as the page's captions, rows in natural order, read-only settings marked.
  void dialogShowsCaptionsSortsNaturallyAndMarksReadOnly() {
    // AIN10 is given before AIN2 so that the wanted order comes neither from the list nor from
    // comparing text, where "AIN10" precedes "AIN2". Vref is the only entry with an empty last
    // member and the only one expected to be read-only.
    const std::vector<Difference> differences{{"Analog", "AIN10", "RANGE", "a/G", "6", "1", "a 10"},
                                              {"Analog", "AIN2", "MEASURE", "a/M", "1", "0", "a 2"},
                                              {"Extra", "", "ReportServerType", "ReportServerType", "0", "1",
                                               "ReportServerType"},
                                              {"System", "", "Vref", "Vref", "2400.000", "2500.000", ""}};
    DifferencesDialog dialog(differences, "This document", "Logger", false);
    QCOMPARE(dialog.findChild<QLabel*>("differenceCount")->text(),
             QString("4 differences (1 read-only: no send changes them)"));
    QStringList rows = Rows(&dialog);
    // The raw codes 6 and 1 turn into the page's captions 78 and 2500. Rows reads the tree before
    // the sort below, so the test asks whether a row is there, not where.
    QVERIFY2(rows.contains("Analog|AIN10|RANGE|78|2500"), qPrintable(rows.join("\n")));
    QVERIFY2(rows.contains("Extra||ReportServerType|UDP|TCPIP"), qPrintable(rows.join("\n")));
    QVERIFY2(rows.contains("System||Vref (read-only)|2400.000|2500.000"), qPrintable(rows.join("\n")));
    QVERIFY(dialog.Text().contains("System / Vref: 2400.000 -> 2500.000 (read-only)"));
    auto* tree = dialog.findChild<QTreeWidget*>("differences");
    // Ascending order brings the Analog group to the top and sorts its children by the numbers in
    // their names, 2 before 10.
    tree->sortItems(0, Qt::AscendingOrder);
    QTreeWidgetItem* analog = tree->topLevelItem(0);
    QCOMPARE(analog->child(0)->text(0), QString("AIN2"));
    QCOMPARE(analog->child(1)->text(0), QString("AIN10"));
  }

  // The cases strandix-cli runs too: Compare with Logger, the preview before Send and a send of
  // the changes only with its verification agree with the command line on each.
  void sharedCases_data() {
    QTest::addColumn<int>("index");
    const auto& cases = compare_cases::Cases();
    for (std::size_t i = 0; i < cases.size(); ++i) QTest::newRow(cases[i].name) << static_cast<int>(i);
  }

  void sharedCases() {
    QFETCH(int, index);
    const compare_cases::CompareCase& c = compare_cases::Cases()[static_cast<std::size_t>(index)];
    DemoApp demo;
    QVERIFY(demo.started);
    if (!c.loggerPassword.empty()) {
      demo.logger().Configure([&c](LoggerSimSettings& s) { s.password = c.loggerPassword; });
    }
    for (const std::string& line : c.loggerHolds) QVERIFY(demo.logger().Hold(line));
    // The document as the logger holds it (its password typed on the Extra page), then the
    // file's lines.
    demo.app.Document().Configuration().Lock()->settings.securePassword = c.loggerPassword;
    // The retrieve comes before the file's lines are parsed, as it overwrites the document.
    // Settings that a case's file does not name then equal the logger's and yield no difference.
    QVERIFY(demo.retrieve());
    {
      auto config = demo.app.Document().Configuration().Lock();
      for (const std::string& line : c.fileLines) ParseScript(line + "\r", *config);
    }
    // Set on the check box and not in the configuration, because a send stores the page first and
    // would overwrite the value.
    demo.frame().Page(1)->PcCom()->setSystemTime()->setChecked(c.setSystemTime);
    const QStringList differences = ToQt(c.differences);
    ModalCatcher modals;

    // Compare with Logger.
    QStringList shown{"<none>"};
    // The lines are taken before reject, while the dialog is still open. shown starts as a marker,
    // so a dialog that never came is told apart from one without lines.
    modals.answerDialog = [&shown](QWidget* dialog) {
      shown = DialogLines(dialog);
      qobject_cast<QDialog*>(dialog)->reject();
    };
    demo.action("loggerCompareLogger")->trigger();
    // The box count alone is not enough: it can be reached while the dialog is still open, and the
    // next step needs a menu that takes jobs again.
    QTRY_VERIFY_WITH_TIMEOUT(modals.seen.size() == 1 && demo.menuIdle(), kJobTimeoutMs);
    QCOMPARE(shown, differences);

    // The preview before Send shows the same; "Cancel" writes nothing.
    demo.action("loggerPreviewBeforeSend")->setChecked(true);
    demo.logger().ClearReceivedLines();
    shown = QStringList{"<none>"};
    demo.send();
    QTRY_VERIFY_WITH_TIMEOUT(modals.seen.size() == 2 && demo.menuIdle(), kJobTimeoutMs);
    // Turned off before the comparisons, because one that fails leaves the slot and the item would
    // stay on for the next row.
    demo.action("loggerPreviewBeforeSend")->setChecked(false);
    QCOMPARE(modals.seen[1].title, QString("Send"));
    QCOMPARE(shown, differences);
    // The preview has to read the logger, so the log itself is not empty. WrittenAfterRead leaves
    // the lines written after that read, and a cancelled send has none.
    QCOMPARE(compare_cases::WrittenAfterRead(demo.logger().ReceivedLines()), std::vector<std::string>{});

    // Send Changes Only with Verify After Send.
    demo.action("loggerVerifyAfterSend")->setChecked(true);
    demo.logger().ClearReceivedLines();
    shown = QStringList{"<none>"};
    modals.answerDialog = [&shown](QWidget* dialog) {
      shown = DialogLines(dialog);
      QTest::mouseClick(dialog->findChild<QPushButton*>("send"), Qt::LeftButton);
    };
    demo.action("loggerSendChanges")->trigger();
    // Two boxes are already counted. With nothing to write one message follows, which makes 3;
    // otherwise the preview and the report of the verification follow, which makes 4.
    const int expectedModals = c.written.empty() ? 3 : 4;  // the preview only when something is sent
    QTRY_VERIFY2_WITH_TIMEOUT(modals.seen.size() == expectedModals && demo.menuIdle(),
                              qPrintable(Seen(modals)), kJobTimeoutMs);
    demo.action("loggerVerifyAfterSend")->setChecked(false);
    QCOMPARE(compare_cases::WrittenAfterRead(demo.logger().ReceivedLines()), c.written);
    if (c.written.empty()) {
      QCOMPARE(modals.seen[2].title, QString("Send Changes Only"));
      QVERIFY2(modals.seen[2].text.contains("nothing was sent"), qPrintable(modals.seen[2].text));
      for (const QString& line : differences) QVERIFY2(modals.seen[2].text.contains(line), qPrintable(line));
    } else {
      QCOMPARE(modals.seen[2].title, QString("Send Changes Only"));
      QCOMPARE(shown, differences);
      QCOMPARE(modals.seen[3].title, QString("Verify After Send"));
      QCOMPARE(modals.seen[3].text, QString::fromStdString(c.verification));
    }
  }

  // The preview names the logger's serial number and the one this document was retrieved from,
  // and warns when they differ.
  void previewWarnsOfAnotherLogger() {
    DemoApp demo;
    QVERIFY(demo.started);
    QVERIFY(demo.retrieve());
    const std::string retrievedFrom = demo.logger().Settings().serialNumber;
    demo.logger().Configure([](LoggerSimSettings& s) { s.serialNumber = "SX070001"; });
    // Without an edit there would be nothing to send, and so no preview to carry the warning.
    demo.app.Document().Configuration().Lock()->settings.name = "Summit";
    ModalCatcher modals;
    QString note;
    bool cancelIsDefault = false;
    modals.answerDialog = [&note, &cancelIsDefault](QWidget* dialog) {
      // A missing label or button leaves note empty or cancelIsDefault false, so the checks below
      // fail instead of the lambda crashing while the dialog is open.
      if (auto* label = dialog->findChild<QLabel*>("differencesWarning")) note = label->text();
      if (auto* cancel = dialog->findChild<QPushButton*>("cancel")) cancelIsDefault = cancel->isDefault();
      qobject_cast<QDialog*>(dialog)->reject();
    };
    demo.action("loggerSendChanges")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(modals.seen.size() == 1 && demo.menuIdle(), kJobTimeoutMs);
    QVERIFY2(note.contains("SX070001"), qPrintable(note));
    QVERIFY2(note.contains(QString::fromStdString(retrievedFrom)), qPrintable(note));
    QVERIFY2(note.contains("right logger"), qPrintable(note));
    QVERIFY(cancelIsDefault);
    const auto lines = demo.received();
    QVERIFY(std::find(lines.begin(), lines.end(), "Name Summit") == lines.end());
  }

  void compareWithLoggerListsTheEditAndLeavesTheDocument() {
    DemoApp demo;
    QVERIFY(demo.started);
    ModalCatcher modals;
    QStringList rows;
    modals.answerDialog = [&rows](QWidget* dialog) {
      rows = Rows(dialog);
      qobject_cast<QDialog*>(dialog)->reject();
    };
    demo.app.Document().Configuration().Lock()->settings.name = "Summit";
    demo.action("loggerCompareLogger")->trigger();
    // rows fills while the dialog is still open, so the job may go on after this wait; idle below
    // waits for its end before the received lines are read.
    QTRY_VERIFY_WITH_TIMEOUT(!rows.isEmpty(), kJobTimeoutMs);
    QVERIFY2(rows.contains("System||Name|Summit|"), qPrintable(rows.join("\n")));
    QCOMPARE(demo.app.Document().Configuration().Lock()->settings.name, std::string("Summit"));
    QVERIFY(demo.idle());
    const auto lines = demo.received();
    QVERIFY(std::find(lines.begin(), lines.end(), "SaveConfig") == lines.end());
  }

  // A job of the menu holds the window's job controls as any job does, and gives them back.
  void aMenuJobDisablesTheJobControlsUntilItEnds() {
    DemoApp demo;
    QVERIFY(demo.started);
    ModalCatcher modals;
    modals.answerDialog = [](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); };
    // A reply delay of 20 ms keeps the job running while the controls are checked.
    demo.logger().Configure([](LoggerSimSettings& s) { s.replyDelay = std::chrono::milliseconds(20); });
    QPushButton* send = demo.frame().Page(1)->PcCom()->sendButton();
    QAction* newAction = demo.action("fileNew");
    QVERIFY(newAction);
    demo.action("loggerCompareLogger")->trigger();
    // Checked right after trigger, with no event loop in between: the controls must be off by the
    // time trigger returns, or a second click could ask for another job.
    QVERIFY(demo.frame().JobRunning());
    QVERIFY(!send->isEnabled());
    QVERIFY(!newAction->isEnabled());
    const QString status = demo.frame().statusBar()->currentMessage();
    QVERIFY2(status.contains("COM200"), qPrintable(status));
    QVERIFY(demo.idle());
    QVERIFY(!demo.frame().JobRunning());
    QVERIFY(send->isEnabled());
    QVERIFY(newAction->isEnabled());
    QCOMPARE(demo.frame().Page(1)->PcCom()->progress()->value(), 0);
  }

  void compareWithFileListsWhereTheFileDiffers() {
    DemoApp demo;
    QVERIFY(demo.started);
    QTemporaryDir dir;
    QVERIFY(demo.frame().SaveDocument(dir.filePath("site.txt")));
    // Edited after the save, so the file keeps 0 and the document has 30; the row lists the
    // document's value first.
    demo.app.Document().Configuration().Lock()->settings.measInterval = 30;
    ModalCatcher modals;
    QStringList rows;
    modals.answerDialog = [&rows](QWidget* dialog) {
      rows = Rows(dialog);
      qobject_cast<QDialog*>(dialog)->reject();
    };
    demo.frame().findChild<LoggerMenu*>()->CompareWithFile(dir.filePath("site.txt"));
    // No wait is needed: no logger takes part, and the call returns after the dialog is closed.
    QCOMPARE(rows, QStringList{"System||MeasInterval|30|0"});

    modals.seen.clear();
    demo.frame().findChild<LoggerMenu*>()->CompareWithFile(dir.filePath("missing.txt"));
    QCOMPARE(modals.seen.size(), 1);
    QVERIFY(modals.seen[0].text.contains("missing.txt"));

    // A file File Open refuses is not compared as if it held the defaults.
    modals.seen.clear();
    rows.clear();
    const QString lf = dir.filePath("lf.txt");
    {
      QFile file(lf);
      // Opened without QIODevice::Text, so "\n" goes to the file as it is on every platform.
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("Name Station\nMeasInterval 30\n");
    }
    demo.frame().findChild<LoggerMenu*>()->CompareWithFile(lf);
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen[0].text, QString("'%1' is not a setup file").arg(lf));
    QVERIFY(modals.seen[0].informativeText.contains("LF alone"));
    QVERIFY(rows.isEmpty());
  }

  void previewCancelSendsNothing() {
    DemoApp demo;
    QVERIFY(demo.started);
    demo.action("loggerPreviewBeforeSend")->setChecked(true);
    ModalCatcher modals;  // rejects the dialog: Cancel
    demo.app.Document().Configuration().Lock()->settings.name = "Summit";
    demo.send();
    QTRY_VERIFY_WITH_TIMEOUT(modals.seen.size() == 1, kJobTimeoutMs);
    QCOMPARE(modals.seen[0].title, QString("Send"));
    QVERIFY(demo.idle());
    const auto lines = demo.received();
    QVERIFY(std::find(lines.begin(), lines.end(), "Name Summit") == lines.end());
    QVERIFY(std::find(lines.begin(), lines.end(), "SaveConfig") == lines.end());
    demo.action("loggerPreviewBeforeSend")->setChecked(false);
  }

  void sendChangesOnlySendsOnlyThoseLinesAndVerifies() {
    DemoApp demo;
    QVERIFY(demo.started);
    demo.action("loggerVerifyAfterSend")->setChecked(true);
    // After the retrieve the document equals the logger, and the edit of the name is the one
    // difference that the report counts.
    QVERIFY(demo.retrieve());
    demo.logger().ClearReceivedLines();
    ModalCatcher modals;
    modals.answerDialog = [](QWidget* dialog) {
      QTest::mouseClick(dialog->findChild<QPushButton*>("send"), Qt::LeftButton);
    };
    demo.app.Document().Configuration().Lock()->settings.name = "Summit";
    demo.action("loggerSendChanges")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(modals.seen.size() == 2, kJobTimeoutMs);
    QCOMPARE(modals.seen[1].title, QString("Verify After Send"));
    QCOMPARE(modals.seen[1].text, QString("1 change verified"));
    QCOMPARE(demo.logger().ConfigValue("Name"), std::string("Summit"));
    std::vector<std::string> lines = demo.received();
    // After the read before it: only the changed line, the secure password and the framing.
    const auto send = std::find(lines.begin(), lines.end(), "Name Summit");
    QVERIFY(send != lines.end());
    // The search for "Exit" starts at the sent line, because the read before the send may have one
    // of its own. The range compared stops short of the "Exit" it finds.
    const auto end = std::find(send, lines.end(), "Exit");
    QCOMPARE(std::vector<std::string>(send, end),
             (std::vector<std::string>{"Name Summit", "SecurePassword ", "SaveConfig"}));
    QVERIFY(demo.idle());
    // The send and the read-back are one job with one transcript.
    const std::string transcript = demo.app.Document().Link().GetTranscript().Text();
    const std::size_t sent = transcript.find("Name Summit");
    QVERIFY(sent != std::string::npos);
    // Searched from the sent line onward, so a read that came before the send does not count.
    QVERIFY(transcript.find("Config1?", sent) != std::string::npos);
    demo.action("loggerVerifyAfterSend")->setChecked(false);
  }

  void verifyListsWhatTheLoggerRefused() {
    DemoApp demo;
    QVERIFY(demo.started);
    demo.logger().Configure([](LoggerSimSettings& s) { s.refused = {"Name"}; });
    demo.action("loggerVerifyAfterSend")->setChecked(true);
    ModalCatcher modals;
    demo.app.Document().Configuration().Lock()->settings.name = "Summit";
    demo.send();
    // Other boxes may come up during the send, so the test waits for the one whose text tells of a
    // refusal.
    QTRY_VERIFY_WITH_TIMEOUT(modals.Texts().filter("did not take").size() == 1, kJobTimeoutMs);
    const QString report = modals.Texts().filter("did not take")[0];
    QVERIFY2(report.contains("System / Name: Summit -> "), qPrintable(report));
    QVERIFY(demo.idle());
    demo.action("loggerVerifyAfterSend")->setChecked(false);
  }

  void withBothItemsOffSendPutsTheSameLinesOnTheWire() {
    DemoApp demo;
    QVERIFY(demo.started);
    ModalCatcher modals;
    demo.app.Document().Configuration().Lock()->settings.name = "Summit";
    demo.send();
    QVERIFY(demo.idle());
    const auto throughTheWindow = demo.received();
    demo.logger().ClearReceivedLines();
    // The document's own send, as before the Logger menu (the job's requests need the window
    // thread, so wait by running the event loop).
    QVERIFY(demo.app.Document().StartSend());
    QVERIFY(demo.idle());
    demo.app.Document().WaitForJob();
    QCOMPARE(demo.received(), throughTheWindow);
    // Whole lines are compared, so only a bare "?" is ruled out here, not queries that end in one.
    QVERIFY(std::find(throughTheWindow.begin(), throughTheWindow.end(), "?") == throughTheWindow.end());
  }
};

QTEST_MAIN(LoggerMenuTest)
#include "test_logger_menu.moc"
