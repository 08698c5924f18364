/*
 * Builds the Logger menu and carries its device jobs from the click to the final message. A menu
 * action first passes the checks for a running job and, where needed, stores the page; a launcher
 * then asks the document to start the job and records in step_ which kind it is. From there a
 * timer polls the document, and when the job has ended the result is turned into a difference
 * list, a message box or a status text. step_ is set only while such a job runs, so it also keeps
 * a second one from starting. Comparing with a file needs no job and runs straight through.
 */
#include "ui/LoggerMenu.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

#include <utility>

#include "document/SetupDocument.h"
#include "ui/DifferencesDialog.h"
#include "ui/FrameDocument.h"
#include "ui/JobTexts.h"
#include "ui/OperationMessages.h"

namespace strandix {

namespace {

constexpr const char* kSettingsGroup = "Logger";
constexpr const char* kPreviewKey = "PreviewBeforeSend";
constexpr const char* kVerifyKey = "VerifyAfterSend";
constexpr int kWatchIntervalMs = 50;
constexpr int kDoneMessageMs = 6000;

// The stored value is restored before toggled is connected, so building the menu never writes to
// the settings. The lambda keeps the bare key pointer, so key must outlive the action; the string
// constants above do.
QAction* CheckItem(QMenu* menu, const QString& text, const QString& tip, const char* key, const char* name) {
  QAction* action = menu->addAction(text);
  action->setObjectName(name);
  action->setStatusTip(tip);
  action->setCheckable(true);
  QSettings settings;
  settings.beginGroup(kSettingsGroup);
  action->setChecked(settings.value(key, false).toBool());
  QObject::connect(action, &QAction::toggled, action, [key](bool on) {
    QSettings store;
    store.beginGroup(kSettingsGroup);
    store.setValue(key, on);
  });
  return action;
}

}  // namespace

LoggerMenu::LoggerMenu(LoggerMenuHost& host, FrameDocument& document)
    : QObject(host.Window()), host_(host), document_(document) {
  menu_ = new QMenu(tr("&Logger"), host.Window());
  menu_->setObjectName("loggerMenu");
  auto add = [this](const QString& text, const QString& tip, const char* name, void (LoggerMenu::*slot)()) {
    QAction* action = menu_->addAction(text);
    action->setObjectName(name);
    action->setStatusTip(tip);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  compareLogger_ = add(tr("Compare with &Logger..."),
                       tr("Read the logger's configuration and list where it differs from this one"),
                       "loggerCompareLogger", &LoggerMenu::OnCompareWithLogger);
  compareFile_ = add(tr("Compare with &File..."), tr("List where a setup file differs from this configuration"),
                     "loggerCompareFile", &LoggerMenu::OnCompareWithFile);
  sendChanges_ = add(tr("Send &Changes Only..."),
                     tr("Read the logger's configuration, show what differs and send only that"),
                     "loggerSendChanges", &LoggerMenu::OnSendChangesOnly);
  menu_->addSeparator();
  preview_ = CheckItem(menu_, tr("&Preview Before Send"), tr("Show what Send will change on the logger first"),
                       kPreviewKey, "loggerPreviewBeforeSend");
  verify_ = CheckItem(menu_, tr("&Verify After Send"),
                      tr("Read the logger back after Send and report the settings it did not take"), kVerifyKey,
                      "loggerVerifyAfterSend");

  // The timer is only prepared here; SetRunning starts it once a job has been accepted.
  watch_ = new QTimer(this);
  watch_->setInterval(kWatchIntervalMs);
  connect(watch_, &QTimer::timeout, this, &LoggerMenu::Watch);
}

bool LoggerMenu::PreviewBeforeSend() const { return preview_->isChecked(); }
bool LoggerMenu::VerifyAfterSend() const { return verify_->isChecked(); }
bool LoggerMenu::TakesOverSend() const { return PreviewBeforeSend() || VerifyAfterSend(); }

// Unlike the two menu actions below, this does not store the page: the caller must have done so,
// or the job would send old values.
void LoggerMenu::Send() {
  if (step_ != Step::None || document_.Link().Busy().Any()) return;
  StartSession({.preview = PreviewBeforeSend(), .verify = VerifyAfterSend()});
}

// Storing the page comes last because it can show a message; while a job runs the click ends
// before that.
void LoggerMenu::OnCompareWithLogger() {
  if (step_ != Step::None || document_.Link().Busy().Any() || !host_.StorePageInFront()) return;
  StartCompare();
}

// The preview is on here whatever the check item says; only the verification follows its check
// item.
void LoggerMenu::OnSendChangesOnly() {
  if (step_ != Step::None || document_.Link().Busy().Any() || !host_.StorePageInFront()) return;
  StartSession({.changesOnly = true, .preview = true, .verify = VerifyAfterSend()});
}

void LoggerMenu::OnCompareWithFile() {
  if (!host_.StorePageInFront()) return;
  const QString path = QFileDialog::getOpenFileName(host_.Window(), tr("Compare with File"),
                                                    QFileInfo(host_.DocumentPath()).absolutePath(),
                                                    QString::fromLatin1(kSetupFileFilter));
  if (!path.isEmpty()) CompareWithFile(path);
}

void LoggerMenu::CompareWithFile(const QString& path) {
  // The file as File Open reads it over a new configuration, refused as File Open refuses it.
  const OperationResult compared =
      CompareWithSetupFile(*document_.Configuration().Lock(), QFile::encodeName(path).toStdString());
  if (compared.status == OperationFileFailed) {
    ShowOperationFailure(host_.Window(), tr("Compare with File"), compared);
    return;
  }
  DifferencesDialog dialog(compared.settings, tr("This document"), QFileInfo(path).fileName(), false, host_.Window());
  dialog.exec();
}

void LoggerMenu::StartCompare() {
  if (!document_.StartRetrieveLoggerCopy()) return;  // refused silently: a job runs
  // Set only after the document has accepted the job; a refused start leaves step_ at None and the
  // menu usable.
  step_ = Step::CompareRetrieve;
  SetRunning(true);
  host_.ShowStatus(tr("Reading the logger's configuration on %1...").arg(host_.JobPort()), 0);
}

void LoggerMenu::StartSession(SendSession session) {
  // The preview warns when the logger is not the one this document was retrieved from.
  session.previousSerial = document_.RetrievedSerial();
  const bool changesOnly = session.changesOnly;
  if (!document_.StartSendSession(session)) return;  // refused silently: a job runs
  step_ = Step::SendSession;
  SetRunning(true);
  const QString port = host_.JobPort();
  host_.ShowStatus(changesOnly ? tr("Sending the changes to %1...").arg(port)
                               : JobText(DescribeJob(JobKind::Send).progressTitle, port),
                   0);
}

// The timer stops before Finished, which may open modal dialogs: their event loops would otherwise
// deliver further ticks and handle the same result again.
void LoggerMenu::Watch() {
  if (document_.JobRunning()) return;
  watch_->stop();
  Finished(document_.LastJobResult());
}

// Compare with File stays enabled throughout, as it needs no job.
void LoggerMenu::SetRunning(bool running) {
  for (QAction* action : {compareLogger_, sendChanges_}) action->setEnabled(!running);
  host_.SetMenuJobRunning(running);
  if (running) {
    watch_->start();
  } else {
    host_.ClearStatus();
  }
}

void LoggerMenu::Finished(const JobResult& result) {
  // Takes the step and resets it at once, so the menu is ready for the next job on every return
  // path below.
  const Step step = std::exchange(step_, Step::None);
  // Must come before any message: it clears the status bar and would wipe a text such as "Sent to"
  // shown earlier.
  SetRunning(false);
  // A job that failed has shown its own message; a stopped one is reported by the window.
  if (result.stopped) host_.ReportStoppedJob(result);
  if (result.status != JobOk || result.stopped) return;
  if (step == Step::CompareRetrieve) {
    const OperationResult compared = Compare(*document_.Configuration().Lock(), document_.LoggerCopy());
    DifferencesDialog dialog(compared.settings, tr("This document"), tr("Logger"), false, host_.Window());
    dialog.exec();
    return;
  }
  const OperationResult outcome = SendOutcome(result);
  // The order matters: a job with nothing to send is reported as that even if other flags are set,
  // and a verified one gets its report instead of the plain "Sent to" text. A declined preview
  // ends without a message.
  if (result.nothingToSend) {
    ShowNothingToSend(outcome);
  } else if (result.verified) {
    ShowVerification(outcome);
  } else if (!result.declined && outcome.Succeeded()) {
    host_.ShowStatus(tr("Sent to %1").arg(host_.JobPort()), kDoneMessageMs);
  }
}

void LoggerMenu::ShowNothingToSend(const OperationResult& outcome) {
  QString text = Capitalised(outcome.message) + '.';
  if (!outcome.settings.empty()) {
    text += "\n\n" + tr("These read-only settings differ; no send changes them:");
    for (const Difference& difference : outcome.settings) {
      text += "\n" + QString::fromStdString(PageDifferenceLine(difference));
    }
  }
  QMessageBox::information(host_.Window(), tr("Send Changes Only"), text);
}

void LoggerMenu::ShowVerification(const OperationResult& outcome) {
  const QString report = QString::fromStdString(outcome.message);
  if (outcome.status == OperationNotVerified) {
    QMessageBox::warning(host_.Window(), tr("Verify After Send"), report);
  } else {
    // Timeout 0 keeps the report in the status bar until something replaces it, and it is set
    // first because the message box blocks until closed.
    host_.ShowStatus(report, 0);
    QMessageBox::information(host_.Window(), tr("Verify After Send"), report);
  }
}

}  // namespace strandix
