// Stopping a running job in the desktop application, against the emulated logger on a
// pseudo-terminal: the status bar's Stop, Escape and the Logger menu's "Stop Job" end every device
// job at its next step; the window is then as after any job, with "Stopped" in the status bar, and
// a stopped send says what the logger may hold. Closing the window during a job and cancelling the
// save leaves a window that works.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

#include "app/gui/DemoLogger.h"
#include "device/Jobs.h"
#include "document/SetupDocument.h"
#include "logger-sim/LoggerSim.h"
#include "ui/MainFrame.h"
#include "ui/PageView.h"
#include "ui/PcComPanel.h"
#include "ui/VantrelSetupApp.h"
#include "ui/support/EventWaits.h"
#include "ui/support/FrameFixture.h"
#include "ui/support/ModalCatcher.h"

using namespace strandix;
using namespace strandix::test;

namespace {

constexpr int kJobTimeoutMs = 60000;
// A stop ends the job at its next step: well within this.
constexpr int kStopMs = 3000;

struct DemoApp {
  DemoApp() {
    UseTemporarySettings();
    StartOptions options;
    options.comPort = DemoLogger::ComPort();
    QString error;
    started = demo.Start({}, error) && app.InitInstance(options, error);
    if (!started) qWarning() << error;
  }
  CMainFrame& frame() { return *app.MainFrame(); }
  LoggerSimulator& logger() { return demo.Simulator(); }
  bool jobRunning() { return app.Document().IsJobRunning(); }
  QToolButton* stopButton() { return frame().findChild<QToolButton*>("stopButton"); }
  QAction* stopAction() { return frame().findChild<QAction*>("stopJob"); }
  // The lines the logger received so far.
  std::size_t received() { return logger().ReceivedLines().size(); }
  bool lastLineIsExit() {
    const std::vector<std::string> lines = logger().ReceivedLines();
    return !lines.empty() && lines.back() == "Exit";
  }
  bool receivedLine(const std::string& line) {
    const std::vector<std::string> lines = logger().ReceivedLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // Escape goes where the user's keys go: the window must be the active one.
  void activate() {
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
  }

  DemoLogger demo;  // outlives the application, as in the program
  CVantrelSetupApp app;
  bool started = false;
};

// The button of a message box: Yes to stopping, the answer given for the save question, OK
// otherwise (the destructive jobs' questions included).
std::function<int(const SeenModal&)> Answers(int saveAnswer) {
  return [saveAnswer](const SeenModal& seen) {
    if (seen.text.endsWith("Stop it and close the window?")) return int(QMessageBox::Yes);
    if (seen.text.startsWith("Save changes to")) return saveAnswer;
    return int(QMessageBox::Ok);
  };
}

}  // namespace

class JobStopGuiTest : public QObject {
  Q_OBJECT

