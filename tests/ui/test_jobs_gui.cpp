// The whole application against the emulated logger on a pseudo-terminal, as the demo runs it:
// retrieve from the page in front, the password dialog of a protected logger, the final
// message boxes, and closing the window while a job runs.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QtTest>

#include <sstream>

#include "app/gui/DemoLogger.h"
#include "device/DeviceLink.h"
#include "logger-sim/LoggerSim.h"
#include "model/SharedConfiguration.h"
#include "script/ScriptWriter.h"
#include "document/SetupDocument.h"
#include "ui/AnalogView.h"
#include "ui/MainFrame.h"
#include "ui/PasswordRequired.h"
#include "ui/PortDiagnosis.h"
#include "ui/VantrelSetupApp.h"
#include "ui/support/EventWaits.h"
#include "ui/support/FrameFixture.h"
#include "ui/support/ModalCatcher.h"

using namespace strandix;
using namespace strandix::test;

namespace {

// An upper limit and not an expected duration: the waiting macros return as soon as their
// condition holds. It also has to cover a job that waits in vain for a silent logger.
constexpr int kJobTimeoutMs = 60000;

// Starts the emulated logger and then the application on its port. A failure is only logged and
// leaves started false, so each test checks started before it uses the frame.
struct DemoApp {
  // An empty password gives a logger without protection, and an empty setup file means that none
  // is opened at start.
  explicit DemoApp(std::string password = {}, QString setupFile = {}) {
    UseTemporarySettings();
    StartOptions options;
    options.comPort = DemoLogger::ComPort();
    options.setupFile = std::move(setupFile);
    QString error;
    // The logger comes first so that its port has a device behind it when the application starts.
    // If it fails, the application is not initialised at all.
    started = demo.Start(password, error) && app.InitInstance(options, error);
    if (!started) qWarning() << error;
  }
  CMainFrame& frame() { return *app.MainFrame(); }
  // This asks the document, which is done before the window has caught up. After it turns false,
  // message boxes and controls have to be waited for. Tests that need the window finished as well
  // wait for frame().JobRunning() instead.
  bool busy() { return app.Document().IsBusy(); }
  void retrieve() { QTest::mouseClick(frame().Page(1)->PcCom()->retrieveButton(), Qt::LeftButton); }
  // Runs the refresh the last job posted to the window: it posts it just before its thread ends.
  bool refreshAfterJob() {
    // Once the job's thread has ended, its refresh is certain to be in the queue. Running the
    // posted events first could find the queue still empty and leave the refresh to arrive while
    // the window is being destroyed.
    app.Document().WaitForJob();
    return RunPostedEvents();
  }

  LoggerSimulator& logger() { return demo.Simulator(); }

  DemoLogger demo;  // outlives the application, as in the program
  // Members are destroyed in reverse order, so the application goes first and the logger it talks
  // to last. Swapping the two declarations would take the port away from a running application.
  CVantrelSetupApp app;
  bool started = false;
};

// Types the password into the dialog and presses OK.
std::function<void(QWidget*)> EnterPassword(const QString& password) {
  // The password is captured by value because the function is called later, when the dialog opens.
  // A failed check in here leaves only this function, not the test that installed it.
  return [password](QWidget* dialog) {
    auto* box = dialog->findChild<QLineEdit*>("securityPassword");
    QVERIFY(box);
    QCOMPARE(box->echoMode(), QLineEdit::Password);
    box->setText(password);
    QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
  };
}

// The dialogs (by title) and message boxes ("title|text") that came up, in order.
QStringList Shown(const ModalCatcher& modals) {
  // A dialog has no text and is listed by its title alone, as in "Password Required". A message
  // box gives "Error Message|" followed by its text.
  QStringList shown;
  for (const SeenModal& seen : modals.seen) shown << (seen.text.isEmpty() ? seen.title : seen.title + "|" + seen.text);
  return shown;
}

// The configuration as a setup file writes it: every setting and table row.
std::string Script(SharedConfiguration& configuration) {
  // The lock is a temporary that lives to the end of the statement below, so the configuration
  // cannot change halfway through the writing. Comparing two such texts compares all the settings
  // and table rows a setup file carries.
  std::ostringstream text;
  WriteSetupScript(*configuration.Lock(), text);
  return text.str();
}

}  // namespace

class JobsGuiTest : public QObject {
  Q_OBJECT

