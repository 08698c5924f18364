// The setup-file reader on any file content as File Open reads it: the test whether any line
// would be read (and why not), then the lines.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "model/LoggerConfiguration.h"
#include "script/ScriptParser.h"
#include "script/SetupFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One configuration for every run: the reader never resets it, and making a fresh one would
  // cost more than the reading.
  static const auto config = [] {
    auto made = std::make_unique<strandix::LoggerConfiguration>();
    strandix::ResetToDefaults(*made);
    return made;
  }();
  std::string text(reinterpret_cast<const char*>(data), size);
  // A text of which no line would be read has no setup line either.
  const bool noLines = !strandix::NoLinesReason(text).empty();
  if (noLines && strandix::NotASetupFileReason(text).empty()) __builtin_trap();
  std::istringstream in(std::move(text));
  strandix::ReadSetupLines(in, *config);
  return 0;
}
