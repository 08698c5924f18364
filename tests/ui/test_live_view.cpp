// The live page against the emulated logger on a pseudo-terminal, through the real serial code:
// rows from "Default" and "CSV" lines, several blanks, fewer values than columns, a line split
// across reads, failures, and leaving the page.
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <thread>

#include "device/DeviceLink.h"
#include "device/SerialPort.h"
#include "device/serial_pty.h"
#include "logger-sim/LoggerSim.h"
#include "model/SharedConfiguration.h"
#include "ui/LiveView.h"
#include "ui/support/FrameFixture.h"

using namespace strandix;
using namespace strandix::test;
using namespace std::chrono_literals;

namespace {

constexpr int kPort = 7;

// Routes COM7 to a device path for the test, through the ports directory.
class PortRoute {
 public:
  explicit PortRoute(const std::string& device) {
    qputenv("STRANDIX_PORTS_DIR", dir_.path().toLocal8Bit());
    QFile::link(QString::fromStdString(device), dir_.filePath(QStringLiteral("COM%1").arg(kPort)));
  }
  ~PortRoute() { qunsetenv("STRANDIX_PORTS_DIR"); }

 private:
  QTemporaryDir dir_;
};

QStringList Headers(const QTableWidget* list) {
  QStringList headers;
  for (int c = 0; c < list->columnCount(); ++c) headers << list->horizontalHeaderItem(c)->text();
  return headers;
}

QStringList Row(const QTableWidget* list, int row) {
  QStringList cells;
  for (int c = 0; c < list->columnCount(); ++c) {
    const QTableWidgetItem* item = list->item(row, c);
    cells << (item ? item->text() : QString());
  }
  return cells;
}

// Tells the emulated logger to print CSV lines, as a send of "DataFormat 1" would.
void SwitchLoggerToCsv(const LoggerSimulator& logger) {
  CSerialPort port;
  port.Open(logger.SlavePath(), 115200, 0, 8, 0, 0, false);
  for (const char* line : {"Service\r", "DataFormat 1\r", "Exit\r"}) {
    port.WriteEx(line, std::strlen(line));
    std::this_thread::sleep_for(100ms);
  }
  port.Flush();
  port.Close();
}

}  // namespace

class LiveViewTest : public QObject {
  Q_OBJECT

  // Two value columns (TEMP, HUM) and, unless told otherwise, a third one ("Min" of OUT3).
  static CLiveView* ShowLivePage(FrameFixture& f, const std::string& dataFormat, bool third = false) {
    {
      auto config = f.document.Configuration().Lock();
      config->pcLink.comPort = "COM" + std::to_string(kPort);
      config->pcLink.pcBaud = "115200";
      config->settings.dataFormat = dataFormat;
      config->outputs[0].input = "A1";
      config->outputs[0].alias = "TEMP";
      config->outputs[1].input = "A2";
      config->outputs[1].alias = "HUM";
      config->outputs[2].min = third ? 1 : 0;  // input "0", yet a "Min" column
    }
    f.frame->InitialiseAllPages();
    f.frame->SwitchPage(9);
    return f.page<CLiveView>(9);
  }

  static void WaitForReaderEnd(CLiveView* page, FrameFixture& f) {
    QTRY_VERIFY_WITH_TIMEOUT(!page->Measurement()->ReaderAlive(), 10000);
    QVERIFY(!f.document.Link().Port().IsPortOpen());
  }

 private slots:
  void initTestCase() { UseTemporarySettings(); }