 private slots:
  void everyWayToStopEndsTheJob_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("status bar button") << "button";
    QTest::newRow("escape") << "escape";
    QTest::newRow("logger menu") << "menu";
  }
  void everyWayToStopEndsTheJob() {
    QFETCH(QString, how);
    DemoApp demo;
    QVERIFY(demo.started);
    ModalCatcher modals;
    demo.logger().Configure([](LoggerSimSettings& s) { s.silent = true; });  // Retrieve would wait 30 s
    QVERIFY(!demo.stopButton()->isVisible());
    QVERIFY(!demo.stopAction()->isEnabled());
    QPushButton* retrieve = demo.frame().Page(1)->PcCom()->retrieveButton();
    QTest::mouseClick(retrieve, Qt::LeftButton);
    QVERIFY(demo.jobRunning());
    QTRY_VERIFY(demo.stopButton()->isVisible());
    QVERIFY(demo.stopAction()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(demo.received() >= 3, kJobTimeoutMs);  // waiting for "Service mode started"

    QElapsedTimer timer;
    timer.start();
    if (how == "button") {
      QTest::mouseClick(demo.stopButton(), Qt::LeftButton);
    } else if (how == "escape") {
      demo.activate();
      demo.frame().Page(1)->PcCom()->comPort()->setFocus();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
      demo.stopAction()->trigger();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!demo.frame().JobRunning(), kStopMs);
    QVERIFY2(timer.elapsed() < kStopMs, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(demo.frame().statusBar()->currentMessage(), QString("Stopped"));
    QVERIFY(retrieve->isEnabled());
    QVERIFY(!demo.stopButton()->isVisible());
    QCOMPARE(demo.frame().Page(1)->PcCom()->progress()->value(), 0);
    QVERIFY2(modals.seen.isEmpty(), qPrintable(modals.Texts().join("|")));
    QTRY_VERIFY(demo.lastLineIsExit());
    QVERIFY(!demo.app.Document().Link().Port().IsPortOpen());
  }

  void escapeStopsALoggerMenuJobToo() {
    DemoApp demo;
    QVERIFY(demo.started);
    ModalCatcher modals;
    demo.logger().Configure([](LoggerSimSettings& s) { s.silent = true; });
    QAction* compare = demo.frame().findChild<QAction*>("loggerCompareLogger");
    QVERIFY(compare);
    compare->trigger();
    QVERIFY(demo.frame().JobRunning());
    QTRY_VERIFY(demo.stopButton()->isVisible());
    demo.activate();
    QTest::keyClick(&demo.frame(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!demo.frame().JobRunning(), kStopMs);
    QTRY_COMPARE(demo.frame().statusBar()->currentMessage(), QString("Stopped"));
    QVERIFY(compare->isEnabled());
    QVERIFY2(modals.seen.isEmpty(), qPrintable(modals.Texts().join("|")));
  }

  void aStoppedSendSaysWhatTheLoggerMayHold() {
    DemoApp demo;
    QVERIFY(demo.started);
    ModalCatcher modals;
    demo.logger().Configure([](LoggerSimSettings& s) { s.replyDelay = std::chrono::milliseconds(20); });
    QTest::mouseClick(demo.frame().Page(1)->PcCom()->sendButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(demo.received() >= 12, kJobTimeoutMs);  // well into the settings
    demo.activate();
    QTest::keyClick(&demo.frame(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!demo.frame().JobRunning(), kStopMs);
    QTRY_COMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen[0].text, QString("The send was stopped. ") + kStoppedSendNotice);
    QCOMPARE(modals.seen[0].icon, int(QMessageBox::Warning));
    QCOMPARE(demo.frame().statusBar()->currentMessage(), QString("Stopped"));
    QTRY_VERIFY(demo.lastLineIsExit());
  }

  // Edit, start Delete Internal Memory, close, stop the job, Save, cancel the Save As: the window
  // stays and works, the job has ended, and the edits still count as unsaved.
  void closeDuringAJobThenCancelledSaveLeavesAWorkingWindow() {
    DemoApp demo;
    QVERIFY(demo.started);
    ModalCatcher modals;  // rejects the Save As dialog, as Escape does
    modals.answerBox = Answers(int(QMessageBox::Save));
    demo.logger().Configure([](LoggerSimSettings& s) { s.memoryDeleteInterval = std::chrono::seconds(20); });
    demo.frame().SetModified(true);  // the Name was edited
    demo.frame().SwitchPage(10);
    QPushButton* erase = demo.frame().Page(10)->findChild<QPushButton*>("deleteMemory");
    QVERIFY(erase);
    QTest::mouseClick(erase, Qt::LeftButton);
    QVERIFY(demo.jobRunning());
    QTRY_VERIFY_WITH_TIMEOUT(demo.receivedLine("DeleteIntMemory"), kJobTimeoutMs);

    QVERIFY(!demo.frame().close());
    QVERIFY(demo.frame().isVisible());
    QVERIFY(!demo.jobRunning());
    QVERIFY(!demo.frame().JobRunning());
    QCOMPARE(modals.Texts().mid(1, 2), (QStringList{"Deleting internal memory on COM200...\nStop it and close the window?",
                                                    "Save changes to Untitled?"}));
    QCOMPARE(modals.seen.last().title, QString("Save As"));
    QVERIFY(erase->isEnabled());
    QVERIFY(demo.frame().Page(10)->ProgressBar()->value() == 0);
    QCOMPARE(demo.frame().statusBar()->currentMessage(), QString("Stopped"));
    QVERIFY(demo.frame().IsModified());
    QTRY_VERIFY(demo.lastLineIsExit());

    // The window works: a job runs again, and the next close asks again.
    demo.logger().Configure([](LoggerSimSettings& s) { s.memoryDeleteInterval = std::chrono::milliseconds(10); });
    const qsizetype asked = modals.seen.size();
    QTest::mouseClick(erase, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!demo.frame().JobRunning(), kJobTimeoutMs);
    modals.answerBox = Answers(int(QMessageBox::Cancel));
    QVERIFY(!demo.frame().close());
    QVERIFY(demo.frame().isVisible());
    QCOMPARE(modals.Texts().last(), QString("Save changes to Untitled?"));
    QVERIFY(modals.seen.size() > asked + 1);
    // The job's posted refresh runs before the window goes.
    demo.app.Document().WaitForJob();
    QVERIFY(RunPostedEvents());
  }
};

QTEST_MAIN(JobStopGuiTest)
#include "test_job_stop.moc"
