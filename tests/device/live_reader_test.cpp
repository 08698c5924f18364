// The live reader's line cutting, row splitting and columns, and its run over a scripted link.
#include <gtest/gtest.h>


#include <condition_variable>
#include <cstring>
#include <optional>
#include <thread>
#include <deque>
#include <mutex>

#include "device/DeviceLink.h"
#include "device/Jobs.h"
#include "device/LiveReader.h"
#include "model/SharedConfiguration.h"

namespace strandix {
namespace {

// ---- value columns -------------------------------------------------------------------------

TEST(LiveColumns, AliasAndStatisticsColumnsInRowOrder) {
  // Each row gives its alias column first, then one column per set flag, so row 0 with flags 1, 0,
  // 1, 0 becomes "TEMP", "Min", "Stdev". Rows that keep input "0" and set no flag add nothing.
  std::array<OutputChannel, kOutputRows> outputs{};
  for (auto& output : outputs) output.input.assign(1, '0');  // assign(): = "0" trips a false -Wrestrict of GCC 12
  outputs[0] = {"A1_PT100", 1, 0, 1, 0, "P1", "TEMP"};
  outputs[1] = {"0", 1, 1, 0, 0, "P1", "UNUSED"};  // input "0": no alias column, yet "Min", "Max"
  outputs[5] = {"D2", 0, 0, 0, 0, "P1", "RAIN"};
  outputs[11] = {"A3", 0, 0, 0, 0, "P1", ""};  // no alias: headed by its output name
  EXPECT_EQ(BuildLiveValueColumns(outputs),
            (std::vector<std::string>{"TEMP", "Min", "Stdev", "Min", "Max", "RAIN", "OUT12"}));
}

// ---- the date test -------------------------------------------------------------------------

TEST(LiveDate, LinesThatStartWithADate) {
  struct Case {
    const char* line;
    bool dated;
  };
  // Day and month may have one digit and the year two, as in "1.3.24 x", and nothing need follow
  // the date. A missing year, dashes instead of dots or a character before the day makes the line
  // undated.
  const Case cases[] = {
      {"15.03.2024 12:00:00 1.5", true}, {"1.3.24 x", true},   {"15.03.2024", true},
      {"15.03.", false},                 {"Time 12:00", false}, {"", false},
      {"15-03-2024 1", false},           {"a15.03.2024", false},
  };
  for (const Case& c : cases) EXPECT_EQ(StartsWithLiveDate(c.line), c.dated) << c.line;
}

// ---- row splitting -------------------------------------------------------------------------

struct SplitCase {
  const char* name;
  const char* line;
  const char* format;
  // The number of value columns wanted. It alone fixes the size of the expected values, however
  // many the line holds.
  std::size_t columns;
  LiveRow expected;
};
// How a case is named in test listings and failure reports.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class LiveSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LiveSplit, FillsTheColumns) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(SplitLiveRow(c.line, c.format, c.columns), c.expected);
}

// Surplus values are cut off, and missing ones are filled with the last piece found: two values in
// four columns give 1.5, 2.5, 2.5, 2.5. A line without a separator has no date or time, and its
// whole text lands in each value column. For CSV, blanks before a value go but those inside it
// stay. A format name other than "CSV" splits at blanks, and a run of blanks counts as one
// separator.
INSTANTIATE_TEST_SUITE_P(
    Rows, LiveSplit,
    ::testing::Values(
        SplitCase{"DefaultSingleBlanks", "15.03.2024 12:00:00 1.5 2.5", "Default", 2,
                  {"15.03.2024", "12:00:00", {"1.5", "2.5"}}},
        SplitCase{"DefaultSeveralBlanks", "15.03.2024 12:00:00   1.5     2.5", "Default", 2,
                  {"15.03.2024", "12:00:00", {"1.5", "2.5"}}},
        SplitCase{"FewerValuesThanColumns", "15.03.2024 12:00:00 1.5 2.5", "Default", 4,
                  {"15.03.2024", "12:00:00", {"1.5", "2.5", "2.5", "2.5"}}},
        SplitCase{"MoreValuesThanColumns", "15.03.2024 12:00:00 1 2 3", "Default", 2,
                  {"15.03.2024", "12:00:00", {"1", "2"}}},
        SplitCase{"Csv", "15.03.2024,12:00:00,1.5,-2", "CSV", 2,
                  {"15.03.2024", "12:00:00", {"1.5", "-2"}}},
        SplitCase{"CsvBlanksBeforeValues", "15.03.2024,12:00:00, 1.5,  -2", "CSV", 2,
                  {"15.03.2024", "12:00:00", {"1.5", "-2"}}},
        SplitCase{"CsvKeepsBlanksInsideValues", "15.03.2024,12:00:00,1 5", "CSV", 1,
                  {"15.03.2024", "12:00:00", {"1 5"}}},
        SplitCase{"NoSeparatorAtAll", "15.03.2024", "Default", 2, {"", "", {"15.03.2024", "15.03.2024"}}},
        SplitCase{"NoValueColumns", "15.03.2024 12:00 1", "Default", 0, {"15.03.2024", "12:00", {}}},
        SplitCase{"OtherFormatSplitsAtBlanks", "15.03.2024 12:00 7", "JSON", 1, {"15.03.2024", "12:00", {"7"}}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// ---- line cutting --------------------------------------------------------------------------

TEST(LiveTextCutting, ALineSplitAcrossReadsComesOutWhenItsEndArrives) {
  LiveText text;
  text.Append("15.03.2024 12:0");
  EXPECT_TRUE(text.TakeCompleteLines().empty());
  // A CR alone does not complete the line, as its LF may still be on the way in the next read.
  text.Append("0:00 1.5\r");
  EXPECT_TRUE(text.TakeCompleteLines().empty());
  // The LF completes the first line, while "15.03" stays pending and is joined with ".2024 x" from
  // the next read.
  text.Append("\n15.03");
  EXPECT_EQ(text.TakeCompleteLines(), std::vector<std::string>{"15.03.2024 12:00:00 1.5"});
  text.Append(".2024 x\r\n");
  EXPECT_EQ(text.TakeCompleteLines(), std::vector<std::string>{"15.03.2024 x"});
}

TEST(LiveTextCutting, SeveralLinesInOneReadAreTrimmed) {
  LiveText text;
  // The line end at the very start closes an empty line, which must not appear among the results.
  text.Append("\r\n  first  \r\nsecond\t\r\nrest");
  EXPECT_EQ(text.TakeCompleteLines(), (std::vector<std::string>{"first", "second"}));
  // The cut takes the CR but leaves the LF at the head of the pending text. Trimming removes it
  // when the next line is taken, so Pending() may begin with an LF that belongs to no line.
  EXPECT_EQ(text.Pending(), "\nrest");
}

TEST(LiveTextCutting, AnOverlongUnfinishedLineIsDroppedUpToTheNextLineEnd) {
  LiveText text;
  const std::string block(LiveText::kLongestLiveLine, 'x');
  text.Append(block);
  EXPECT_FALSE(text.DropOverlongLine());  // exactly the longest line is kept
  // Now one character is over the limit, and the line still has no full CR LF.
  text.Append("x\r");
  EXPECT_TRUE(text.DropOverlongLine());
  EXPECT_EQ(text.Pending(), "\r");  // the CR may begin the line end
  // The second call returns false, so a caller that reports each true result reports a dropped
  // line once, even though its rest is still arriving.
  EXPECT_FALSE(text.DropOverlongLine());
  text.Append(block);  // the rest of the dropped line
  // While the rest of the line is being skipped, the pending text stays at one character at most
  // instead of growing with the input.
  EXPECT_LE(text.Pending().size(), 1u);
  // The line end comes in two reads here. "tail" still belongs to the dropped line, and only the
  // LF of the next read ends the skipping, so the dated line is the first one to come out.
  text.Append("tail\r");
  text.Append("\n15.03.2024 12:00:00 1.5\r\n");
  EXPECT_EQ(text.TakeCompleteLines(), std::vector<std::string>{"15.03.2024 12:00:00 1.5"});
}

TEST(LiveTextCutting, ALineEndSplitAfterTheDropEndsTheSkipping) {
  LiveText text;
  // The CR arrives together with the overlong text and has to survive the drop. Without it the
  // following LF would not form a line end, and "next" would be skipped as part of the dropped
  // line.
  text.Append(std::string(LiveText::kLongestLiveLine + 1, 'x') + "\r");
  EXPECT_TRUE(text.DropOverlongLine());
  text.Append("\nnext\r\n");
  EXPECT_EQ(text.TakeCompleteLines(), std::vector<std::string>{"next"});
}

// ---- the reader over a scripted link -------------------------------------------------------

// A serial link that hands out scripted chunks, one per read, and records how it was used.
class ScriptedLiveLink : public SerialLink {
 public:
  void Open(int port, std::uint32_t baud, Parity, std::uint8_t, StopBits, FlowControl, bool) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Thrown before any state changes, so a failed open leaves the port closed and does not count
    // in opens.
    if (failOpen) throw CSerialException(openError, "scripted failure");
    // Opening a port that is still open is only recorded here, because it may happen on the
    // reader's thread. The tests check the flag after Join.
    if (open_) doubleOpen = true;
    open_ = true;
    openedPort = port;
    openedBaud = baud;
    ++opens;
  }
  void Close() override {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
  }
  bool IsPortOpen() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
  }
  void SetTimeouts(const SerialTimeouts&) override {}
  // At most one chunk is handed out per call, so the script decides where reads split a line. An
  // empty script returns 0, as on a silent line. A chunk leaves the queue whole, so each one must
  // fit the buffer size the reader passes.
  std::size_t ReadEx(void* buffer, std::size_t count) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++reads;
    if (chunks.empty()) return 0;
    std::string chunk = chunks.front();
    chunks.pop_front();
    const std::size_t n = std::min(count, chunk.size());
    std::memcpy(buffer, chunk.data(), n);
    return n;
  }
  void WriteEx(const void*, std::size_t) override { wrote = true; }
  void DiscardInput() override {}
  void Flush() override {}

  // The script goes in and the record comes out through these fields. The tests use them without
  // the mutex, so touch them only before a reader starts or after it has ended.
  std::deque<std::string> chunks;
  bool failOpen = false;
  std::uint32_t openError = 0;
  bool doubleOpen = false;
  bool wrote = false;
  int opens = 0;
  int reads = 0;
  int openedPort = 0;
  std::uint32_t openedBaud = 0;

 private:
  // Mutable because the const IsPortOpen locks it too, being polled by the test while the reader's
  // thread opens and closes the port.
  mutable std::mutex mutex_;
  bool open_ = false;
};

class RecordingSink : public LiveSink {
 public:
  void RebuildColumns(const std::vector<std::string>& valueColumns) override {
    std::lock_guard<std::mutex> lock(mutex);
    columns = valueColumns;
    // Rows split for the old columns would not fit the new ones.
    rows.clear();
    events.push_back("columns");
  }
  void ShowLine(const std::string& line) override {
    std::lock_guard<std::mutex> lock(mutex);
    shown = line;
    events.push_back("line:" + line);
  }
  void AddRow(const LiveRow& row) override {
    std::lock_guard<std::mutex> lock(mutex);
    // Inserted at the front, so rows[0] is the newest row.
    rows.insert(rows.begin(), row);
    events.push_back("row");
  }
  void ReportFailure(const FinalMessage& message) override {
    std::lock_guard<std::mutex> lock(mutex);
    failure = message;
    events.push_back("failure");
  }

