#pragma once
// A JobHost that records what a job asked of its user, answers the password dialog from a list
// and every preview of a send alike. Safe to inspect from the test thread after the job has ended.

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/JobHost.h"

namespace strandix::testing {

class RecordingHost : public JobHost {
 public:
  void ReportProgress(int position) override {
    std::lock_guard lock(mutex_);
    progress.push_back(position);
  }
  void ShowFinalMessage(const FinalMessage& message) override {
    std::lock_guard lock(mutex_);
    messages.push_back(message.text);
  }
  void ShowFailedCommands(const std::vector<std::string>& commands) override {
    std::lock_guard lock(mutex_);
    failedLists.push_back(commands);
  }
  std::optional<std::string> AskPassword() override {
    std::lock_guard lock(mutex_);
    ++passwordPrompts;
    if (passwordAnswers.empty()) return std::nullopt;
    std::optional<std::string> answer = passwordAnswers.front();
    passwordAnswers.pop_front();
    return answer;
  }
  void PostRefreshAfterJob() override {
    std::lock_guard lock(mutex_);
    ++refreshes;
  }
  bool ConfirmSend(const SendPreview& preview) override {
    std::lock_guard lock(mutex_);
    previews.push_back(preview);
    return confirmSend;
  }

  std::vector<int> progress;
  std::vector<std::string> messages;
  std::vector<std::vector<std::string>> failedLists;
  std::deque<std::optional<std::string>> passwordAnswers;  // empty: the dialog is cancelled
  int passwordPrompts = 0;
  int refreshes = 0;
  std::vector<SendPreview> previews;
  bool confirmSend = true;  // the answer to every preview

 private:
  std::mutex mutex_;
};

}  // namespace strandix::testing
