// Unsaved work: edits mark the document and its title, New / Open / a recent file / closing ask
// "Save changes to x.txt?" and do what the answer says, and a finished retrieve or set-default
// marks the document too.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QtTest>

#include "model/SharedConfiguration.h"
#include "ui/AnalogView.h"
#include "ui/SystemView.h"
#include "ui/support/EventWaits.h"
#include "ui/support/FrameFixture.h"

using namespace strandix;
using namespace strandix::test;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so callers look for a
// text or compare with content taken earlier.
QByteArray FileContent(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A frame whose document was saved to station.txt and then edited on the analog page.
struct EditedFrame {
  // Saving first gives the document a path and a clear mark, so the mark checked at the end can
  // only come from the typing in between.
  EditedFrame() {
    path = dir.filePath("station.txt");
    QVERIFY(f.frame->SaveDocument(path));
    QVERIFY(!f.frame->IsModified());
    QTest::keyClicks(sensor(), "Edited");
    QVERIFY(f.frame->IsModified());
  }
  // The file holds the analog sensor's preset fields but not its name: a site name it does.
  void EditSiteName() {
    // Writes to the shared configuration directly, past the widgets. The temporary that Lock()
    // returns lives until the end of the statement, so the frame can take the lock again
    // afterwards.
    f.document.Configuration().Lock()->settings.name = "EditedSite";
  }
  QComboBox* sensor() const { return f.page<CAnalogView>(1)->row(0).sensor; }

  // Members are built in this order, so the frame and the directory both exist before the
  // constructor body saves into the directory.
  FrameFixture f;
  QTemporaryDir dir;
  QString path;
};

}  // namespace

// QtTest runs a slot X once per row of X_data() and fetches the columns by name and type. Each
// test builds its own frame, so no test works on a document that another one edited.
class UnsavedWorkTest : public QObject {
  Q_OBJECT

