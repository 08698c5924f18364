// The readers of the JSON form on any file content: recognition, parsing, the schema check and the
// setup script a valid form stands for. Content that is not the JSON form is read as a setup file
// and taken through the JSON form and back, which must write the same setup file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "app/cli/ConfigurationJson.h"
#include "model/LoggerConfiguration.h"
#include "script/ScriptParser.h"
#include "script/ScriptWriter.h"

namespace {

using strandix::LoggerConfiguration;

std::unique_ptr<LoggerConfiguration> Opened(const LoggerConfiguration& base, std::string script) {
  auto config = std::make_unique<LoggerConfiguration>(base);
  std::istringstream in(std::move(script));
  strandix::ReadSetupLines(in, *config);
  return config;
}

std::string Written(const LoggerConfiguration& config) {
  std::ostringstream out;
  strandix::WriteSetupScript(config, out);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto base = [] {
    auto made = std::make_unique<LoggerConfiguration>();
    strandix::ResetToDefaults(*made);
    return made;
  }();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (strandix::LooksLikeJsonForm(bytes)) {
    if (const auto form = strandix::ParseJsonText(bytes, error)) {
      if (strandix::CheckConfigurationForm(*form).empty()) Opened(*base, strandix::SetupScriptOfForm(*form, *base));
    }
    return 0;
  }
  // convert X, and convert of what convert X --json writes.
  const auto direct = Opened(*base, bytes);
  // The catalogue and the driver list are ignored when read; left out, the run is much faster.
  nlohmann::ordered_json written = strandix::ConfigurationToJson(*direct);
  written.erase("sensors");
  written.erase("serialDrivers");
  const std::string text = written.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  const auto form = strandix::ParseJsonText(text, error);
  if (!form || !strandix::CheckConfigurationForm(*form).empty()) __builtin_trap();
  if (Written(*Opened(*base, strandix::SetupScriptOfForm(*form, *base))) != Written(*direct)) __builtin_trap();
  return 0;
}
