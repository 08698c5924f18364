/*
 * Builds the ordered list of places for the sensor catalogue and loads the first one that can be
 * read as a regular file. The loader empties the catalogue, then tries the paths in turn: a
 * missing or unreadable one is skipped silently, one of another kind is skipped and reported. The
 * whole text is gathered in memory before the model parses it, so a read that fails halfway never
 * leaves a partly filled catalogue.
 */
#include "document/CatalogueFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>

#include "model/SensorCatalogue.h"

namespace strandix {

namespace {

// An empty result means that neither variable gives a usable directory; the caller then adds no
// per-user place.
std::filesystem::path UserConfigDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".config";
  return {};
}

// The link names the running executable itself, so the result does not depend on the working
// directory or on how the program was started. If it cannot be read, the path is empty.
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
      // The text may already hold earlier chunks here, so a caller may use it only when the result
      // is Read.
      return FileRead::Missing;
    }
    text.append(chunk, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return FileRead::Read;
}

}  // namespace

std::vector<std::filesystem::path> SensorCatalogueSearchPaths() {
  const std::filesystem::path fileName = "sensor.ini";
  std::vector<std::filesystem::path> paths{fileName};
  if (const auto config = UserConfigDirectory(); !config.empty()) {
    paths.push_back(config / "StrandixSetup" / fileName);
  }
  if (const auto program = ProgramDirectory(); !program.empty()) {
    // For a program in /usr/bin this gives /usr/share/strandix/sensor.ini.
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
      // This leaves only the switch and goes on to the parsing below; the other cases move on to
      // the next path.
      case FileRead::Read: break;
    }
    std::istringstream in(std::move(text));
    ReadSensorCatalogue(in, catalogue);
    return path;
  }
  return {};
}

}  // namespace strandix