 private slots:
  void userEditsMarkTheDocument_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("kind");
    QTest::newRow("analog sensor typed") << 1 << "type";
    QTest::newRow("analog measure ticked") << 1 << "tick";
    QTest::newRow("extra latitude typed") << 10 << "latitude";
  }
  void userEditsMarkTheDocument() {
    QFETCH(int, page);
    QFETCH(QString, kind);
    FrameFixture f;
    f.frame->SwitchPage(page);
    QVERIFY(!f.frame->IsModified());
    // "[*]" is Qt's placeholder: windowTitle() returns it as written, and the title bar shows a
    // star there only while isWindowModified() is true. Without it the window could not show the
    // mark.
    QVERIFY(f.frame->windowTitle().endsWith("[*]"));
    if (kind == "type") {
      QTest::keyClicks(f.page<CAnalogView>(1)->row(0).sensor, "X");
    } else if (kind == "tick") {
      // A click without a position goes to the centre of the widget, which can lie beyond the box
      // and its label when the widget is stretched; (5, 5) stays near the box.
      QTest::mouseClick(f.page<CAnalogView>(1)->row(0).measure, Qt::LeftButton,
                        {}, QPoint(5, 5));
    } else {
      QTest::keyClicks(f.frame->Page(10)->findChild<QLineEdit*>("latitude"), "47.1");
    }
    QVERIFY(f.frame->IsModified());
    // The frame's own flag and Qt's window flag are checked separately, because the star in the
    // title depends on the second.
    QVERIFY(f.frame->isWindowModified());
  }

  void loadsAndThePcComPanelDoNotMark() {
    FrameFixture f;
    {
      // The inner scope gives the lock back before the pages are switched and refreshed.
      auto config = f.document.Configuration().Lock();
      config->analog[0].sensor = "FromTables";
    }
    // Going away and back makes page 1 appear by a switch, with a sensor name that came from the
    // configuration and not from the keyboard.
    f.frame->SwitchPage(2);
    f.frame->SwitchPage(1);
    f.frame->RefreshAfterJob();
    // The port belongs to the PC and not to the document, so even real key strokes here must leave
    // the mark clear.
    QTest::keyClicks(f.frame->Page(1)->PcCom()->comPort()->lineEdit(), "COM9");
    QVERIFY(!f.frame->IsModified());
  }

  // The button is stored as int because the answer callback returns int, and QFETCH needs exactly
  // the type the column was declared with.
  void newAsksAndDoesWhatTheAnswerSays_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("saved");
    QTest::newRow("cancel keeps everything") << int(QMessageBox::Cancel) << false << false;
    QTest::newRow("discard does not save") << int(QMessageBox::Discard) << true << false;
    QTest::newRow("save saves, then new") << int(QMessageBox::Save) << true << true;
  }
  void newAsksAndDoesWhatTheAnswerSays() {
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    QFETCH(bool, saved);
    EditedFrame e;
    // Taken before the site name changes, so the last check can show that Cancel and Discard left
    // the file byte for byte as it was.
    const QByteArray before = FileContent(e.path);
    e.f.modals.answerBox = [answer](const SeenModal&) { return answer; };
    // A baseline rather than zero, so the check counts only what this trigger adds: 1 for Discard
    // and Save, 0 for Cancel.
    const int news = e.f.document.newCount;
    e.EditSiteName();
    MenuAction(e.f.frame.get(), "&New")->trigger();
    // Comparing the whole list also proves that Save asked for no file name: the document already
    // has a path, so one box is all there is.
    QCOMPARE(e.f.modals.Texts(), QStringList{"Save changes to station.txt?"});
    QCOMPARE(e.f.modals.seen[0].title, QString("StrandixSetup"));
    QCOMPARE(e.f.document.newCount, news + (replaced ? 1 : 0));
    QCOMPARE(e.sensor()->currentText(), replaced ? QString() : QString("Edited"));
    QCOMPARE(e.f.frame->IsModified(), !replaced);
    QCOMPARE(e.f.frame->windowTitle(),
             replaced ? QString("StrandixSetup - Untitled[*]") : QString("StrandixSetup - station.txt[*]"));
    QCOMPARE(FileContent(e.path).contains("Name EditedSite"), saved);
    if (!saved) QCOMPARE(FileContent(e.path), before);
  }

  // The close comes after New on purpose: if New left the document marked, closing would ask and
  // the list of boxes would not be empty.
  void nothingToSaveAsksNothing() {
    FrameFixture f;
    MenuAction(f.frame.get(), "&New")->trigger();
    QVERIFY(f.frame->close());
    QVERIFY(f.modals.seen.isEmpty());
  }

  void closeAsksAndCancelKeepsTheWindow_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
    QTest::newRow("discard") << int(QMessageBox::Discard) << true;
  }
  void closeAsksAndCancelKeepsTheWindow() {
    QFETCH(int, answer);
    QFETCH(bool, closes);
    EditedFrame e;
    e.EditSiteName();
    e.f.modals.answerBox = [answer](const SeenModal&) { return answer; };
    // QWidget::close() returns false when the window refuses the close event, which is how Cancel
    // shows up here.
    QCOMPARE(e.f.frame->close(), closes);
    QCOMPARE(e.f.modals.Texts(), QStringList{"Save changes to station.txt?"});
    QCOMPARE(e.f.frame->isVisible(), !closes);
    // Holds for both rows, since neither Cancel nor Discard may write the edited site name.
    QVERIFY(!FileContent(e.path).contains("EditedSite"));
  }

  void recentFileAsksFirst() {
    EditedFrame e;
    e.f.modals.answerBox = [](const SeenModal&) { return int(QMessageBox::Cancel); };
    // The save in EditedFrame put the path first in the list, hence the "&1 " in front of it; "&"
    // marks the shortcut key and is part of the text to match.
    QAction* recent = MenuAction(e.f.frame.get(), "&1 " + QFileInfo(e.path).absoluteFilePath());
    QVERIFY(recent);
    recent->trigger();
    QCOMPARE(e.f.modals.Texts(), QStringList{"Save changes to station.txt?"});
    QCOMPARE(e.sensor()->currentText(), QString("Edited"));
    // The same action is triggered again with another answer, so the second run also shows that
    // Cancel left the recent entry usable.
    e.f.modals.answerBox = [](const SeenModal&) { return int(QMessageBox::Discard); };
    recent->trigger();
    QCOMPARE(e.sensor()->currentText(), QString());
    QVERIFY(!e.f.frame->IsModified());
  }

  void aFileWithoutSetupLinesChangesNothing_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("prose") << QByteArray("Dear technician,\r\nplease call back.\r\n")
                           << "None of its lines is a line of a setup file.";
    QTest::newRow("empty") << QByteArray() << "The file is empty.";
    // These lines carry known keywords and fail only by their line ends, so this case needs a
    // reason of its own rather than the one for prose.
    QTest::newRow("setup lines with LF only") << QByteArray("Name Site\nMeasInterval 60\n")
                                              << "Its lines end in LF alone; the lines of a setup file end in CR LF.";
  }
  void aFileWithoutSetupLinesChangesNothing() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    EditedFrame e;
    const QString notes = e.dir.filePath("notes.txt");
    {
      // The scope closes the file, which flushes it before OpenDocument() reads it. Without
      // QIODevice::Text the line ends are written exactly as the row gives them.
      QFile file(notes);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(content);
    }
    QVERIFY(!e.f.frame->OpenDocument(notes));
    // The rejection is the only box: no save question comes up although the document is modified,
    // since nothing is going to replace it.
    QCOMPARE(e.f.modals.Texts(), QStringList{QString("'%1' is not a setup file").arg(notes)});
    QCOMPARE(e.f.modals.seen[0].informativeText, reason);
    QCOMPARE(e.f.frame->windowTitle(), QString("StrandixSetup - station.txt[*]"));
    QVERIFY(e.f.frame->IsModified());
    QCOMPARE(e.sensor()->currentText(), QString("Edited"));
    QCOMPARE(FileContent(notes), content);
  }

  void aRecentFileThatIsGoneLeavesTheList() {
    EditedFrame e;
    e.f.modals.answerBox = [](const SeenModal&) { return int(QMessageBox::Discard); };
    const QString absolute = QFileInfo(e.path).absoluteFilePath();
    // value(0) gives an empty string for an empty list, so a missing entry fails the comparison
    // instead of reading out of range.
    QCOMPARE(e.f.frame->RecentFiles().value(0), absolute);
    const qsizetype listed = e.f.frame->RecentFiles().size();
    QVERIFY(QFile::remove(e.path));
    MenuAction(e.f.frame.get(), "&1 " + absolute)->trigger();
    QCOMPARE(e.f.modals.seen.size(), 2);  // the save question, then why it cannot be opened
    QVERIFY(e.f.modals.seen[1].text.startsWith("Cannot read '"));
    QVERIFY(!e.f.frame->RecentFiles().contains(absolute));
    QCOMPARE(e.f.frame->RecentFiles().size(), listed - 1);
    // The list and the menu are checked separately, because an entry could leave one and stay in
    // the other; MenuAction() gives null when no entry has that text.
    QVERIFY(!MenuAction(e.f.frame.get(), "&1 " + absolute));
  }

  // The mark needs both a job kind that reads into the document and a good result: a failed
  // retrieve brought nothing, and a send changes the logger only.
  void aFinishedJobMarksTheDocument_data() {
    QTest::addColumn<int>("job");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("marked");
    QTest::newRow("retrieve") << int(JobKind::Retrieve) << int(JobOk) << true;
    QTest::newRow("failed retrieve") << int(JobKind::Retrieve) << int(JobNoResponse) << false;
    QTest::newRow("set default") << int(JobKind::SetDefault) << int(JobOk) << true;
    QTest::newRow("send") << int(JobKind::Send) << int(JobOk) << false;
  }
  void aFinishedJobMarksTheDocument() {
    QFETCH(int, job);
    QFETCH(int, status);
    QFETCH(bool, marked);
    FrameFixture f;
    f.document.acceptJobs = true;
    f.document.lastResult.status = status;
    f.frame->StartJob(JobKind(job));
    QVERIFY(f.document.running);
    // The window has looked at the running job a few times.
    const int checked = f.document.runningChecks;
    // Three more polls give the window time to set the mark too early, which the next check would
    // then catch.
    QTRY_VERIFY(f.document.runningChecks >= checked + 3);
    QVERIFY(!f.frame->IsModified());
    f.document.running = false;
    QTRY_VERIFY(!f.frame->JobRunning());  // the window has finished the job
    QCOMPARE(f.frame->IsModified(), marked);
    // Work still queued after the job's end could change the mark late, so the posted events run
    // before it is compared once more.
    QVERIFY(RunPostedEvents());
    QCOMPARE(f.frame->IsModified(), marked);
  }

  // Set Default Config reads the logger's reply into the document: the question says so, and the
  // document counts as changed afterwards, also when the job failed after part of the reply.
  void setDefaultSaysAndMarksThatTheDocumentChanges_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("replied");
    QTest::newRow("done") << int(JobOk) << true;
    QTest::newRow("failed after part of the reply") << int(JobNoResponse) << true;
    QTest::newRow("failed without a reply") << int(JobNoResponse) << false;
  }
  void setDefaultSaysAndMarksThatTheDocumentChanges() {
    QFETCH(int, status);
    QFETCH(bool, replied);
    FrameFixture f;
    f.document.acceptJobs = true;
    f.document.lastResult.status = status;
    f.frame->StartJob(JobKind::SetDefault);
    // The question appears inside StartJob(), and the job is running afterwards, so the fixture's
    // default answer must be the one that goes ahead.
    QCOMPARE(f.modals.seen.size(), 1);
    QCOMPARE(f.modals.seen[0].informativeText,
             QString("Every setting of the logger is replaced by its default value. The settings the logger "
                     "reports back then replace those shown here; the others keep their values."));
    QVERIFY(f.document.running);
    // Plays the part of the logger's reply by changing the configuration while the job runs. In
    // the failed row this change is the only sign that the document is no longer what it was.
    if (replied) f.document.Configuration().Lock()->settings.measInterval = 60;
    f.document.running = false;
    // Either reason is enough: JobNoResponse with a reply gives true, JobNoResponse without one
    // gives false.
    const bool marked = status == int(JobOk) || replied;
    // In the unmarked row this passes at once, perhaps before the window has noticed the end. The
    // comparison after the wait for JobRunning() is the one that counts there.
    QTRY_COMPARE(f.frame->IsModified(), marked);
    QTRY_VERIFY(!f.frame->JobRunning());
    QCOMPARE(f.frame->IsModified(), marked);
  }
};

// Creates the QApplication the widgets need. The moc file is included below because the Q_OBJECT
// class lives in this source file and not in a header.
QTEST_MAIN(UnsavedWorkTest)
#include "test_unsaved_work.moc"