 private slots:
  void messageDetailNamesThePortItsDeviceAndTheCause_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("detail");
    // Without an entry in the ports folder the name goes through the built-in mapping: COM7
    // becomes /dev/ttyS6 and COM33 becomes /dev/ttyUSB0.
    QTest::newRow("missing device") << "COM7" << "No such file or directory" << ENOENT
                                    << "COM7 is /dev/ttyS6: No such file or directory";
    // An empty reason drops the colon as well, so the text ends with the device.
    QTest::newRow("usb adapter") << "COM33" << "" << 0 << "COM33 is /dev/ttyUSB0";
    // COM250 maps to no device, so there is nothing the system's reason could refer to, and it is
    // left out although one was passed.
    QTest::newRow("no device at all") << "COM250" << "No such file or directory" << ENOENT
                                      << "COM250 names no serial device.";
  }
  void messageDetailNamesThePortItsDeviceAndTheCause() {
    QFETCH(QString, port);
    QFETCH(QString, reason);
    QFETCH(int, errorCode);
    QFETCH(QString, detail);
    QTemporaryDir ports;  // no entries: the default mapping applies
    // An empty folder of its own keeps port links set up on the machine that runs the test from
    // changing the expected device names.
    qputenv("STRANDIX_PORTS_DIR", ports.path().toLocal8Bit());
    QCOMPARE(DescribePortFailure(port, reason, static_cast<std::uint32_t>(errorCode)), detail);
  }

  void permissionDeniedNamesTheGroupOfTheDevice() {
    QTemporaryDir ports;
    const QString device = ports.filePath("ttyS6");
    {
      QFile file(device);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The link overrides the built-in mapping: the detail has to name the file it points to in the
    // temporary folder, not /dev/ttyS6.
    QVERIFY(QFile::link(device, ports.filePath("COM7")));
    qputenv("STRANDIX_PORTS_DIR", ports.path().toLocal8Bit());
    struct stat info {};
    QCOMPARE(::stat(device.toLocal8Bit().constData(), &info), 0);
    // The group is read from the file itself, because a new file's group depends on the user and
    // folder the test runs with.
    const QString group = QString::fromLocal8Bit(::getgrgid(info.st_gid)->gr_name);
    // Recognised by its code, not its text: the system may give the reason in any language.
    const QString detail = DescribePortFailure("COM7", "Keine Berechtigung", EACCES);
    // The reason ends its line, and the advice about the group follows below it.
    QVERIFY2(detail.startsWith("COM7 is " + device + ": Keine Berechtigung\n"), qPrintable(detail));
    QVERIFY2(detail.contains("group \"" + group + "\""), qPrintable(detail));
    QVERIFY(detail.contains("member"));
  }

  void demoChoosesTheEmulatedLoggersPort() {
    DemoApp demo;
    QVERIFY(demo.started);
    // The chosen port shows as text before the list of ports has been filled. Filling the list
    // later must not replace it with some other entry, which is why the same comparison comes
    // again below.
    QCOMPARE(demo.frame().Page(1)->PcCom()->comPort()->currentText(), QString("COM200"));
    // The ports are probed once the window has been painted.
    QTRY_VERIFY(demo.frame().Page(1)->PcCom()->comPort()->findText("COM200") >= 0);
    QCOMPARE(demo.frame().Page(1)->PcCom()->comPort()->currentText(), QString("COM200"));
  }

  // At logout the desktop ends the program with SIGTERM: the demo's ports folder goes with it.
  void demoLeavesNoFolderBehindWhenTerminated() {
    // TMPDIR sends the program's temporary folders in here, so the listing below sees only what
    // this one process created.
    QTemporaryDir temp;
    // The program is given the write end through STRANDIX_PAINTED_FD and reports on it once its
    // window is painted. pipe() sets no close-on-exec flag, so the descriptor survives the spawn
    // under the same number.
    int painted[2];
    QCOMPARE(::pipe(painted), 0);
    const std::string tmpdir = "TMPDIR=" + temp.path().toStdString();
    const std::string paintedFd = "STRANDIX_PAINTED_FD=" + std::to_string(painted[1]);
    std::vector<std::string> envText{tmpdir, paintedFd, "QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      // The two variables set above are not copied a second time, since with duplicates it would
      // be uncertain which value the program finds.
      if (entry.rfind("TMPDIR=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0) envText.push_back(entry);
    }
    // These pointers lead into the strings of envText, so they are collected only once that vector
    // is complete. Another push_back there could move the strings and leave the pointers dangling.
    std::vector<char*> env;
    for (std::string& e : envText) env.push_back(e.data());
    env.push_back(nullptr);
    char program[] = STRANDIX_SETUP_PATH;
    char demoOption[] = "--demo";
    char* argv[] = {program, demoOption, nullptr};
    // Looks after the spawned process. A failed check returns from the test at once, and the
    // destructor then kills and reaps a program that would otherwise go on running.
    struct Program {
      pid_t pid = 0;
      int status = 0;
      ~Program() {
        if (pid > 0) {
          ::kill(pid, SIGKILL);
          ::waitpid(pid, nullptr, 0);
        }
      }
      void Terminate() {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &status, 0);
        // Marks the process as reaped, so the destructor does not signal a number that the system
        // may have given to another process by then.
        pid = 0;
      }
    } demo;
    // posix_spawn returns the error number itself and does not set errno. Zero means the process
    // was created.
    QCOMPARE(::posix_spawn(&demo.pid, program, nullptr, nullptr, argv, env.data()), 0);
    ::close(painted[1]);
    const QStringList demoFolders{"StrandixSetup-*"};
    // Terminated once its window is up, as at logout.
    pollfd request{painted[0], POLLIN, 0};
    // poll also returns 1 when the last write end is closed. With the test's own copy closed
    // above, a program that dies early ends the wait at once, and the folder check that follows
    // then fails.
    QVERIFY(::poll(&request, 1, kJobTimeoutMs) == 1);
    ::close(painted[0]);
    // The folder has to be there while the program runs. Otherwise the empty listing at the end
    // would prove nothing.
    QCOMPARE(QDir(temp.path()).entryList(demoFolders, QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    demo.Terminate();
    // The program must end by the signal itself and not with an exit code, so cleaning up may not
    // swallow the SIGTERM.
    QVERIFY(WIFSIGNALED(demo.status) && WTERMSIG(demo.status) == SIGTERM);
    QCOMPARE(QDir(temp.path()).entryList(demoFolders, QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
  }

  void setupFileOnTheCommandLineIsOpenedAfterTheFirstConfiguration() {
    QTemporaryDir dir;
    const QString path = dir.filePath("site.txt");
    {
      // The block destroys the first application and its logger before the second pair starts.
      // Only the saved file links the two.
      DemoApp first;
      QVERIFY(first.started);
      auto* analog = qobject_cast<CAnalogView*>(first.frame().Page(1));
      analog->row(9).measure->setChecked(true);
      analog->row(9).range->setEditText("78");
      QVERIFY(first.frame().SaveDocument(path));
    }
    DemoApp second({}, path);
    QVERIFY(second.started);
    // windowTitle() returns the title as it was set, with Qt's [*] placeholder for the modified
    // mark still in it.
    QCOMPARE(second.frame().windowTitle(), QString("StrandixSetup - site.txt[*]"));
    auto* analog = qobject_cast<CAnalogView*>(second.frame().Page(1));
    QVERIFY(analog->row(9).measure->isChecked());
    QCOMPARE(analog->row(9).range->currentText(), QString("78"));
    // The ports are filled in later than the file is opened. The row is checked again afterwards,
    // because that late step must not put the first configuration back on the page.
    QTRY_VERIFY(analog->PcCom()->comPort()->count() > 0);
    QVERIFY(analog->row(9).measure->isChecked());
    for (int n = 1; n <= kPageCount; ++n) {
      second.frame().SwitchPage(n);
      QCOMPARE(second.frame().PageInFront(), second.frame().Page(n));
    }
  }

  void retrieveShowsTheValuesOnThePageInFront() {
    DemoApp demo;
    QVERIFY(demo.started);
    ModalCatcher modals;
    auto* analog = qobject_cast<CAnalogView*>(demo.frame().Page(1));
    // Rows this variant never shows are not built (no controls).
    for (int i = 0; i < kAnalogRows; ++i) {
      // Ticking every box first makes a missing refresh visible: a row the logger does not measure
      // has to be cleared again by the retrieve.
      if (QCheckBox* measure = analog->row(i).measure) measure->setChecked(true);
    }
    QVERIFY(analog->PcCom()->deviceName()->currentText().isEmpty());
    demo.retrieve();
    QTRY_VERIFY_WITH_TIMEOUT(!demo.busy(), kJobTimeoutMs);
    // The job is over before the window has been refreshed. The device name was empty until now,
    // so its appearance shows that the refresh has reached the page.
    QTRY_VERIFY_WITH_TIMEOUT(!analog->PcCom()->deviceName()->currentText().isEmpty(), 5000);
    QVERIFY2(modals.seen.isEmpty(), qPrintable(modals.Texts().join("|")));
    QCOMPARE(demo.frame().PageInFront(), analog);
    auto config = demo.app.Document().Configuration().Lock();
    QCOMPARE(analog->PcCom()->deviceName()->currentText(),
             QString::fromStdString(config->pcLink.deviceName));
    for (int i = 0; i < kAnalogRows; ++i) {
      if (QCheckBox* measure = analog->row(i).measure) {
        QCOMPARE(measure->isChecked(), config->analog[i].measure == 1);
      }
    }
    QCOMPARE(analog->PcCom()->progress()->value(), 0);
  }

  // The password of a protected logger ("secret"): asked for at the prompt when the configuration
  // has none, kept when the logger takes it, and asked for again after the logger refused one
  // typed at the prompt; one from the configuration stays as it is.
  void passwordPrompt_data() {
    QTest::addColumn<QString>("job");         // "button": the Retrieve button; or the document's job
    QTest::addColumn<QString>("configured");  // the configuration's password before the job
    // Null and empty differ here: QString() installs no answer, so the prompt is rejected, whereas
    // an empty text would be typed in and confirmed.
    QTest::addColumn<QString>("typed");       // typed at the prompt; null: the prompt is cancelled
    QTest::addColumn<QStringList>("shown");   // the dialogs and message boxes of the job
    QTest::addColumn<QString>("stored");      // the configuration's password after the job
    QTest::addColumn<bool>("again");          // the same job runs once more
    QTest::addColumn<QStringList>("shownAgain");
    QTest::addColumn<QString>("storedAgain");
    const QString prompt = "Password Required";
    // The line break is part of the message as it is shown and belongs to the comparison.
    const QString refused = "Error Message|Security Password Required or Incorrect\r\n";
    // The second job must bring up no dialog at all, because the accepted password is now in the
    // configuration.
    QTest::newRow("right password is asked for once")
        << "button" << "" << "secret" << QStringList{prompt} << "secret" << true << QStringList{} << "secret";
    QTest::newRow("wrong password ends with the password message")
        << "button" << "" << "wrong" << QStringList{prompt, refused} << "" << false << QStringList{} << "";
    QTest::newRow("cancelled prompt still ends the job")
        << "button" << "" << QString() << QStringList{prompt, refused} << "" << false << QStringList{} << "";
    // The first job drops the refused "wrong", leaving the stored password empty. The second one
    // therefore prompts again, is given "secret" and keeps it.
    QTest::newRow("refused typed password is asked for again, retrieve")
        << "retrieve" << "" << "wrong" << QStringList{prompt, refused} << "" << true << QStringList{prompt}
        << "secret";
    QTest::newRow("refused typed password is asked for again, delete memory")
        << "delete" << "" << "wrong" << QStringList{prompt, refused} << "" << true << QStringList{prompt}
        << "secret";
    // There is no prompt when a password is configured, even a wrong one. It is the user's own
    // setting, so the refusal is reported and "typo" stays.
    QTest::newRow("refused password from the configuration stays")
        << "delete" << "typo" << QString() << QStringList{refused} << "typo" << false << QStringList{} << "";
  }
  void passwordPrompt() {
    QFETCH(QString, job);
    QFETCH(QString, configured);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(QString, stored);
    QFETCH(bool, again);
    QFETCH(QStringList, shownAgain);
    QFETCH(QString, storedAgain);
    DemoApp demo("secret");
    QVERIFY(demo.started);
    ModalCatcher modals;  // without an answer it rejects the dialog, as Escape does
    if (!typed.isNull()) modals.answerDialog = EnterPassword(typed);
    CVantrelSetupDoc& document = demo.app.Document();
    document.Configuration().Lock()->settings.securePassword = configured.toStdString();
    // Runs one job to its end, either through the button or directly through the document. The
    // answers for the prompt must be in place before the call.
    auto run = [&] {
      if (job == "button") {
        demo.retrieve();
      } else {
        QVERIFY(job == "retrieve" ? document.StartRetrieve() : document.StartDeleteMemory());
      }
      QTRY_VERIFY_WITH_TIMEOUT(!demo.busy(), kJobTimeoutMs);
    };
    auto password = [&document] {
      return QString::fromStdString(document.Configuration().Lock()->settings.securePassword);
    };

    run();
    // The last message box may come up after the job has ended, so the list is waited for.
    // Comparing the whole list also catches an extra prompt or one in the wrong order.
    QTRY_COMPARE(Shown(modals), shown);
    QCOMPARE(password(), stored);
    // A retrieve that got through reads the logger's security setting.
    if (stored == "secret") QCOMPARE(document.Configuration().Lock()->settings.security, std::string("1"));
    for (const SeenModal& seen : modals.seen) {
      if (seen.title == "Error Message") QCOMPARE(seen.icon, int(QMessageBox::Critical));
    }
    if (again) {
      // The next job asks again for a password the logger refused, never for one it took.
      modals.answerDialog = EnterPassword("secret");
      run();
      // The catcher keeps what it saw during the first job, so the expected list is that of both
      // jobs together.
      QTRY_COMPARE(Shown(modals), shown + shownAgain);
      QCOMPARE(password(), storedAgain);
    }
    QVERIFY(demo.refreshAfterJob());  // before the window goes
  }

  void portWithoutDeviceGivesTheCommunicationMessage() {
    DemoApp demo;
    QVERIFY(demo.started);
    ModalCatcher modals;
    // The typed port replaces the logger's COM200 for the next job, and no device stands behind
    // COM254.
    demo.frame().Page(1)->PcCom()->comPort()->setEditText("COM254");
    demo.retrieve();
    QTRY_VERIFY_WITH_TIMEOUT(!demo.busy(), kJobTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(modals.seen.size(), 1, 5000);
    QCOMPARE(modals.seen[0].title, QString("Error Message"));
    QCOMPARE(modals.seen[0].text,
             QString("Communication Error. Check PC baud rate setting, please."));
  }

  // The three failures end the job at different points: when the port is opened, when no reply
  // comes, and when the logger refuses the password. The configuration has to survive each of
  // them.
  void failedRetrievePutsBackTheConfiguration_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    QTest::newRow("port without logger")
        << "port" << "Communication Error. Check PC baud rate setting, please.";
    QTest::newRow("silent logger") << "silent" << "No Response from Datalogger";
    QTest::newRow("wrong password") << "password" << "Security Password Required or Incorrect\r\n";
  }
  void failedRetrievePutsBackTheConfiguration() {
    QFETCH(QString, failure);
    QFETCH(QString, message);
    DemoApp demo(failure == "password" ? "secret" : "");
    QVERIFY(demo.started);
    ModalCatcher modals;
    // Installed for all three cases, but only the protected logger brings up a prompt to answer.
    modals.answerDialog = EnterPassword("wrong");
    SharedConfiguration& configuration = demo.app.Document().Configuration();
    {
      // What the user opened and edited.
      auto config = configuration.Lock();
      // The values are spread over settings, an analog row, a serial row and a polynomial, so
      // restoring just one part of the configuration would not pass.
      config->settings.name = "Station7";
      config->settings.measInterval = 42;
      config->analog[0].measure = 1;
      config->analog[0].sensor = "PT100";
      config->serial[2].driver = "WXT";
      config->polynomials[2].a1 = 0.25f;
    }
    // The pages must show the new values before the store below. Otherwise the old contents of the
    // controls would be written over them.
    demo.frame().InitialiseAllPages();
    auto* analog = qobject_cast<CAnalogView*>(demo.frame().Page(1));
    if (failure == "port") analog->PcCom()->comPort()->setEditText("COM254");
    if (failure == "silent") {
      demo.logger().Configure([](LoggerSimSettings& s) { s.silent = true; });
    }
    QVERIFY(analog->StorePage());
    // Taken after the store, so anything the store itself changes is already in the text that the
    // later ones are compared with.
    const std::string before = Script(configuration);

    demo.retrieve();
    QTRY_VERIFY_WITH_TIMEOUT(!demo.busy(), kJobTimeoutMs);
    // The password case counts two entries, the prompt and the message after it. The other two
    // failures show their message only.
    QTRY_COMPARE_WITH_TIMEOUT(modals.Texts().size(), failure == "password" ? 2 : 1, 5000);
    QCOMPARE(modals.Texts().last(), message);
    QCOMPARE(Script(configuration), before);
    // The refresh shows the configuration again, and a store of the page keeps it.
    QTRY_COMPARE(analog->row(0).sensor->currentText(), QString("PT100"));
    QVERIFY(analog->row(0).measure->isChecked());
    // Had the page kept stale controls, this store would now write them into the restored
    // configuration and the next comparison would fail.
    QVERIFY(analog->StorePage());
    QCOMPARE(Script(configuration), before);
    QVERIFY(demo.refreshAfterJob());  // before the window goes
  }

  void sendListsTheCommandsWithNoResponseWithoutPasswords() {
    DemoApp demo;
    QVERIFY(demo.started);
    ModalCatcher modals;
    demo.logger().Configure([](LoggerSimSettings& s) {
      // The logger stays silent on these two commands only, so the send goes on to its end and
      // then lists both in one message.
      s.unanswered = {"Name", "ModemPIN"};
    });
    {
      auto config = demo.app.Document().Configuration().Lock();
      config->settings.name = "Station7";
      // The message may name the command ModemPIN but must not show its value, whereas the
      // unanswered Name appears together with Station7.
      config->settings.modemPin = "4711";
    }
    QTest::mouseClick(demo.frame().Page(1)->PcCom()->sendButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!demo.busy(), kJobTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(modals.seen.size(), 1, 5000);
    QCOMPARE(modals.seen[0].title, QString("Commands with no response"));
    QCOMPARE(modals.seen[0].icon, int(QMessageBox::Critical));
    QVERIFY2(modals.seen[0].text.contains("Name Station7"), qPrintable(modals.seen[0].text));
    QVERIFY(modals.seen[0].text.contains("ModemPIN"));
    QVERIFY(!modals.seen[0].text.contains("4711"));
  }

  void secondPressWhileAJobRunsIsNotOffered() {
    DemoApp demo;
    QVERIFY(demo.started);
    ModalCatcher modals;
    demo.logger().Configure([](LoggerSimSettings& s) {
      // The delay stretches the job so that it is certain to be still running at the second press.
      s.replyDelay = std::chrono::milliseconds(30);
    });
    demo.retrieve();
    QVERIFY(demo.busy());
    // The job buttons are disabled while the job runs: a second press starts nothing.
    QPushButton* retrieve = demo.frame().Page(1)->PcCom()->retrieveButton();
    QVERIFY(!retrieve->isEnabled());
    demo.retrieve();
    // Waits for the window and not for the document, because it is the window that enables the
    // button again.
    QTRY_VERIFY_WITH_TIMEOUT(!demo.frame().JobRunning(), kJobTimeoutMs);
    QVERIFY(retrieve->isEnabled());
    const std::vector<std::string> lines = demo.logger().ReceivedLines();
    // One retrieve asks this question once, so a count of two would mean that the second press had
    // started a job.
    QCOMPARE(std::count(lines.begin(), lines.end(), std::string("SerialDriver?")), 1);
    QVERIFY(modals.seen.isEmpty());
  }

  void destructiveJobsAskFirst_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    const QString setDefault = "Set the logger on COM200 to its default configuration?";
    const QString erase = "Delete the internal memory of the logger on COM200?";
    // Each job is run with both answers: with Cancel nothing may reach the logger, with OK the
    // command must.
    QTest::newRow("set default, cancel") << 7 << "setDefault" << setDefault << "SetDefaultConfig"
                                         << int(QMessageBox::Cancel);
    QTest::newRow("set default, go on") << 7 << "setDefault" << setDefault << "SetDefaultConfig"
                                        << int(QMessageBox::Ok);
    QTest::newRow("delete memory, cancel") << 10 << "deleteMemory" << erase << "DeleteIntMemory"
                                           << int(QMessageBox::Cancel);
    QTest::newRow("delete memory, go on") << 10 << "deleteMemory" << erase << "DeleteIntMemory"
                                          << int(QMessageBox::Ok);
  }
  void destructiveJobsAskFirst() {
    QFETCH(int, page);
    QFETCH(QString, button);
    QFETCH(QString, question);
    QFETCH(QString, command);
    QFETCH(int, answer);
    DemoApp demo;
    QVERIFY(demo.started);
    ModalCatcher modals;
    modals.answerBox = [answer](const SeenModal& seen) {
      // The confirmation is recognised by its title. Other boxes, such as the result of a job, are
      // closed with OK so that they do not block the test.
      return seen.title == "StrandixSetup" ? answer : int(QMessageBox::Ok);
    };
    demo.frame().SwitchPage(page);
    auto* press = demo.frame().Page(page)->findChild<QPushButton*>(button);
    QVERIFY(press);
    QTest::mouseClick(press, Qt::LeftButton);
    QVERIFY(!modals.seen.isEmpty());
    QCOMPARE(modals.seen[0].text, question);
    // Cancel is the default, so pressing Enter without reading does not erase anything.
    QCOMPARE(modals.seen[0].defaultButton, int(QMessageBox::Cancel));
    QTRY_VERIFY_WITH_TIMEOUT(!demo.busy(), kJobTimeoutMs);
    const std::vector<std::string> lines = demo.logger().ReceivedLines();
    const bool sent = std::find(lines.begin(), lines.end(), command.toStdString()) != lines.end();
    if (answer == int(QMessageBox::Cancel)) {
      // Stricter than the missing command: after Cancel the logger may not have received a single
      // line, so the question comes before the job starts.
      QVERIFY(lines.empty());
    } else {
      QVERIFY(sent);
    }
  }

  void aJobDisablesTheJobControlsAndSaysWhatRuns() {
    DemoApp demo;
    QVERIFY(demo.started);
    ModalCatcher modals;
    demo.logger().Configure([](LoggerSimSettings& s) {
      s.replyDelay = std::chrono::milliseconds(20);
    });
    QList<QPushButton*> buttons;
    // Page(n) builds a page on its first use, and findChildren() below would miss the buttons of a
    // page that does not exist yet.
    for (int n = 1; n <= kPageCount; ++n) demo.frame().Page(n);  // every page built
    for (const char* name : {"send", "retrieve", "setDefault", "deleteMemory"}) {
      buttons << demo.frame().findChildren<QPushButton*>(name);
    }
    // Eight pages carry Send and Retrieve, which makes 16, and Set Default and Delete Memory
    // appear once each, 18 in all.
    QCOMPARE(buttons.size(), 8 * 2 + 2);
    QAction* newAction = demo.frame().findChild<QAction*>("fileNew");
    QAction* openAction = demo.frame().findChild<QAction*>("fileOpen");
    QVERIFY(newAction && openAction);
    QTest::mouseClick(demo.frame().Page(1)->PcCom()->sendButton(), Qt::LeftButton);
    QVERIFY(demo.busy());
    QCOMPARE(demo.frame().statusBar()->currentMessage(), QString("Sending configuration to COM200..."));
    for (QPushButton* button : buttons) QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    QVERIFY(!newAction->isEnabled());
    QVERIFY(!openAction->isEnabled());
    // Progress of another job does not show on the memory bar of the extra page.
    demo.frame().SwitchPage(10);
    // Waits for the first progress on page 1, so that the zero on the extra page means something.
    // The second condition ends the wait if the job finishes before any progress was seen.
    QTRY_VERIFY_WITH_TIMEOUT(demo.frame().Page(1)->PcCom()->progress()->value() > 0 || !demo.busy(),
                             kJobTimeoutMs);
    QCOMPARE(demo.frame().Page(10)->ProgressBar()->value(), 0);
    demo.frame().SwitchPage(2);
    QTRY_VERIFY_WITH_TIMEOUT(!demo.frame().JobRunning(), kJobTimeoutMs);
    QVERIFY2(modals.seen.isEmpty(), qPrintable(modals.Texts().join("|")));
    for (QPushButton* button : buttons) QVERIFY(button->isEnabled());
    QVERIFY(newAction->isEnabled());
    QVERIFY(openAction->isEnabled());
    for (int n = 1; n <= kPageCount; ++n) {
      // ProgressBar() returns null for a page without a bar.
      if (QProgressBar* bar = demo.frame().Page(n)->ProgressBar()) QCOMPARE(bar->value(), 0);
    }
    const QString done = demo.frame().statusBar()->currentMessage();
    // The duration differs from run to run, so only its form is checked: digits, one decimal and
    // the unit, as in "2.3 s".
    QVERIFY2(QRegularExpression("^Configuration sent to COM200 in \\d+\\.\\d s$").match(done).hasMatch(),
             qPrintable(done));
  }

  void aFailedJobLeavesEveryBarAtZeroAndNamesTheDevice() {
    DemoApp demo;
    QVERIFY(demo.started);
    ModalCatcher modals;
    // COM7 stands for a device that is not there.
    const QString ports = QString::fromLocal8Bit(qgetenv("STRANDIX_PORTS_DIR"));
    const QString missing = ports + "/ttyS6";
    // The link leads to a file that does not exist. The port therefore has a device name to
    // report, and opening it fails with the system's own reason.
    QVERIFY(QFile::link(missing, ports + "/COM7"));
    demo.frame().Page(1)->PcCom()->comPort()->setEditText("COM7");
    demo.retrieve();
    QTRY_VERIFY_WITH_TIMEOUT(!demo.frame().JobRunning(), kJobTimeoutMs);
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen[0].text, QString("Communication Error. Check PC baud rate setting, please."));
    QCOMPARE(modals.seen[0].detailedText, "COM7 is " + missing + ": No such file or directory");
    QCOMPARE(demo.frame().Page(1)->PcCom()->progress()->value(), 0);
    // A failed job leaves "Ready" behind and not the text of the running job, and the failed
    // retrieve does not mark the document as changed.
    QCOMPARE(demo.frame().statusBar()->currentMessage(), QString("Ready"));
    QVERIFY(!demo.frame().IsModified());
  }

  void retrieveSaysSoAndMarksTheDocument() {
    DemoApp demo;
    QVERIFY(demo.started);
    ModalCatcher modals;
    QVERIFY(!demo.frame().IsModified());
    demo.retrieve();
    QCOMPARE(demo.frame().statusBar()->currentMessage(), QString("Retrieving configuration from COM200..."));
    QTRY_VERIFY_WITH_TIMEOUT(!demo.frame().JobRunning(), kJobTimeoutMs);
    // The retrieved configuration is in no file yet, so it counts as an unsaved change.
    QVERIFY(demo.frame().IsModified());
    QCOMPARE(demo.frame().statusBar()->currentMessage(), QString("Configuration retrieved from COM200"));
  }

  void closeWhileAJobRunsAsksAndNoKeepsItRunning() {
    DemoApp demo;
    QVERIFY(demo.started);
    ModalCatcher modals;
    modals.answerBox = [](const SeenModal&) { return int(QMessageBox::No); };
    // A silent logger keeps the job waiting for a reply, so it is still running when the window is
    // asked to close.
    demo.logger().Configure([](LoggerSimSettings& s) { s.silent = true; });
    demo.retrieve();
    // close() returns false when the window refuses to go, which is what the answer No has to
    // bring about.
    QVERIFY(!demo.frame().close());
    QCOMPARE(modals.Texts(), QStringList{"Retrieving configuration from COM200...\nStop it and close the window?"});
    QVERIFY(demo.busy());
    QVERIFY(demo.frame().isVisible());
    // The job is left to run out by itself before the application is destroyed, which shows that
    // the refused close did not stop it.
    QTRY_VERIFY_WITH_TIMEOUT(!demo.busy(), kJobTimeoutMs);
  }

  void closingTheWindowWhileAJobRunsNeitherHangsNorCrashes() {
    DemoApp demo;
    QVERIFY(demo.started);
    ModalCatcher modals;
    modals.answerBox = [](const SeenModal&) { return int(QMessageBox::Yes); };
    demo.logger().Configure([](LoggerSimSettings& s) { s.silent = true; });
    demo.retrieve();
    QVERIFY(demo.busy());
    // Closed while the job talks to the logger, not before it has begun.
    QTRY_VERIFY_WITH_TIMEOUT(!demo.logger().ReceivedLines().empty(), kJobTimeoutMs);
    QVERIFY(demo.busy());
    QElapsedTimer timer;
    timer.start();
    demo.frame().close();
    // Checked without waiting: close() must not return before the job has ended, as the window
    // that the job reports to is about to go.
    QVERIFY(!demo.busy());
    QVERIFY2(timer.elapsed() < 20000, "closing waited too long for the job");
    QVERIFY(!demo.app.Document().Link().Port().IsPortOpen());
    // The only question is whether to stop the job; nothing of the stopped job shows.
    QCOMPARE(modals.seen.size(), 1);
    // No is the default, so a stray Enter keeps the job and the window.
    QCOMPARE(modals.seen[0].defaultButton, int(QMessageBox::No));
  }
};

QTEST_MAIN(JobsGuiTest)
#include "test_jobs_gui.moc"
