#pragma once
// Helpers shared by the script tests.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/LoggerConfiguration.h"
#include "script/ScriptWriter.h"

namespace strandix::testing_support {

inline std::unique_ptr<LoggerConfiguration> NewConfiguration() {
  auto config = std::make_unique<LoggerConfiguration>();
  ResetToDefaults(*config);
  return config;
}

inline std::string Written(const LoggerConfiguration& config) {
  std::ostringstream out;
  WriteSetupScript(config, out);
  return out.str();
}

// The file split at CR LF; every line must end so.
inline std::vector<std::string> FileLines(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file.size()) {
    const std::size_t end = file.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back("<unterminated>" + file.substr(start));
      break;
    }
    lines.push_back(file.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace strandix::testing_support
