// The script parser on any text: a setup-file line or a logger's reply.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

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
  strandix::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size), *config);
  return 0;
}
