#pragma once
// The job host of the benchmarks: it shows nothing and only remembers whether a job failed.

#include <optional>
#include <string>
#include <vector>

#include "device/JobHost.h"

namespace strandix {

class SilentHost final : public JobHost {
 public:
  void ReportProgress(int) override {}
  void ShowFinalMessage(const FinalMessage& message) override { failed = failed || !message.text.empty(); }
  void ShowFailedCommands(const std::vector<std::string>&) override { failed = true; }
  std::optional<std::string> AskPassword() override { return std::nullopt; }
  void PostRefreshAfterJob() override {}
  bool failed = false;
};

}  // namespace strandix
