// Pages built when they are first shown: the window starts with the first page alone, and a page
// built later shows, stores and saves the configuration exactly as if it had been there all along.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sstream>

#include "device/DeviceLink.h"
#include "model/SharedConfiguration.h"
#include "script/ScriptParser.h"
#include "ui/AnalogView.h"
#include "ui/DigitalView.h"
#include "ui/EwsView.h"
#include "ui/support/EventWaits.h"
#include "ui/support/FrameFixture.h"

using namespace strandix;
using namespace strandix::test;

namespace {

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

int BuiltPages(const CMainFrame& frame) { return frame.findChildren<CPageView*>().size(); }

}  // namespace

class LazyPagesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { UseTemporarySettings(); }

  void onlyTheFirstPageIsBuiltAtStartUp() {
    FrameFixture f;
    QCOMPARE(BuiltPages(*f.frame), 1);
    f.frame->SwitchPage(6);
    QCOMPARE(BuiltPages(*f.frame), 2);
    f.frame->SwitchPage(1);
    f.frame->SwitchPage(6);
    QCOMPARE(BuiltPages(*f.frame), 2);  // built once
  }

  void theStartUpProbesThePortsAfterTheFirstPaint() {
    TestDocument document;
    document.sensors = {Sensor("analog", "PT100", {1})};
    CMainFrame frame(document);
    QVERIFY(frame.StartDocument());
    QVERIFY(frame.ProbePending());
    QCOMPARE(document.probeCount, 0);
    auto* analog = qobject_cast<CAnalogView*>(frame.Page(1));
    QCOMPARE(analog->PcCom()->comPort()->count(), 0);
    // While the live reader holds the port, the probe waits for it rather than the window.
    QVERIFY(document.Link().Busy().TrySet(BusyLive));
    QSignalSpy painted(&frame, &CMainFrame::firstPainted);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // The first paint's try runs before the signal; another paint tries again.
    QTRY_COMPARE(painted.size(), 1);
    QCOMPARE(document.probeCount, 0);
    frame.repaint();
    QVERIFY(RunPostedEvents());
    QCOMPARE(document.probeCount, 0);
    document.Link().Busy().Clear(BusyLive);
    QTRY_COMPARE(document.probeCount, 1);
    QVERIFY(!frame.ProbePending());
    // The first page now lists what a New in one step would have shown.
    QCOMPARE(Items(analog->PcCom()->comPort()), (QStringList{"COM1", "COM10", "COM2"}));
    QCOMPARE(Items(analog->row(0).sensor), QStringList{"PT100"});
    QVERIFY(!frame.IsModified());
    frame.SwitchPage(2);
    QCOMPARE(Items(frame.Page(2)->PcCom()->comPort()), (QStringList{"COM1", "COM10", "COM2"}));
    QCOMPARE(document.probeCount, 1);
  }

  void theWindowSaysOnceThatItHasBeenPainted() {
    TestDocument document;
    CMainFrame frame(document);
    QVERIFY(frame.StartDocument());
    // A control of the first page counts its paints.
    QWidget* measure = qobject_cast<CAnalogView*>(frame.Page(1))->row(0).measure;
    PaintCounter counter;
    measure->installEventFilter(&counter);
    QSignalSpy painted(&frame, &CMainFrame::firstPainted);
    int paintsAtSignal = -1;
    connect(&frame, &CMainFrame::firstPainted, this, [&] { paintsAtSignal = counter.paints; });
    frame.show();
    QTRY_COMPARE(painted.size(), 1);
    QVERIFY(paintsAtSignal >= 1);  // the page had been painted when the signal came
    frame.repaint();
    QVERIFY(RunPostedEvents());
    QCOMPARE(painted.size(), 1);
  }

  void aPageBuiltLateShowsTheDocumentAndStoresItsEdits() {
    FrameFixture f;
    {
      auto config = f.document.Configuration().Lock();
      config->digital[2].measure = 1;
      config->digital[2].type = "COUNT";
      config->pcLink.comPort = "COM10";
    }
    // The first page's edit is stored on leaving it, before the new page reads the document.
    f.frame->Page(1)->PcCom()->comPort()->setEditText("COM2");
    f.frame->SwitchPage(2);
    auto* digital = f.page<CDigitalView>(2);
    QVERIFY(digital->row(2).measure->isChecked());
    QCOMPARE(digital->row(2).type->currentText(), QString("COUNT"));
    QCOMPARE(digital->PcCom()->comPort()->currentText(), QString("COM2"));
    QCOMPARE(digital->PcCom()->comPort()->findText("COM10"), 1);  // the probed ports are listed

    digital->row(2).measure->click();  // as the user does
    f.frame->SwitchPage(1);
    QVERIFY(f.frame->IsModified());
    auto config = f.document.Configuration().Lock();
    QCOMPARE(config->digital[2].measure, 0);
    QCOMPARE(config->digital[2].type, std::string("COUNT"));
  }

  void aRetrieveWhilePagesAreUnbuiltShowsTheRetrievedValuesWhenThePageIsShown() {
    FrameFixture f;
    f.document.acceptJobs = true;
    QTest::mouseClick(f.frame->Page(1)->PcCom()->retrieveButton(), Qt::LeftButton);
    QVERIFY(f.document.running);
    // Pages built while the job runs have their job buttons disabled too.
    QVERIFY(!f.frame->Page(6)->PcCom()->retrieveButton()->isEnabled());
    {
      // What the logger sent arrives in the configuration while page 6 is not built.
      auto config = f.document.Configuration().Lock();
      config->ews[3].type = "DOOR";
      config->ews[3].notify[15] = 1;
      config->smsNumbers[4] = "+4312345";
    }
    f.document.running = false;
    QTRY_VERIFY(f.frame->Page(6)->PcCom()->retrieveButton()->isEnabled());
    f.frame->SwitchPage(6);
    auto* ews = f.page<CEwsView>(6);
    QCOMPARE(ews->row(3).type->currentText(), QString("DOOR"));
    QVERIFY(ews->row(3).notify[15]->isChecked());
    QCOMPARE(ews->phoneNumber(4)->text(), QString("+4312345"));
  }

  void saveWithUnbuiltPagesWritesTheDocumentsValues() {
    QTemporaryDir dir;
    const QString before = dir.filePath("before.txt");
    const QString after = dir.filePath("after.txt");
    FrameFixture f;
    {
      auto config = f.document.Configuration().Lock();
      config->ews[0].type = "RG1H";
      config->ews[0].measInterval = "60";
      config->digital[7].type = "COUNT";
      config->smsNumbers[15] = "+49111";
    }
    QVERIFY(f.frame->SaveDocument(before));
    QCOMPARE(BuiltPages(*f.frame), 1);
    LoggerConfiguration saved;
    {
      std::istringstream in(FileBytes(before).toStdString());
      QVERIFY(ReadSetupLines(in, saved));
    }
    QCOMPARE(saved.ews[0].type, std::string("RG1H"));
    QCOMPARE(saved.ews[0].measInterval, std::string("60"));
    QCOMPARE(saved.digital[7].type, std::string("COUNT"));
    QCOMPARE(saved.smsNumbers[15], std::string("+49111"));

    // Building every page and storing it without an edit changes nothing of the file.
    for (int n = 2; n <= kPageCount; ++n) f.frame->SwitchPage(n);
    f.frame->SwitchPage(1);
    QCOMPARE(BuiltPages(*f.frame), kPageCount);
    QVERIFY(f.frame->SaveDocument(after));
    QCOMPARE(FileBytes(after), FileBytes(before));
  }

  void newAndOpenReachPagesBuiltLater() {
    QTemporaryDir dir;
    const QString path = dir.filePath("setup.txt");
    FrameFixture f;
    {
      auto config = f.document.Configuration().Lock();
      config->ews[1].type = "WL2";
    }
    QVERIFY(f.frame->SaveDocument(path));
    QVERIFY(f.frame->NewDocument());
    QVERIFY(f.frame->OpenDocument(path));
    f.frame->SwitchPage(6);
    QCOMPARE(f.page<CEwsView>(6)->row(1).type->currentText(), QString("WL2"));
    // A page built before New shows the new configuration.
    QVERIFY(f.frame->NewDocument());
    QCOMPARE(f.page<CEwsView>(6)->row(1).type->currentText(), QString("NONE"));
  }
};

QTEST_MAIN(LazyPagesTest)
#include "test_lazy_pages.moc"