  std::mutex mutex;
  std::vector<std::string> columns;
  std::vector<LiveRow> rows;
  // The calls in the order they came, which the separate fields cannot show, such as a line being
  // shown before its row is added.
  std::vector<std::string> events;
  std::string shown;
  // Stays empty as long as no failure is reported.
  std::optional<FinalMessage> failure;
};

class LiveReaderRun : public ::testing::Test {
 protected:
  // Two outputs with an alias and no statistics give exactly the columns "TEMP" and "HUM". "COM7"
  // has to reach the link as port number 7 and "9600" as a number as well.
  LiveReaderRun() {
    auto config = shared.Lock();
    config->pcLink.comPort = "COM7";
    config->pcLink.pcBaud = "9600";
    config->settings.dataFormat = "Default";
    for (auto& output : config->outputs) output.input.assign(1, '0');  // as above: no false -Wrestrict
    config->outputs[0].input = "A1";
    config->outputs[0].alias = "TEMP";
    config->outputs[1].input = "A2";
    config->outputs[1].alias = "HUM";
  }

  // Runs the reader on the calling thread and returns its status, 0 for a normal end. The first
  // callback allows the given number of passes and then ends the loop. The second only adds up the
  // waits, so no real time passes.
  int Run(int passes) {
    int pass = 0;
    LiveReaderContext context{shared, link, sink, [&] { return pass++ < passes; },
                              [&](std::chrono::milliseconds wait) { slept += wait; }};
    return RunLiveReader(context);
  }

