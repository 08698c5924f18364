// The setup-file reader on any file content, line by line as File Open reads it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "model/LoggerConfiguration.h"
#include "script/ScriptParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One configuration for every run: the reader never resets it, and making a fresh one would
  // cost more than the reading.
  static const auto config = [] {
    auto made = std::make_unique<strandix::LoggerConfiguration>();
    strandix::ResetToDefaults(*made);
    return made;
  }();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  strandix::ReadSetupLines(in, *config);
  return 0;
}
