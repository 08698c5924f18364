#pragma once
// The desktop application's side of JobHost: every request of a job's worker thread is carried
// out on the window thread. Progress, message boxes and the password dialog make the job wait
// until they are done; the refresh notice is posted and not waited for.
//
// When the window goes away (Shutdown), every waiting request returns at once, and later ones
// do not wait either: a message counts as dismissed, the password dialog as cancelled. So a
// job never blocks on a window that is gone, and closing the window while a job runs can stop
// and join the job without a deadlock.

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "device/JobHost.h"

namespace strandix {

class CMainFrame;

class GuiJobHost final : public JobHost {
 public:
  GuiJobHost() = default;

  // The window the requests go to; call on the window thread.
  void Attach(CMainFrame* frame);
  // From now on no request waits for the window.
  void Shutdown();

  void ReportProgress(int position) override;
  void ShowFinalMessage(const FinalMessage& message) override;
  void ShowFailedCommands(const std::vector<std::string>& commands) override;
  std::optional<std::string> AskPassword() override;
  void PostRefreshAfterJob() override;
  bool ConfirmSend(const SendPreview& preview) override;

 private:
  // Runs work on the window thread and waits until it has run or the host is shut down.
  void RunOnWindow(const std::function<void(CMainFrame&)>& work);

  // The receiver of the work posted to the window thread: work still queued when the host goes
  // away is dropped with it instead of running on a destroyed host.
  QObject receiver_;
  QPointer<CMainFrame> frame_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool shutdown_ = false;
};

}  // namespace strandix