  SharedConfiguration shared;
  ScriptedLiveLink link;
  RecordingSink sink;
  std::chrono::milliseconds slept{0};
};

TEST_F(LiveReaderRun, DatedLinesBecomeRowsNewestFirstAndEveryLineIsShown) {
  // The second chunk ends inside a row, which the third completes, so three reads yield three
  // lines and two of them are dated.
  link.chunks = {"15.03.2024 12:00:00 1.5 2.5\r\n", "Logger restarted\r\n15.03.2024 12:00:10 1.6",
                 " 2.6\r\n"};
  EXPECT_EQ(Run(3), 0);
  EXPECT_EQ(link.openedPort, 7);
  EXPECT_EQ(link.openedBaud, 9600u);
  EXPECT_FALSE(link.IsPortOpen());
  EXPECT_FALSE(link.wrote);
  // Three passes with a wait of 100 ms each.
  EXPECT_EQ(slept, std::chrono::milliseconds(300));
  EXPECT_EQ(sink.columns, (std::vector<std::string>{"TEMP", "HUM"}));
  ASSERT_EQ(sink.rows.size(), 2u);
  EXPECT_EQ(sink.rows[0], (LiveRow{"15.03.2024", "12:00:10", {"1.6", "2.6"}}));
  EXPECT_EQ(sink.rows[1], (LiveRow{"15.03.2024", "12:00:00", {"1.5", "2.5"}}));
  // Every line is shown, and a dated one is shown before its row is added. The undated "Logger
  // restarted" adds no row.
  EXPECT_EQ(sink.events, (std::vector<std::string>{"columns", "line:15.03.2024 12:00:00 1.5 2.5", "row",
                                                   "line:Logger restarted", "line:15.03.2024 12:00:10 1.6 2.6",
                                                   "row"}));
}

// A logger that never ends its line: the reader drops the line past the bound, says so once
// (shown as the latest line by a sink without a place of its own for notices), and goes on
// with the next line.
TEST_F(LiveReaderRun, AnEndlessLineIsDroppedWithANoticeAndReadingGoesOn) {
  // Enough chunks to cross the limit and then send two more while the reader is skipping. With a
  // limit of 1024, for example, this gives 5 chunks, of which the third crosses it.
  const std::size_t chunks = LiveText::kLongestLiveLine / 512 + 3;
  for (std::size_t i = 0; i < chunks; ++i) link.chunks.push_back(std::string(512, 'x'));
  // "xx" and its line end finish the dropped line, so the dated line after it must be read
  // normally.
  link.chunks.push_back("xx\r\n15.03.2024 12:00:00 1.5 2.5\r\n");
  // One pass for each chunk of the endless line and one for the chunk that ends it.
  EXPECT_EQ(Run(static_cast<int>(chunks) + 1), 0);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"columns", std::string("line:") + kLiveLineDropped,
                                                   "line:15.03.2024 12:00:00 1.5 2.5", "row"}));
}

