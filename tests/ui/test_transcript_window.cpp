// The transcript window, the port diagnosis dialog and the COM drop-down's tool tip.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMessageBox>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/gui/DemoLogger.h"
#include "device/Clock.h"
#include "device/DeviceLink.h"
#include "device/Transcript.h"
#include "document/SetupDocument.h"
#include "ui/DiagnoseDialog.h"
#include "ui/MainFrame.h"
#include "ui/PcComPanel.h"
#include "ui/VantrelSetupApp.h"
#include "ui/TranscriptWindow.h"
#include "ui/support/FrameFixture.h"

using namespace strandix;
using namespace strandix::test;

namespace {

// Looks through the menus on the bar one level deep, so actions in submenus are not found. It
// relies on each entry of the bar having a menu, and gives null when no name matches.
QAction* MenuActionNamed(QMainWindow* window, const QString& objectName) {
  for (QAction* menu : window->menuBar()->actions()) {
    for (QAction* item : menu->menu()->actions()) {
      if (item->objectName() == objectName) return item;
    }
  }
  return nullptr;
}

// Compares the whole text, so the dots of "Save As..." count. Searches at any depth and gives null
// when there is no match.
QPushButton* Button(QWidget* parent, const QString& text) {
  for (QPushButton* button : parent->findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

// Points the ports directory and the system root at empty folders for one test.
struct EmptySystem {
  // The folders are members, so they exist before this body reads their paths. An EmptySystem has
  // to be made before the dialog or panel under test.
  EmptySystem() {
    qputenv("STRANDIX_PORTS_DIR", ports.path().toUtf8());
    qputenv("STRANDIX_SYSTEM_ROOT", root.path().toUtf8());
  }
  // The variables are removed first; the folders are deleted after this body, when the members are
  // destroyed.
  ~EmptySystem() {
    qunsetenv("STRANDIX_PORTS_DIR");
    qunsetenv("STRANDIX_SYSTEM_ROOT");
  }
  QTemporaryDir ports;
  QTemporaryDir root;
};

}  // namespace

class TranscriptWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void followsARunningJobAndCopiesIt() {
    FakeClock clock;
    Transcript transcript(clock);
    // Begun before the window exists, so the window has to show what is already recorded as well
    // as what follows.
    transcript.Begin("Retrieve");
    TranscriptWindow window(transcript, nullptr);
    window.show();
    auto* text = window.findChild<QPlainTextEdit*>("transcriptText");
    QVERIFY(text != nullptr);
    QVERIFY(!window.isModal());
    QVERIFY(text->toPlainText().startsWith("Retrieve, started "));

    // The password after the command must be shown as ***, and the carriage return as a backslash
    // and an r.
    transcript.Record(Transcript::Direction::Sent, "Password hidden\r");
    // Keeps the event loop running while it waits, so the window may take up the new entry a
    // little later.
    QTRY_VERIFY(text->toPlainText().contains("TX  Password ***\\r"));
    QVERIFY(!text->toPlainText().contains("hidden"));

    QPushButton* copy = Button(&window, "Copy");
    QVERIFY(copy != nullptr);
    QVERIFY(Button(&window, "Save As...") != nullptr);
    copy->click();
    // Compared with the transcript itself, so Copy has to give its full text with nothing changed.
    QCOMPARE(QApplication::clipboard()->text(), QString::fromStdString(transcript.Text()));
  }

  void menusOpenTheTranscriptBesideTheWindowAndTheDiagnosis() {
    FrameFixture f;
    QAction* diagnose = MenuActionNamed(f.frame.get(), "helpDiagnosePort");
    QVERIFY(diagnose != nullptr);
    QCOMPARE(diagnose->text(), QString("&Diagnose Port..."));
    QAction* view = MenuActionNamed(f.frame.get(), "viewTranscript");
    QVERIFY(view != nullptr);
    QCOMPARE(view->text(), QString("T&ranscript"));  // "&Toolbar" has the T
    f.document.Link().GetTranscript().Begin("Send");
    view->trigger();
    // Found below the frame, so the window has to be the frame's child. The count after the second
    // trigger relies on this too.
    auto* window = f.frame->findChild<TranscriptWindow*>();
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isModal());
    QVERIFY(window->findChild<QPlainTextEdit*>("transcriptText")->toPlainText().startsWith("Send, started "));
    view->trigger();  // a second time: the same window
    QCOMPARE(f.frame->findChildren<TranscriptWindow*>().size(), 1);
  }

  void diagnoseShowsTheFindingsOfThePort() {
    EmptySystem system;
    DiagnoseDialog dialog("COM33", nullptr);
    // COM33 stands for the first USB serial device and COM34, in the next test, for the second.
    // The name resolves, so this line is OK although the device itself is missing.
    QVERIFY(dialog.FindingsText().contains("OK   COM33 is /dev/ttyUSB0\n"));
    QVERIFY(dialog.FindingsText().contains("FAIL /dev/ttyUSB0 does not exist"));
  }

  void comDropDownToolTipNamesTheDevice() {
    EmptySystem system;
    CPcComPanel panel;
    QComboBox* combo = panel.comPort();
    combo->setEditText("COM34");
    // The tool tip has to be right as soon as the text changes, since no events are processed in
    // between.
    QCOMPARE(combo->toolTip(), QString("/dev/ttyUSB1\nnot connected"));
  }

  // A port that does not open: the error box offers "Diagnose...", which shows the findings.
  void errorBoxOffersTheDiagnosis() {
    EmptySystem system;
    UseTemporarySettings();
    DemoLogger demo;
    CVantrelSetupApp app;
    StartOptions options;
    options.comPort = DemoLogger::ComPort();
    QString error;
    // The demo logger has to run before the application starts, because the options name its port.
    QVERIFY2(demo.Start({}, error), qPrintable(error));
    QVERIFY2(app.InitInstance(options, error), qPrintable(error));
    QString boxText;
    QString findings;
    // A timer answers the windows, since the click below may not return until the error box is
    // closed. It is declared after the strings its handler fills, so it is destroyed before them.
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible()) continue;
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
          boxText = box->text();
          if (QPushButton* diagnose = Button(box, "Diagnose...")) diagnose->click();
        } else if (auto* dialog = qobject_cast<DiagnoseDialog*>(widget)) {
          findings = dialog->FindingsText();
          // The findings are taken before the dialog is closed. Once they are not empty, the wait
          // below ends.
          dialog->reject();
        }
      }
    });
    answer.start(10);
    // Replaces the demo's working port with one that names no device, so that Retrieve fails on
    // opening it.
    app.MainFrame()->Page(1)->PcCom()->comPort()->setEditText("COM254");
    QTest::mouseClick(app.MainFrame()->Page(1)->PcCom()->retrieveButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!findings.isEmpty(), 30000);
    QCOMPARE(boxText, QString("Communication Error. Check PC baud rate setting, please."));
    QVERIFY2(findings.contains("FAIL COM254 names no device"), qPrintable(findings));
    // Lets the failed job finish before the application and the demo logger are destroyed at the
    // end of the test.
    QTRY_VERIFY_WITH_TIMEOUT(!app.Document().IsBusy(), 30000);
  }
};

QTEST_MAIN(TranscriptWindowTest)
#include "test_transcript_window.moc"
