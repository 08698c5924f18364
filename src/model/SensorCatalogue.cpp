#include "model/SensorCatalogue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "model/Numbers.h"
#include "model/Text.h"

namespace strandix {

namespace {

constexpr std::size_t kMinimumLineLength = 5;
constexpr std::size_t kMaximumFields = 12;
constexpr int kDigitalRowsOffered = kDigitalRows;

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (fields.size() < kMaximumFields) {
    const std::size_t separator = line.find(';');
    fields.push_back(line.substr(0, separator));
    if (separator == std::string_view::npos) break;
    line.remove_prefix(separator + 1);
  }
  fields.resize(kMaximumFields);  // missing fields are empty
  return fields;
}

std::string_view Trimmed(std::string_view item) {
  while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
  while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
  return item;
}

// Sets channels[n-1] for every item n of a ","-separated list. Items that are not whole
// decimal numbers, and numbers outside 1..rows, are ignored.
void ReadChannelList(std::string_view list, int rows, std::array<Flag, kSensorChannels>& channels) {
  channels.fill(0);
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view item = Trimmed(list.substr(0, comma));
    const bool allDigits = !item.empty() && item.size() <= 9 &&
                           item.find_first_not_of("0123456789") == std::string_view::npos;
    if (allDigits) {
      const int n = ReadInteger(item);
      if (n >= 1 && n <= rows) channels[n - 1] = 1;
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
}

void ReadCoefficients(const std::vector<std::string_view>& fields, std::size_t first,
                      SensorEntry& entry) {
  entry.a0 = ReadFloat(fields[first]);
  entry.a1 = ReadFloat(fields[first + 1]);
  entry.a2 = ReadFloat(fields[first + 2]);
  entry.a3 = ReadFloat(fields[first + 3]);
}

void FillEntry(std::string_view line, SensorEntry& entry) {
  const std::vector<std::string_view> f = SplitFields(line);
  entry.name = SingleBytesToText(f[0]);
  entry.kind = SingleBytesToText(f[1]);
  if (entry.kind == "analog") {
    entry.polarity = SingleBytesToText(f[2]);
    entry.range = SingleBytesToText(f[3]);
    entry.ratio = f[4] == "yes" ? 1 : 0;
    entry.vect = f[5] == "yes" ? 1 : 0;
    ReadCoefficients(f, 6, entry);
    ReadChannelList(f[10], kAnalogRows, entry.channels);
  } else if (entry.kind == "digital") {
    if (f[2] == "freq") entry.digitalType = "FREQ";
    if (f[2] == "count") entry.digitalType = "COUNT";
    if (f[2] == "time") entry.digitalType = "TIME";
    ReadCoefficients(f, 3, entry);
    ReadChannelList(f[7], kDigitalRowsOffered, entry.channels);
  }
}

std::filesystem::path UserConfigDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".config";
  return {};
}

std::filesystem::path ProgramDirectory() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program.parent_path();
}

enum class FileRead { Missing, NotRegular, Read };

// Reads a catalogue file only when it is a regular file. It is opened without blocking, so a
// FIFO or a device put in its place can never hold the program up; what cannot be opened or
// read counts as missing.
FileRead ReadRegularFile(const std::filesystem::path& path, std::string& text) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return FileRead::Missing;
  if (!S_ISREG(info.st_mode)) return FileRead::NotRegular;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FileRead::Missing;
  // The name may have been replaced between the two looks: check what was opened.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return FileRead::NotRegular;
  }
  char chunk[65536];
  for (;;) {
    const ssize_t count = ::read(fd, chunk, sizeof chunk);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return FileRead::Missing;
    }
    text.append(chunk, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return FileRead::Read;
}

}  // namespace

void ClearSensorCatalogue(SensorCatalogue& catalogue) {
  for (SensorEntry& entry : catalogue) {
    entry.kind.clear();
    entry.name.clear();
    entry.polarity = "BIP";
    entry.range = "2500";
    entry.ratio = 0;
    entry.a0 = entry.a1 = entry.a2 = entry.a3 = 0.0f;
    entry.channels.fill(0);
  }
}

void ReadSensorCatalogue(std::istream& in, SensorCatalogue& catalogue) {
  ClearSensorCatalogue(catalogue);
  std::size_t filled = 0;
  std::string line;
  while (filled < catalogue.size() && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < kMinimumLineLength || line.find('#') != std::string::npos) continue;
    FillEntry(line, catalogue[filled++]);
  }
}

std::vector<std::filesystem::path> SensorCatalogueSearchPaths() {
  const std::filesystem::path fileName = "sensor.ini";
  std::vector<std::filesystem::path> paths{fileName};
  if (const auto config = UserConfigDirectory(); !config.empty()) {
    paths.push_back(config / "StrandixSetup" / fileName);
  }
  if (const auto program = ProgramDirectory(); !program.empty()) {
    paths.push_back(program.parent_path() / "share" / "strandix" / fileName);
  }
  paths.push_back(std::filesystem::path(STRANDIX_DATA_DIR) / fileName);
  paths.push_back(std::filesystem::path(STRANDIX_BUILD_DATA_DIR) / fileName);
  return paths;
}

std::filesystem::path LoadSensorCatalogue(SensorCatalogue& catalogue,
                                          const std::vector<std::filesystem::path>& searchPaths,
                                          std::vector<std::string>* passedOver) {
  ClearSensorCatalogue(catalogue);
  for (const auto& path : searchPaths) {
    std::string text;
    switch (ReadRegularFile(path, text)) {
      case FileRead::Missing: continue;
      case FileRead::NotRegular:
        if (passedOver) passedOver->push_back(path.string() + ": not a regular file, not read");
        continue;
      case FileRead::Read: break;
    }
    std::istringstream in(std::move(text));
    ReadSensorCatalogue(in, catalogue);
    return path;
  }
  return {};
}

std::filesystem::path LoadSensorCatalogue(LoggerConfiguration& config) {
  return LoadSensorCatalogue(config.sensors, SensorCatalogueSearchPaths());
}

}  // namespace strandix