TEST_F(LiveReaderRun, CsvLinesSplitAtCommas) {
  shared.Lock()->settings.dataFormat = "CSV";
  link.chunks = {"15.03.2024,12:00:00,1.5,2.5\r\n"};
  Run(1);
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(sink.rows[0], (LiveRow{"15.03.2024", "12:00:00", {"1.5", "2.5"}}));
}

TEST_F(LiveReaderRun, BytesAboveAsciiReachTheSinkAsUtf8) {
  // The literal is split because "C" is a hex digit and would otherwise be read as part of the
  // \xb0 escape. The single byte B0 has to come out as the two bytes C2 B0.
  link.chunks = {"15.03.2024 12:00 20\xb0" "C\r\n"};
  Run(1);
  EXPECT_EQ(sink.shown, "15.03.2024 12:00 20\xc2\xb0" "C");
}

struct FailureCase {
  // The code carried by the exception from Open, from which the reader derives the status and the
  // text.
  std::uint32_t error;
  int status;
  const char* text;
};
// How a case is named in test listings and failure reports.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << "status " << c.status; }

class LiveReaderFailure : public LiveReaderRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LiveReaderFailure, AFailedOpenEndsTheReaderWithTheJobMessage) {
  link.failOpen = true;
  link.openError = GetParam().error;
  // Five passes are on offer, but the failed open ends the run before the first read.
  EXPECT_EQ(Run(5), GetParam().status);
  EXPECT_EQ(link.reads, 0);
  ASSERT_TRUE(sink.failure.has_value());
  EXPECT_EQ(sink.failure->text, GetParam().text);
  // Only the presence of a reason is checked, not its wording.
  EXPECT_FALSE(sink.failure->systemReason.empty());
}

