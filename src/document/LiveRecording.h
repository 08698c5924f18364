#pragma once
// Recording of the live rows to a CSV file (RFC 4180): a header line from the column titles,
// then one line per row, each pushed to the disk as soon as it is written so that a recording
// survives the program or the machine stopping.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "device/LiveReader.h"

namespace strandix {

// The title of the first column, the row's date and time in ISO 8601.
inline constexpr const char* kLiveCsvDateTimeTitle = "DateTime";

// The field as RFC 4180 writes it: in double quotes, with each quote doubled, when it holds a
// comma, a quote, a carriage return or a line feed; as it is otherwise.
std::string CsvField(std::string_view text);

// The fields joined by commas, ended by CR LF.
std::string CsvLine(const std::vector<std::string>& fields);

// The recording's header: the ISO 8601 date-time, "Date", "Time", then the value columns.
std::vector<std::string> LiveCsvHeader(const std::vector<std::string>& valueColumns);

// A row's fields: its date and time in ISO 8601 (empty when they do not read as a date and a
// time), then the date, the time and the values as received.
std::vector<std::string> LiveCsvFields(const LiveRow& row);

class LiveCsvRecorder {
 public:
  LiveCsvRecorder() = default;
  ~LiveCsvRecorder() { Close(); }
  LiveCsvRecorder(const LiveCsvRecorder&) = delete;
  LiveCsvRecorder& operator=(const LiveCsvRecorder&) = delete;

  // Creates the file, or empties it, and writes the header line. On failure returns false with
  // the reason ("<path>: <system reason>") and leaves nothing open.
  bool Open(const std::string& path, const std::vector<std::string>& valueColumns, std::string& error);
  // Appends the row and waits until it is on the disk. On failure returns false with the
  // reason and closes the file; a row that could be written only in part is taken back, so the
  // file ends with its last complete row.
  bool Append(const LiveRow& row, std::string& error);
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

 private:
  bool WriteLine(const std::string& line, std::string& error);

  int fd_ = -1;
  std::string path_;
  off_t complete_ = 0;  // the size of the complete lines written
};

}  // namespace strandix
