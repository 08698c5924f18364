// The live page against the emulated logger on a pseudo-terminal, through the real serial code:
// rows from "Default" and "CSV" lines, several blanks, fewer values than columns, a line split
// across reads, failures, and leaving the page; the chart of the values, and recording to CSV.
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QLineSeries>
#include <QValueAxis>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <chrono>
#include <functional>
#include <thread>

#include "device/DeviceLink.h"
#include "device/SerialPort.h"
#include "device/serial_pty.h"
#include "logger-sim/LoggerSim.h"
#include "model/SharedConfiguration.h"
#include "ui/LiveChart.h"
#include "ui/LiveView.h"
#include "ui/support/EventWaits.h"
#include "ui/support/FrameFixture.h"

using namespace strandix;
using namespace strandix::test;
using namespace std::chrono_literals;

namespace {

// PortRoute names its link with this number and ShowLivePage stores the same number in the
// configuration, so the page reaches the emulated device only while both use it.
constexpr int kPort = 7;

// Routes COM7 to a device path for the test, through the ports directory.
class PortRoute {
 public:
  // The directory gets a symbolic link named COM7 that points to the device. The link is made even
  // when its target does not exist, which the test of a port that cannot be opened relies on. The
  // environment variable belongs to the whole process, so only one route can be in force at a
  // time.
  explicit PortRoute(const std::string& device) {
    qputenv("STRANDIX_PORTS_DIR", dir_.path().toLocal8Bit());
    QFile::link(QString::fromStdString(device), dir_.filePath(QStringLiteral("COM%1").arg(kPort)));
  }
  // The body runs before dir_ is destroyed, so the variable is gone before the directory it names.
  // The tests declare the route before the frame, which is therefore destroyed while the route
  // still stands.
  ~PortRoute() { qunsetenv("STRANDIX_PORTS_DIR"); }