// A port in use has a status and message of its own, while code 2 stands for an open that fails
// otherwise and ends as a communication error.
INSTANTIATE_TEST_SUITE_P(
    Statuses, LiveReaderFailure,
    ::testing::Values(FailureCase{CSerialException::kPortInUse, 5, "COM port used by another application"},
                      FailureCase{2, 6, "Communication Error. Check PC baud rate setting, please."}));

// ---- start, stop and the port hand-off -----------------------------------------------------

class ImmediateClock : public Clock {
 public:
  // Real time, although SleepFor ignores the duration asked for. Now() therefore does not advance
  // by the requested wait.
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  // A short real sleep keeps the reader's passes from spinning a core.
  void SleepFor(Duration) override { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
};

class LiveMeasurementTest : public LiveReaderRun {
 protected:
  // Start returns before the reader's own thread has necessarily opened the port, so the test
  // polls for it, for about ten seconds at least before it fails.
  void WaitUntilOpen() {
    for (int i = 0; i < 10000 && !link.IsPortOpen(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(link.IsPortOpen());
  }

  ImmediateClock clock;
  // Declared after clock, which it is built on: members are constructed in this order and
  // destroyed in reverse.
  DeviceLink device{link, clock};
};

TEST_F(LiveMeasurementTest, StartRefusesWhileBusyAndStopEndsTheReader) {
  // Stands for a running job, whose busy bit must keep the reader from starting.
  device.Busy().TrySet(BusyRetrieve);
  {
    // The inner scope destroys the reader before the link's record is checked below.
    LiveMeasurement live(device, shared, sink);
    EXPECT_FALSE(live.Start());
    device.Busy().Clear(BusyRetrieve);
    EXPECT_TRUE(live.Start());
    EXPECT_FALSE(live.Start());  // already running
    WaitUntilOpen();
    live.Stop();
    live.Join();
    EXPECT_FALSE(live.ReaderAlive());
  }
  // Of three calls to Start one succeeded, and the refused ones must not have touched the port.
  EXPECT_EQ(link.opens, 1);
  EXPECT_FALSE(link.IsPortOpen());
}

TEST_F(LiveMeasurementTest, AJobStartedWhileTheReaderStopsWaitsForThePort) {
  LiveMeasurement live(device, shared, sink);
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(live.Start());
    // Let the reader get hold of the port before stopping it.
    WaitUntilOpen();
    live.Stop();
    // What a job does first: take the port. It must not get it while the reader holds it open.
    PortLease lease = device.PortOwner().Acquire();
    // Holding the lease has to mean that the reader has already closed the port, not merely that
    // it was told to stop. The lease ends with the round, which frees the port for the next
    // reader.
    EXPECT_FALSE(link.IsPortOpen()) << "round " << round;
  }
  live.Join();
  EXPECT_FALSE(link.doubleOpen);
}

TEST_F(LiveMeasurementTest, AReaderRestartedAtOnceNeverOpensThePortTwice) {
  LiveMeasurement live(device, shared, sink);
  // There is no wait for the open here, so Stop can come before, during or after it. Each Start
  // must succeed even if the previous reader is still finishing.
  for (int round = 0; round < 50; ++round) {
    ASSERT_TRUE(live.Start());
    live.Stop();
  }
  // One more full start shows that the quick restarts left the reader able to open the port.
  ASSERT_TRUE(live.Start());
  WaitUntilOpen();
  live.Stop();
  live.Join();
  // Checked after Join, when no reader can still change the link.
  EXPECT_FALSE(link.doubleOpen);
  EXPECT_FALSE(link.IsPortOpen());
}

}  // namespace
}  // namespace strandix
