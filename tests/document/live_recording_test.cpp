// Recording live rows to CSV: quoting, the header and the rows, and failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>

#include "document/LiveRecording.h"

namespace strandix {
namespace {

struct QuoteCase {
  const char* name;
  const char* field;
  const char* written;
};

void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

class CsvQuoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(CsvQuoting, QuotesOnlyWhatNeedsIt) { EXPECT_EQ(CsvField(GetParam().field), GetParam().written); }

INSTANTIATE_TEST_SUITE_P(Cases, CsvQuoting,
                         ::testing::Values(QuoteCase{"Plain", "21.5", "21.5"}, QuoteCase{"Empty", "", ""},
                                           QuoteCase{"Blanks", " a b ", " a b "},
                                           QuoteCase{"Comma", "1,5", "\"1,5\""},
                                           QuoteCase{"Quote", "say \"hi\"", "\"say \"\"hi\"\"\""},
                                           QuoteCase{"LineFeed", "a\nb", "\"a\nb\""},
                                           QuoteCase{"CarriageReturn", "a\rb", "\"a\rb\""}),
                         [](const auto& info) { return std::string(info.param.name); });

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(LiveCsvRecording, WritesTheHeaderThenEachRowAtOnce) {
  const std::string path = ::testing::TempDir() + "live_recording.csv";
  LiveCsvRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Open(path, {"TEMP", "Wind, m/s"}, error)) << error;
  EXPECT_EQ(FileText(path), "DateTime,Date,Time,TEMP,\"Wind, m/s\"\r\n");
  ASSERT_TRUE(recorder.Append({"15.03.2024", "12:00:05", {"21.5", "1,5"}}, error)) << error;
  // On the disk before the recording is closed.
  EXPECT_EQ(FileText(path),
            "DateTime,Date,Time,TEMP,\"Wind, m/s\"\r\n"
            "2024-03-15T12:00:05,15.03.2024,12:00:05,21.5,\"1,5\"\r\n");
  ASSERT_TRUE(recorder.Append({"garbled", "", {"1", "2"}}, error)) << error;
  recorder.Close();
  EXPECT_FALSE(recorder.IsOpen());
  EXPECT_NE(FileText(path).find("\r\n,garbled,,1,2\r\n"), std::string::npos);
}

TEST(LiveCsvRecording, AFileThatCannotBeCreatedNamesThePathAndTheCause) {
  LiveCsvRecorder recorder;
  std::string error;
  EXPECT_FALSE(recorder.Open("/nonexistent/dir/live.csv", {"A"}, error));
  EXPECT_FALSE(recorder.IsOpen());
  EXPECT_EQ(error, "/nonexistent/dir/live.csv: No such file or directory");
}

TEST(LiveCsvRecording, AFailedWriteClosesTheRecordingWithTheCause) {
  LiveCsvRecorder recorder;
  std::string error;
  // /dev/full takes the file open but refuses every write, as a full disk does.
  EXPECT_FALSE(recorder.Open("/dev/full", {"A"}, error));
  EXPECT_NE(error.find("/dev/full: "), std::string::npos) << error;
  EXPECT_FALSE(recorder.IsOpen());
}

// Holds the file size limit of the process at limit bytes while it lives, as a disk that fills up
// part-way through a row; the signal of an exceeded limit is ignored meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    savedSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit reduced = saved_;
    reduced.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &reduced);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, savedSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t savedSignal_ = SIG_DFL;
};

TEST(LiveCsvRecording, ARowWrittenOnlyInPartIsTakenBack) {
  const std::string path = ::testing::TempDir() + "live_recording_full.csv";
  LiveCsvRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Open(path, {"TEMP"}, error)) << error;
  ASSERT_TRUE(recorder.Append({"15.03.2024", "12:00:05", {"21.5"}}, error)) << error;
  const std::string complete = FileText(path);
  {
    // Room for ten more bytes: the next row fits only in part.
    const FileSizeLimit full(complete.size() + 10);
    EXPECT_FALSE(recorder.Append({"15.03.2024", "12:00:06", {"21.6"}}, error));
  }
  EXPECT_NE(error.find(path + ": "), std::string::npos) << error;
  EXPECT_FALSE(recorder.IsOpen());
  EXPECT_EQ(FileText(path), complete);
}

}  // namespace
}  // namespace strandix