 private:
  QTemporaryDir dir_;
};

// Each column needs a header item, because the pointer is used without a check.
QStringList Headers(const QTableWidget* list) {
  QStringList headers;
  for (int c = 0; c < list->columnCount(); ++c) headers << list->horizontalHeaderItem(c)->text();
  return headers;
}

QStringList Row(const QTableWidget* list, int row) {
  QStringList cells;
  for (int c = 0; c < list->columnCount(); ++c) {
    const QTableWidgetItem* item = list->item(row, c);
    // A cell without an item becomes an empty string, so the result has one entry per column and
    // its indexes stay aligned with Headers.
    cells << (item ? item->text() : QString());
  }
  return cells;
}

// Tells the emulated logger to print CSV lines, as a send of "DataFormat 1" would.
void SwitchLoggerToCsv(const LoggerSimulator& logger) {
  // This borrows the serial line before the page uses it. The port must be closed again by the
  // time Start is clicked, since the page reports a port that is held elsewhere as an error.
  CSerialPort port;
  OpenEightNoneOne(port, logger.SlavePath(), 115200);
  for (const char* line : {"Service\r", "DataFormat 1\r", "Exit\r"}) {
    port.WriteEx(line, std::strlen(line));
    // The pause after each command gives the simulator's thread time to take it before the next
    // one is sent.
    std::this_thread::sleep_for(100ms);
  }
  port.Flush();
  port.Close();
}

// The text is read as local time, so comparisons with the chart's x values hold in whatever time
// zone the tests run. The result is a whole second, as the text has no milliseconds.
qint64 LocalMilliseconds(const QString& date, const QString& time) {
  return QDateTime(QDate::fromString(date, "dd.MM.yyyy"), QTime::fromString(time, "HH:mm:ss")).toMSecsSinceEpoch();
}

// Every point of a column's line pieces, oldest first.
QList<QPointF> Points(const CLiveChart* chart, int column) {
  // Joining the pieces hides the gaps between them: a column drawn as two pieces of 1 and 2 points
  // gives 3 points here. Tests about gaps look at Segments directly.
  QList<QPointF> points;
  for (const QLineSeries* segment : chart->Segments(column)) points += segment->points();
  return points;
}

// The label must match exactly, including the dots of "Record...". The search covers nested
// widgets too and gives null when nothing matches, so callers check the result before using it.
QPushButton* ButtonLabelled(const QWidget* page, const QString& text) {
  for (QPushButton* button : page->findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

QString FileText(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as empty text. Without the text flag the line ends are not
  // translated, so tests can compare "\r\n" as it was written.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// A chart of three columns on screen, one row a second from 10:00:00, following the newest row.
struct ShownChart {
  // The thirty rows run from 10:00:00 to 10:00:29 and leave the counter at 30. The members are
  // initialised before this body runs, so AddRow can already use all of them.
  ShownChart() {
    chart.SetColumns({"TEMP", "PRESS", "HUM"});
    chart.resize(900, 500);
    chart.show();
    for (int i = 0; i < 30; ++i) AddRow();
  }
  void AddRow() {
    // The time uses the counter before the increment and the values use it afterwards. The first
    // row is therefore 10:00:00 with the values 21, 1001 and 1.
    const QDateTime at = start.addSecs(rows++);
    chart.AddRow({at.toString("dd.MM.yyyy").toStdString(), at.toString("HH:mm:ss").toStdString(),
                  {std::to_string(20 + rows % 5), std::to_string(1000 + rows % 3), std::to_string(rows % 7)}});
  }
  QChartView* view() const { return chart.findChild<QChartView*>("liveChartView"); }
  // A point of the plot area, at the fractions x and y of its width and height, in the view.
  QPoint InPlot(double x, double y) const {
    // The plot area is in the chart's coordinates, so the point passes through the scene to reach
    // the viewport's pixels. The fraction y counts from the top edge downwards.
    const QRectF plot = chart.Chart()->plotArea();
    return view()->mapFromScene(chart.Chart()->mapToScene(
        QPointF(plot.left() + x * plot.width(), plot.top() + y * plot.height())));
  }
  // True when the lines hold exactly the rows of the history inside the time axis' range.
  bool LinesShowTheVisibleRows() const {
    // The expected number comes from the history, with both ends of the range included. Each
    // column must then have that many points, which works because AddRow writes only numbers. The
    // check compares counts and the range of x, not the individual values.
    const qint64 from = chart.TimeAxis()->min().toMSecsSinceEpoch();
    const qint64 to = chart.TimeAxis()->max().toMSecsSinceEpoch();
    qsizetype expected = 0;
    for (std::size_t row = 0; row < chart.Data().Size(); ++row) {
      const qint64 time = chart.Data().TimeAt(row);
      if (time >= from && time <= to) ++expected;
    }
    for (int column = 0; column < 3; ++column) {
      const QList<QPointF> points = Points(&chart, column);
      if (points.size() != expected) return false;
      for (const QPointF& point : points) {
        if (point.x() < qreal(from) || point.x() > qreal(to)) return false;
      }
    }
    return true;
  }

  const QDateTime start{QDate(2024, 3, 15), QTime(10, 0, 0)};
  // This counts the rows added so far, so the newest one lies at start plus rows - 1 seconds.
  int rows = 0;
  CLiveChart chart;
};

}  // namespace

class LiveViewTest : public QObject {
  Q_OBJECT

  // Two value columns (TEMP, HUM) and, unless told otherwise, a third one ("Min" of OUT3).
  static CLiveView* ShowLivePage(FrameFixture& f, const std::string& dataFormat, bool third = false) {
    {
      // The inner block ends the lock before the pages are initialised, and the values must be in
      // place by then because the columns come from them.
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
    // Clicking Stop does not wait for the reader, so this keeps handling events for up to ten
    // seconds until it has ended. A failed check returns from this helper only, and the calling
    // test goes on.
    QTRY_VERIFY_WITH_TIMEOUT(!page->Measurement()->ReaderAlive(), 10000);
    QVERIFY(!f.document.Link().Port().IsPortOpen());
  }

 private slots:
  // Qt Test runs this once before the first test, so the settings are switched before a frame is
  // built.
  void initTestCase() { UseTemporarySettings(); }

  void firstDisplayHasDateTimeAndTheValueColumns() {
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "Default", true);
    QCOMPARE(Headers(page->list), (QStringList{"Date", "Time", "TEMP", "HUM", "Min"}));
    QVERIFY(page->list->showGrid());
    QVERIFY(!page->measure->isEnabled());
    // The alignment is a set of flags. Masking with AlignRight leaves the vertical flags out of
    // the comparison.
    QCOMPARE(page->list->horizontalHeaderItem(2)->textAlignment() & Qt::AlignRight, int(Qt::AlignRight));
  }

  void defaultLinesWithSeveralBlanksBecomeRowsNewestFirst() {
    LoggerSimSettings settings;
    settings.liveInterval = 150ms;
    // The blanks before 21.5 make the logger print several in a row. They must not turn into empty
    // cells, yet the raw line shown by the page keeps them.
    settings.liveValues = {"   21.5", "65"};
    LoggerSimulator logger(settings);
    logger.Start();
    PortRoute route(logger.SlavePath());
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "Default");
    QTest::mouseClick(page->start, Qt::LeftButton);
    // Two rows are needed because the order is checked by comparing the first with the second.
    QTRY_VERIFY_WITH_TIMEOUT(page->list->rowCount() >= 2, 10000);
    const QStringList top = Row(page->list, 0);
    QVERIFY2(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4}$").match(top[0]).hasMatch(), qPrintable(top[0]));
    QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(top[1]).hasMatch(), qPrintable(top[1]));
    QCOMPARE(top.mid(2), (QStringList{"21.5", "65"}));
    // Times of the form HH:mm:ss have a fixed width, so comparing them as text follows the clock.
    // Equal times are allowed, since at 150 ms between lines several rows fall within one second.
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
    // The logger has to print CSV before the page opens the port, because the page is set to
    // expect that format from its first line.
    SwitchLoggerToCsv(logger);
    PortRoute route(logger.SlavePath());
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "CSV", true);
    QTest::mouseClick(page->start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(page->list->rowCount() >= 1, 10000);
    // Two values meet three columns, so the "Min" column gets a second 2.5.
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
    // The reader skips NUL bytes; the transcript shows when it has read them. The first one
    // arrives once the line is set up, the next ones show that the reader has dealt with the
    // bytes before them and read again.
    const Transcript& transcript = f.document.Link().GetTranscript();
    // The transcript writes a NUL byte as the visible text \x00, and counting that text tells how
    // many NULs the reader has received.
    auto nulsRead = [&transcript] { return QString::fromStdString(transcript.Text()).count("RX  \\x00"); };
    // The string is built with an explicit length, because a plain literal would end at the NUL
    // and send nothing.
    pty.Send(std::string(1, '\0'));
    QTRY_COMPARE_WITH_TIMEOUT(nulsRead(), 1, 10000);
    // The cut falls inside the number 1.5. If the page took the end of a read for the end of a
    // line, it would show a row with the value 1.
    pty.Send("15.03.2024 12:00:00 1");
    QTRY_VERIFY_WITH_TIMEOUT(transcript.Text().find("RX  15.03.2024 12:00:00 1") != std::string::npos, 10000);
    for (int read = 2; read <= 3; ++read) {
      pty.Send(std::string(1, '\0'));
      QTRY_COMPARE_WITH_TIMEOUT(nulsRead(), read, 10000);
    }
    QVERIFY(RunPostedEvents());  // what the reader posted to the page has been shown
    QCOMPARE(page->list->rowCount(), 0);
    QCOMPARE(page->line->text(), QString());
    // The rest completes "1" to "1.5" and ends the line. The second line has no date, so it
    // changes the text of the last line but adds no row. Once it is shown, the line before it has
    // been dealt with, and the row count can be checked without waiting.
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
    // The notice and the cleared busy state are checked without waiting, so both must be done by
    // the time SwitchPage returns. The reader itself may take longer, and is waited for
    // afterwards.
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
    // The flag stands in for a running job. Start has to leave it as it is and must not add its
    // own, and the test clears it by hand because no real job will.
    f.document.Link().Busy().TrySet(BusyRetrieve);
    QTest::mouseClick(page->start, Qt::LeftButton);
    QVERIFY(RunPostedEvents());
    QVERIFY(!page->Measurement()->ReaderAlive());
    QCOMPARE(f.document.Link().Busy().Value(), std::uint32_t(BusyRetrieve));
    f.document.Link().Busy().Clear(BusyRetrieve);
  }

  void aPortThatCannotBeOpenedIsReportedAndStopResets() {
    // The link exists but leads nowhere, so opening the port fails.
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
    QVERIFY(RunPostedEvents());
    QCOMPARE(f.modals.seen.size(), 1);
    QTest::mouseClick(page->stop, Qt::LeftButton);
    QCOMPARE(f.document.Link().Busy().Value(), 0u);
  }

  void rowsFromTheLoggerAppearInTheChartWithTheirValuesAndTimes() {
    LoggerSimSettings settings;
    settings.liveInterval = 150ms;
    settings.liveValues = {"21.5", "65"};
    LoggerSimulator logger(settings);
    logger.Start();
    PortRoute route(logger.SlavePath());
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "Default");
    CLiveChart* chart = page->Chart();
    QTest::mouseClick(page->start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(page->list->rowCount() >= 2, 10000);
    QTest::mouseClick(page->stop, Qt::LeftButton);
    WaitForReaderEnd(page, f);
    // Rows the reader posted before it ended may still be queued. Handling them now keeps the list
    // and the chart from changing between the counts below.
    QCoreApplication::processEvents();

    const int rows = page->list->rowCount();
    QCOMPARE(chart->Segments(0).size(), 1);
    QCOMPARE(chart->Segments(0)[0]->name(), QString("TEMP"));
    QCOMPARE(chart->Segments(1)[0]->name(), QString("HUM"));
    const QList<QPointF> temp = Points(chart, 0);
    const QList<QPointF> hum = Points(chart, 1);
    QCOMPARE(temp.size(), rows);
    QCOMPARE(hum.size(), rows);
    // The list shows the newest row first, the chart draws it last.
    for (int r = 0; r < rows; ++r) {
      // The list index is mirrored to match the chart. With 3 rows, point 0 is compared with list
      // row 2 and point 2 with list row 0.
      const QStringList cells = Row(page->list, rows - 1 - r);
      QCOMPARE(qint64(temp[r].x()), LocalMilliseconds(cells[0], cells[1]));
      QCOMPARE(temp[r].y(), 21.5);
      QCOMPARE(hum[r].y(), 65.0);
    }
    // A time 10 ms past the first point still finds that point, so the pointer need not hit it
    // exactly.
    QVERIFY(chart->ValueTip(0, qint64(temp[0].x()) + 10).startsWith("TEMP: 21.5\n"));
  }

  void hidingASeriesHidesItsLineOnly() {
    testing::PseudoTerminal pty;
    PortRoute route(pty.SlavePath());
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "Default");
    QTest::mouseClick(page->start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.document.Link().Port().IsPortOpen(), 10000);
    pty.Send("15.03.2024 12:00:00 1 10\r\n15.03.2024 12:00:01 2 20\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(page->list->rowCount(), 2, 10000);
    auto* humBox = page->findChild<QCheckBox*>("chartSeries1");
    QVERIFY(humBox);
    QCOMPARE(humBox->text(), QString("HUM"));
    humBox->click();
    QVERIFY(!page->Chart()->Segments(1)[0]->isVisible());
    QVERIFY(page->Chart()->Segments(0)[0]->isVisible());
    // A piece begun while the line is hidden stays hidden too.
    pty.Send("15.03.2024 12:00:02 3 x\r\n15.03.2024 12:00:03 4 40\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(page->list->rowCount(), 4, 10000);
    QCOMPARE(page->Chart()->Segments(1).size(), 2);
    QVERIFY(!page->Chart()->Segments(1)[1]->isVisible());
    humBox->click();
    QVERIFY(page->Chart()->Segments(1)[1]->isVisible());
    QTest::mouseClick(page->stop, Qt::LeftButton);
    WaitForReaderEnd(page, f);
  }

  void aValueThatIsNotANumberLeavesAGap() {
    testing::PseudoTerminal pty;
    PortRoute route(pty.SlavePath());
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "Default");
    QTest::mouseClick(page->start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.document.Link().Port().IsPortOpen(), 10000);
    // The dashes in the second row break TEMP into a piece with the single point 1 and a piece
    // with 3 and 4. HUM has a number in each row and stays one piece of four points. The list
    // shows all four rows, gap or not.
    pty.Send(
        "15.03.2024 12:00:00 1 5\r\n15.03.2024 12:00:01 ----- 6\r\n15.03.2024 12:00:02 3 7\r\n"
        "15.03.2024 12:00:03 4 8\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(page->list->rowCount(), 4, 10000);
    const CLiveChart* chart = page->Chart();
    QCOMPARE(chart->Segments(0).size(), 2);
    QCOMPARE(chart->Segments(0)[0]->points(), (QList<QPointF>{{qreal(LocalMilliseconds("15.03.2024", "12:00:00")), 1}}));
    QCOMPARE(chart->Segments(0)[1]->count(), 2);
    QCOMPARE(chart->Segments(0)[1]->at(0).y(), 3.0);
    QCOMPARE(chart->Segments(1).size(), 1);
    QCOMPARE(chart->Segments(1)[0]->count(), 4);
    QTest::mouseClick(page->stop, Qt::LeftButton);
    WaitForReaderEnd(page, f);
  }

  void theLinesHoldOnlyTheVisibleMinutesWhileTheHistoryKeepsEveryRow() {
    CLiveChart chart;
    chart.SetColumns({"V"});
    auto* window = chart.findChild<QComboBox*>("chartWindow");
    window->setCurrentIndex(window->findData(1));
    // Setting the index from code does not emit activated, which Qt keeps for choices made by the
    // user, so the test emits it itself.
    emit window->activated(window->currentIndex());
    QCOMPARE(chart.WindowMinutes(), 1);
    const QDateTime start(QDate(2024, 3, 15), QTime(10, 0, 0));
    // One row a second for 3000 seconds ends at 10:49:59.
    for (int second = 0; second < 3000; ++second) {
      const QDateTime at = start.addSecs(second);
      chart.AddRow({at.toString("dd.MM.yyyy").toStdString(), at.toString("HH:mm:ss").toStdString(),
                    {std::to_string(second % 7)}});
    }
    QCOMPARE(chart.Data().Size(), std::size_t(3000));
    const QList<QPointF> points = Points(&chart, 0);
    // The range runs from second 2939 to second 2999, which makes 61 rows.
    QCOMPARE(points.size(), 61);  // the last minute, both ends included
    // The last value is 2999 % 7. Since 7 * 428 is 2996, that is 3.
    QCOMPARE(points.last().y(), 2999.0 - 7 * 428);
    // Panning back shows older rows from the history; "Follow latest" comes back to the newest.
    const qint64 earlier = start.addSecs(600).toMSecsSinceEpoch();
    // Changing the axis directly has the effect of a pan: following ends, and the lines are
    // refilled a little later, hence the waiting check. Seconds 600 to 630 give 31 points.
    chart.TimeAxis()->setRange(QDateTime::fromMSecsSinceEpoch(earlier), QDateTime::fromMSecsSinceEpoch(earlier + 30'000));
    QVERIFY(!chart.Following());
    QTRY_COMPARE(Points(&chart, 0).size(), 31);
    QCOMPARE(qint64(Points(&chart, 0).first().x()), earlier);
    chart.AddRow({"15.03.2024", "10:50:00", {"1"}});
    QCOMPARE(Points(&chart, 0).size(), 31);  // a new row outside the view leaves it as it is
    chart.findChild<QCheckBox*>("chartFollow")->click();
    QVERIFY(chart.Following());
    // The row added at 10:50:00 is second 3000. It went into the history while the view was
    // elsewhere, and following brings it into the lines.
    QCOMPARE(qint64(Points(&chart, 0).last().x()), start.addSecs(3000).toMSecsSinceEpoch());
  }

  // Zooming and panning change the time axis from inside Qt Charts' own handling of the gesture;
  // the lines follow once that handling is over, while rows keep arriving.
  void theUserCanZoomAndPanWhileRowsArrive_data() {
    QTest::addColumn<QString>("gesture");
    for (const char* gesture : {"left drag", "right click", "wheel in", "wheel out", "arrow keys", "plus and minus",
                                "middle drag"}) {
      QTest::newRow(gesture) << QString(gesture);
    }
  }
  void theUserCanZoomAndPanWhileRowsArrive() {
    QFETCH(QString, gesture);
    ShownChart shown;
    QChartView* view = shown.view();
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowExposed(&shown.chart));
    QWidget* surface = view->viewport();
    // Qt Charts walks the lines' ranges while it handles a gesture: none of them may go away
    // before the handling is over.
    bool linesKept = true;
    // The pointers are collected before the step and turn null if their line is deleted during it.
    // The result goes into a flag that is checked at the end, because a failing QVERIFY in here
    // would leave only the lambda and let the test go on.
    const auto during = [&](const std::function<void()>& step) {
      QList<QPointer<QLineSeries>> lines;
      for (int column = 0; column < 3; ++column) {
        for (QLineSeries* segment : shown.chart.Segments(column)) lines << segment;
      }
      step();
      for (const QPointer<QLineSeries>& line : lines) linesKept = linesKept && !line.isNull();
    };
    const auto wheel = [&](int delta) {
      during([&] {
        // The event is built by hand and sent directly, so it has been fully handled when
        // sendEvent returns and the lines can be checked at once. A delta of 120 is one notch of a
        // usual mouse wheel.
        QWheelEvent event(shown.InPlot(0.5, 0.5), surface->mapToGlobal(shown.InPlot(0.5, 0.5)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(surface, &event);
      });
    };
    const auto key = [&](Qt::Key pressed) { during([&] { QTest::keyClick(view, pressed); }); };
    const auto mouse = [&](QTest::MouseAction action, Qt::MouseButton button, QPoint at) {
      during([&] {
        if (action == QTest::MouseMove) {
          QTest::mouseMove(surface, at);
        } else {
          QTest::mouseEvent(action, surface, button, Qt::NoModifier, at);
        }
      });
    };
    if (gesture == "left drag") {
      mouse(QTest::MousePress, Qt::LeftButton, shown.InPlot(0.3, 0.5));
      mouse(QTest::MouseMove, Qt::LeftButton, shown.InPlot(0.5, 0.5));
      mouse(QTest::MouseMove, Qt::LeftButton, shown.InPlot(0.95, 0.5));
      mouse(QTest::MouseRelease, Qt::LeftButton, shown.InPlot(0.95, 0.5));
    } else if (gesture == "right click") {
      mouse(QTest::MouseClick, Qt::RightButton, shown.InPlot(0.5, 0.5));
    } else if (gesture == "wheel in") {
      wheel(120);
    } else if (gesture == "wheel out") {
      wheel(-120);
    } else if (gesture == "arrow keys") {
      key(Qt::Key_Left);
      // A row arrives between the two opposite keys, when the view no longer follows.
      shown.AddRow();
      key(Qt::Key_Right);
    } else if (gesture == "plus and minus") {
      key(Qt::Key_Plus);
      shown.AddRow();
      key(Qt::Key_Minus);
    } else {
      mouse(QTest::MousePress, Qt::MiddleButton, shown.InPlot(0.6, 0.5));
      mouse(QTest::MouseMove, Qt::MiddleButton, shown.InPlot(0.4, 0.5));
      // This row arrives while the button is still held, in the middle of the pan.
      shown.AddRow();
      mouse(QTest::MouseMove, Qt::MiddleButton, shown.InPlot(0.3, 0.5));
      mouse(QTest::MouseRelease, Qt::MiddleButton, shown.InPlot(0.3, 0.5));
    }
    QVERIFY(linesKept);
    // Each gesture must end following, including the pairs that move one way and then back.
    QVERIFY(!shown.chart.Following());
    for (int i = 0; i < 5; ++i) shown.AddRow();
    QTRY_VERIFY(shown.LinesShowTheVisibleRows());
    // "Follow latest" brings the newest rows back.
    shown.chart.findChild<QCheckBox*>("chartFollow")->click();
    shown.AddRow();
    QTRY_VERIFY(shown.LinesShowTheVisibleRows());
    // By now there are 36 rows, or 37 when the gesture added one itself, so the newest lies at
    // 10:00:35 or 10:00:36.
    QCOMPARE(qint64(Points(&shown.chart, 0).last().x()), shown.start.addSecs(shown.rows - 1).toMSecsSinceEpoch());
  }

  void eachSeriesCanHaveItsOwnAxis() {
    CLiveChart chart;
    chart.SetColumns({"TEMP", "PRESS"});
    chart.AddRow({"15.03.2024", "12:00:00", {"20", "1000"}});
    chart.AddRow({"15.03.2024", "12:00:01", {"22", "1010"}});
    chart.findChild<QCheckBox*>("chartOwnAxes")->click();
    // The value axis is taken as the last one attached, with the time axis before it. If the last
    // one were of another type the cast would give null, which is checked before the ranges are
    // read.
    const auto* tempAxis = qobject_cast<QValueAxis*>(chart.Segments(0)[0]->attachedAxes().last());
    const auto* pressAxis = qobject_cast<QValueAxis*>(chart.Segments(1)[0]->attachedAxes().last());
    QVERIFY(tempAxis && pressAxis && tempAxis != pressAxis);
    // The bounds show that each axis fits its own values. A shared axis would have to reach from
    // 20 to 1010 and would fail both the limit of 100 here and that of 900 below.
    QVERIFY(tempAxis->min() < 20 && tempAxis->max() > 22 && tempAxis->max() < 100);
    QVERIFY(pressAxis->min() < 1000 && pressAxis->max() > 1010 && pressAxis->min() > 900);
  }

  void recordingWritesTheHeaderAndEveryRowUntilStop() {
    testing::PseudoTerminal pty;
    PortRoute route(pty.SlavePath());
    QTemporaryDir dir;
    const QString path = dir.filePath("visit.csv");
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "Default");
    QTest::mouseClick(page->start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.document.Link().Port().IsPortOpen(), 10000);
    // "Record..." asks for the file.
    f.modals.answerDialog = [path](QWidget* widget) {
      auto* dialog = qobject_cast<QDialog*>(widget);
      auto* files = qobject_cast<QFileDialog*>(widget);
      QVERIFY(files);
      files->selectFile(path);
      dialog->accept();
    };
    QPushButton* record = ButtonLabelled(page, "Record...");
    QVERIFY(record && record->isEnabled());
    QTest::mouseClick(record, Qt::LeftButton);
    QVERIFY(page->Recording());
    QVERIFY(!record->isEnabled());
    // The values test the quoting: 1,5 is put in quotes because of its comma, and the quotes
    // around x are doubled inside another pair. The line without a date gives no row and is not
    // recorded.
    pty.Send("15.03.2024 12:00:00 21.5 1,5\r\nnot a date\r\n15.03.2024 12:00:01 21.6 \"x\"\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(page->list->rowCount(), 2, 10000);
    // On the disk while the recording goes on.
    QCOMPARE(FileText(path),
             QString("DateTime,Date,Time,TEMP,HUM\r\n"
                     "2024-03-15T12:00:00,15.03.2024,12:00:00,21.5,\"1,5\"\r\n"
                     "2024-03-15T12:00:01,15.03.2024,12:00:01,21.6,\"\"\"x\"\"\"\r\n"));
    QTest::mouseClick(page->stop, Qt::LeftButton);
    QVERIFY(!page->Recording());
    WaitForReaderEnd(page, f);
    // Three line ends are the header and two rows, so stopping adds nothing to the file.
    QCOMPARE(FileText(path).count("\r\n"), 3);
  }

  void leavingThePageEndsTheRecording() {
    LoggerSimSettings settings;
    settings.liveInterval = 150ms;
    LoggerSimulator logger(settings);
    logger.Start();
    PortRoute route(logger.SlavePath());
    QTemporaryDir dir;
    const QString path = dir.filePath("visit.csv");
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "Default");
    QTest::mouseClick(page->start, Qt::LeftButton);
    QVERIFY(page->StartRecording(path));
    QTRY_VERIFY_WITH_TIMEOUT(page->list->rowCount() >= 1, 10000);
    // The count is taken before leaving the page, and the file may hold more rows than that, so it
    // is only a lower limit below.
    const int recorded = page->list->rowCount();
    f.frame->SwitchPage(7);
    QVERIFY(!page->Recording());
    // The notice keeps its text and says what became of the recording.
    QCOMPARE(f.modals.Texts(), QStringList{"LiveView Stopped"});
    QCOMPARE(f.modals.seen[0].detailedText, "Recording to " + path + " stopped");
    WaitForReaderEnd(page, f);
    // The rows recorded until then stay in the file: the header and at least those listed.
    const QStringList lines = FileText(path).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QString("DateTime,Date,Time,TEMP,HUM"));
    QVERIFY2(lines.size() >= 1 + recorded, qPrintable(FileText(path)));
  }

  // A recording with a long file name keeps the page as wide as the window, also on an 800-pixel
  // screen: every button stays in view, and the note shows the whole path as its tooltip.
  void aRecordingKeepsThePageWithinTheWindow_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("1024 pixels") << 1024;
    QTest::newRow("800 pixels") << 800;
  }
  void aRecordingKeepsThePageWithinTheWindow() {
    QFETCH(int, width);
    QTemporaryDir dir;
    // The name has 94 characters, far wider than the space beside the buttons, so showing it in
    // full would widen the page.
    const QString path = dir.filePath(QString(90, 'w') + ".csv");
    FrameFixture f;
    f.frame->resize(width, 600);
    CLiveView* page = ShowLivePage(f, "Default");
    QVERIFY(page->StartRecording(path));
    page->running->show();  // as while the reader listens
    // Only pending layout requests are delivered, which puts the note in its final place without
    // running the other queued events.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // the note laid out
    // A maximum of 0 means there is nothing to scroll to sideways, so the content is no wider than
    // the viewport.
    QCOMPARE(page->horizontalScrollBar()->maximum(), 0);
    const QRect view = page->viewport()->rect();
    for (const char* text : {"Record...", "Stop recording", "Save Chart As..."}) {
      QPushButton* button = ButtonLabelled(page, text);
      QVERIFY(button);
      // The button's position is translated to the viewport's coordinates, and its whole rectangle
      // must lie inside, not just a corner.
      const QRect shown(button->mapTo(page->viewport(), QPoint(0, 0)), button->size());
      QVERIFY2(view.contains(shown), text);
    }
    auto* note = page->findChild<QLabel*>("liveRecordingNote");
    QVERIFY(note);
    QCOMPARE(note->toolTip(), path);
    page->StopRecording();
  }

  void aRecordingThatCannotBeCreatedIsReported() {
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "Default");
    // The parent directory does not exist, so the file cannot be created. Exactly one message must
    // appear, and the page must not think it is recording.
    QVERIFY(!page->StartRecording("/nonexistent/dir/visit.csv"));
    QVERIFY(!page->Recording());
    QCOMPARE(f.modals.seen.size(), 1);
  }

  void saveChartWritesAPicture() {
    QTemporaryDir dir;
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "Default");
    // The rows go straight into the chart, so this test needs neither a port nor a reader.
    page->Chart()->AddRow({"15.03.2024", "12:00:00", {"1", "2"}});
    page->Chart()->AddRow({"15.03.2024", "12:00:01", {"3", "1"}});
    // HUM hidden: the picture shows TEMP alone, and so does its legend.
    page->findChild<QCheckBox*>("chartSeries1")->click();
    const QString path = dir.filePath("chart.png");
    QVERIFY(page->SaveChart(path));
    const QImage image(path);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 100 && image.height() > 100);
    QVERIFY(!page->SaveChart("/nonexistent/dir/chart.png"));

