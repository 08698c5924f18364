#include "ui/GuiJobHost.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <functional>
#include <memory>

#include "device/Jobs.h"
#include "ui/DifferencesDialog.h"
#include "ui/MainFrame.h"
#include "ui/PasswordRequired.h"
#include "ui/PortDiagnosis.h"

namespace strandix {
namespace {

// The message box of a job: its fixed text, the system's reason as detailed text.
// With diagnose, the box also offers "Diagnose...", which runs it once the box is closed.
void ShowErrorBox(QWidget* parent, const QString& title, const QString& text,
                  const QString& details, const std::function<void()>& diagnose = {}) {
  QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
  // Modal for the application: the platform has no system-modal boxes.
  box.setWindowModality(Qt::ApplicationModal);
  if (!details.isEmpty()) box.setDetailedText(details);
  QPushButton* diagnoseButton = nullptr;
  if (diagnose) diagnoseButton = box.addButton(QStringLiteral("Diagnose..."), QMessageBox::ActionRole);
  box.exec();
  if (diagnoseButton != nullptr && box.clickedButton() == diagnoseButton) diagnose();
}

// A port that did not reach the logger, for which the port doctor may help.
bool IsPortFailure(int status) {
  return status == JobNoResponse || status == JobPortInUse || status == JobCommunicationError;
}

}  // namespace

void GuiJobHost::Attach(CMainFrame* frame) {
  std::lock_guard lock(mutex_);
  frame_ = frame;
}

void GuiJobHost::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    shutdown_ = true;
  }
  done_.notify_all();
}

void GuiJobHost::RunOnWindow(const std::function<void(CMainFrame&)>& work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  if (QThread::currentThread() == app->thread()) {
    // Already on the window thread (a test calling in directly): run it here.
    if (frame_ && !shutdown_) work(*frame_);
    return;
  }
  struct Request {
    bool finished = false;
  };
  auto request = std::make_shared<Request>();
  {
    std::lock_guard lock(mutex_);
    if (shutdown_) return;
  }
  QMetaObject::invokeMethod(
      &receiver_,
      [this, request, work] {
        bool run;
        {
          std::lock_guard lock(mutex_);
          run = !shutdown_ && frame_;
        }
        if (run) work(*frame_);
        {
          std::lock_guard lock(mutex_);
          request->finished = true;
        }
        done_.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return request->finished || shutdown_; });
}

void GuiJobHost::ReportProgress(int position) {
  RunOnWindow([position](CMainFrame& frame) { frame.ReportProgress(position); });
}

void GuiJobHost::ShowFinalMessage(const FinalMessage& message) {
  RunOnWindow([message](CMainFrame& frame) {
    // The fixed text stays; the detail names the port, its device and the system's reason.
    std::function<void()> diagnose;
    if (IsPortFailure(message.status)) diagnose = [&frame] { frame.DiagnosePort(); };
    ShowErrorBox(&frame, QStringLiteral("Error Message"), QString::fromStdString(message.text),
                 DescribePortFailure(frame.JobPort(), QString::fromStdString(message.systemReason), message.errorCode),
                 diagnose);
  });
}

void GuiJobHost::ShowFailedCommands(const std::vector<std::string>& commands) {
  QString text;
  for (const std::string& line : commands) {
    QString shown = QString::fromStdString(line);
    while (shown.endsWith('\r') || shown.endsWith('\n')) shown.chop(1);
    text += shown + '\n';
  }
  RunOnWindow([text](CMainFrame& frame) {
    ShowErrorBox(&frame, QStringLiteral("Commands with no response"), text, {});
  });
}

std::optional<std::string> GuiJobHost::AskPassword() {
  // Shared with the window thread: the job may stop waiting (shutdown) while the dialog is up.
  auto answer = std::make_shared<std::optional<std::string>>();
  auto lock = std::make_shared<std::mutex>();
  RunOnWindow([answer, lock](CMainFrame& frame) {
    CPasswordRequired dialog(&frame);
    std::optional<std::string> entered = dialog.Ask();
    std::lock_guard guard(*lock);
    *answer = std::move(entered);
  });
  std::lock_guard guard(*lock);
  return *answer;
}

bool GuiJobHost::ConfirmSend(const SendPreview& preview) {
  // Shared with the window thread: the job may stop waiting (shutdown) while the dialog is up,
  // and then sends nothing.
  auto confirmed = std::make_shared<bool>(false);
  auto lock = std::make_shared<std::mutex>();
  RunOnWindow([preview, confirmed, lock](CMainFrame& frame) {
    const bool send = DifferencesDialog::ConfirmSend(&frame, preview);
    std::lock_guard guard(*lock);
    *confirmed = send;
  });
  std::lock_guard guard(*lock);
  return *confirmed;
}

void GuiJobHost::PostRefreshAfterJob() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      &receiver_,
      [this] {
        if (frame_ && !shutdown_) frame_->RefreshAfterJob();
      },
      Qt::QueuedConnection);
}

}  // namespace strandix