  void firstDisplayHasDateTimeAndTheValueColumns() {
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "Default", true);
    QCOMPARE(Headers(page->list), (QStringList{"Date", "Time", "TEMP", "HUM", "Min"}));
    QVERIFY(page->list->showGrid());
    QVERIFY(!page->measure->isEnabled());
    QCOMPARE(page->list->horizontalHeaderItem(2)->textAlignment() & Qt::AlignRight, int(Qt::AlignRight));
  }

  void defaultLinesWithSeveralBlanksBecomeRowsNewestFirst() {
    LoggerSimSettings settings;
    settings.liveInterval = 150ms;
    settings.liveValues = {"   21.5", "65"};
    LoggerSimulator logger(settings);
    logger.Start();
    PortRoute route(logger.SlavePath());
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "Default");
    QTest::mouseClick(page->start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(page->list->rowCount() >= 2, 10000);
    const QStringList top = Row(page->list, 0);
    QVERIFY2(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4}$").match(top[0]).hasMatch(), qPrintable(top[0]));
    QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(top[1]).hasMatch(), qPrintable(top[1]));
    QCOMPARE(top.mid(2), (QStringList{"21.5", "65"}));
    QVERIFY(Row(page->list, 0)[1] >= Row(page->list, 1)[1]);  // newest first
    QVERIFY(page->line->text().endsWith("   21.5 65"));

    QTest::mouseClick(page->stop, Qt::LeftButton);
    WaitForReaderEnd(page, f);
    QCOMPARE(f.document.Link().Busy().Value(), 0u);
  }

  void csvLinesWithFewerValuesThanColumnsRepeatTheLastValue() {
    LoggerSimSettings settings;
    settings.liveInterval = 150ms;
    settings.liveValues = {"1.5", "2.5"};
    LoggerSimulator logger(settings);
    logger.Start();
    SwitchLoggerToCsv(logger);
    PortRoute route(logger.SlavePath());
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "CSV", true);
    QTest::mouseClick(page->start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(page->list->rowCount() >= 1, 10000);
    QCOMPARE(Row(page->list, 0).mid(2), (QStringList{"1.5", "2.5", "2.5"}));
    QTest::mouseClick(page->stop, Qt::LeftButton);
    WaitForReaderEnd(page, f);
  }

  void aLineSplitAcrossReadsIsShownWhenItsEndArrives() {
    testing::PseudoTerminal pty;
    PortRoute route(pty.SlavePath());
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "Default");
    QTest::mouseClick(page->start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.document.Link().Port().IsPortOpen(), 10000);
    QTest::qWait(100);
    pty.Send("15.03.2024 12:00:00 1");
    QTest::qWait(400);  // several reads of the reader pass
    QCOMPARE(page->list->rowCount(), 0);
    QCOMPARE(page->line->text(), QString());
    pty.Send(".5 2.5\r\nnot a date\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(page->line->text(), QString("not a date"), 10000);
    QCOMPARE(page->list->rowCount(), 1);
    QCOMPARE(Row(page->list, 0), (QStringList{"15.03.2024", "12:00:00", "1.5", "2.5"}));
    QTest::mouseClick(page->stop, Qt::LeftButton);
    WaitForReaderEnd(page, f);
  }

  void leavingThePageStopsTheReaderWithANotice() {
    LoggerSimSettings settings;
    settings.liveInterval = 150ms;
    LoggerSimulator logger(settings);
    logger.Start();
    PortRoute route(logger.SlavePath());
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "Default");
    QTest::mouseClick(page->start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(page->list->rowCount() >= 1, 10000);
    f.frame->SwitchPage(7);
    QCOMPARE(f.modals.Texts(), QStringList{"LiveView Stopped"});
    QCOMPARE(f.modals.seen[0].title, QString("Notification"));
    QCOMPARE(f.document.Link().Busy().Value(), 0u);
    WaitForReaderEnd(page, f);
    // The refresh emptied the list.
    QCOMPARE(page->list->rowCount(), 0);
  }

  void startDoesNothingWhileAJobRuns() {
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "Default");
    f.document.Link().Busy().TrySet(BusyRetrieve);
    QTest::mouseClick(page->start, Qt::LeftButton);
    QTest::qWait(100);
    QVERIFY(!page->Measurement()->ReaderAlive());
    QCOMPARE(f.document.Link().Busy().Value(), std::uint32_t(BusyRetrieve));
    f.document.Link().Busy().Clear(BusyRetrieve);
  }

  void aPortThatCannotBeOpenedIsReportedAndStopResets() {
    PortRoute route("/nonexistent/tty-for-live");
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "Default");
    QTest::mouseClick(page->start, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.modals.Texts(),
                              QStringList{"Communication Error. Check PC baud rate setting, please."}, 10000);
    QCOMPARE(f.modals.seen[0].title, QString("Error Message"));
    // Start keeps doing nothing until Stop.
    QCOMPARE(f.document.Link().Busy().Value(), std::uint32_t(BusyLive));
    QTest::mouseClick(page->start, Qt::LeftButton);
    QTest::qWait(100);
    QCOMPARE(f.modals.seen.size(), 1);
    QTest::mouseClick(page->stop, Qt::LeftButton);
    QCOMPARE(f.document.Link().Busy().Value(), 0u);
  }

  void aPortHeldByAnotherProgramIsReported() {
    testing::PseudoTerminal pty;
    CSerialPort holder;
    holder.Open(pty.SlavePath(), 9600, 0, 8, 0, 0, false);
    PortRoute route(pty.SlavePath());
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "Default");
    QTest::mouseClick(page->start, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.modals.Texts(), QStringList{"COM port used by another application"}, 10000);
    QTest::mouseClick(page->stop, Qt::LeftButton);
  }
};

QTEST_MAIN(LiveViewTest)
#include "test_live_view.moc"
