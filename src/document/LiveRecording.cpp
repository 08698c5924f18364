#include "document/LiveRecording.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "document/LiveChartData.h"

namespace strandix {
namespace {

std::string Reason(const std::string& path, int error) { return path + ": " + std::strerror(error); }

}  // namespace

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(fields[i]);
  }
  line += "\r\n";
  return line;
}

std::vector<std::string> LiveCsvHeader(const std::vector<std::string>& valueColumns) {
  std::vector<std::string> header{kLiveCsvDateTimeTitle, "Date", "Time"};
  header.insert(header.end(), valueColumns.begin(), valueColumns.end());
  return header;
}

std::vector<std::string> LiveCsvFields(const LiveRow& row) {
  const std::optional<LiveDateTime> when = ParseLiveDateTime(row.date, row.time);
  std::vector<std::string> fields{when ? IsoDateTime(*when) : std::string(), row.date, row.time};
  fields.insert(fields.end(), row.values.begin(), row.values.end());
  return fields;
}

bool LiveCsvRecorder::Open(const std::string& path, const std::vector<std::string>& valueColumns,
                           std::string& error) {
  Close();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    error = Reason(path, errno);
    return false;
  }
  fd_ = fd;
  path_ = path;
  complete_ = 0;
  return WriteLine(CsvLine(LiveCsvHeader(valueColumns)), error);
}

bool LiveCsvRecorder::Append(const LiveRow& row, std::string& error) {
  if (fd_ < 0) {
    error = "no recording is open";
    return false;
  }
  return WriteLine(CsvLine(LiveCsvFields(row)), error);
}

bool LiveCsvRecorder::WriteLine(const std::string& line, std::string& error) {
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = Reason(path_, n < 0 ? errno : EIO);
      // A row cut short (a full disk, a file size limit) would be read as a row with other
      // values: the file goes back to its last complete row. Only a regular file can.
      if (written > 0) (void)::ftruncate(fd_, complete_);
      Close();
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  complete_ += static_cast<off_t>(line.size());
  // A recording is worth keeping up to its last row even when the power goes. Files that
  // cannot be synchronised (a pipe, a terminal) are fine as they are.
  if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    error = Reason(path_, errno);
    Close();
    return false;
  }
  return true;
}

void LiveCsvRecorder::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace strandix