    // Below the chart a legend names each line shown, with its colour.
    const QWidget* view = page->Chart()->findChild<QWidget*>("liveChartView");
    const int chartHeight = qRound(view->height() * image.devicePixelRatio());
    QVERIFY(image.height() > chartHeight);
    // The line's colour is read from the middle of its check box icon, at pixel 6,6 of 12. The
    // search covers only the part of the picture below the chart, so the drawn line itself cannot
    // count as a legend entry. PNG is lossless, so an exact comparison of colours works.
    const auto legendHas = [&](int column) {
      const QColor colour = page->findChild<QCheckBox*>(QStringLiteral("chartSeries%1").arg(column))
                                ->icon().pixmap(12).toImage().pixelColor(6, 6);
      for (int y = chartHeight; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          if (image.pixelColor(x, y) == colour) return true;
        }
      }
      return false;
    };
    QVERIFY(legendHas(0));
    QVERIFY(!legendHas(1));
  }

  void aPortHeldByAnotherProgramIsReported() {
    testing::PseudoTerminal pty;
    CSerialPort holder;
    // The holder keeps the port open until the test ends. The page must tell this case from a port
    // that cannot be opened at all, which has a different message.
    OpenEightNoneOne(holder, pty.SlavePath(), 9600);
    PortRoute route(pty.SlavePath());
    FrameFixture f;
    CLiveView* page = ShowLivePage(f, "Default");
    QTest::mouseClick(page->start, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.modals.Texts(), QStringList{"COM port used by another application"}, 10000);
    QTest::mouseClick(page->stop, Qt::LeftButton);
  }
};

// The macro supplies a main function that creates the application and runs the slots. The moc file
// is included because the class with Q_OBJECT is defined in this source file rather than in a
// header.
QTEST_MAIN(LiveViewTest)
#include "test_live_view.moc"
