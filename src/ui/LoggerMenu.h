#pragma once
// The "Logger" menu: compare the configuration with the logger or with a setup file, send only
// what changed, and the two check items "Preview Before Send" and "Verify After Send" (kept in
// the settings store, both off by default, so that "Send" does what it always did).
//
// Its jobs run through the document's launchers on the job's worker thread, like every other
// job; the menu notices their end with a timer and never waits on the window thread. A retrieve
// for a comparison goes into the document's logger copy, never into the configuration. A send
// with a preview or of the changes only reads the logger in the same job and service session as
// it writes, and shows the differences from there (JobHost::ConfirmSend); with "Verify After
// Send" the same job reads the logger back.

#include <QObject>
#include <QString>

#include "device/Jobs.h"
#include "document/Operations.h"

class QAction;
class QMenu;
class QTimer;
class QWidget;

namespace strandix {

class FrameDocument;

// What the Logger menu needs from the window that holds it (CMainFrame implements it).
class LoggerMenuHost {
 public:
  virtual ~LoggerMenuHost() = default;

  // The window: the parent of the menu and of its dialogs.
  virtual QWidget* Window() = 0;
  // Stores the page in front; false when a field did not convert (its message was shown).
  virtual bool StorePageInFront() = 0;
  // The file last opened or saved; empty for a new configuration.
  virtual QString DocumentPath() const = 0;
  // The COM port of the running job, or of the configuration when none runs.
  virtual QString JobPort() const = 0;
  // The status bar's message: for timeoutMs, or until it is replaced when timeoutMs is 0.
  virtual void ShowStatus(const QString& text, int timeoutMs) = 0;
  virtual void ClearStatus() = 0;
  // While a menu job runs the window's job controls are disabled, as for any job.
  virtual void SetMenuJobRunning(bool running) = 0;
  // Tells how a stopped job ended.
  virtual void ReportStoppedJob(const JobResult& result) = 0;
};

class LoggerMenu : public QObject {
  Q_OBJECT
 public:
  LoggerMenu(LoggerMenuHost& host, FrameDocument& document);

  QMenu* Menu() const { return menu_; }

  // True when the check items change what "Send" does; then the page's Send goes to Send().
  bool TakesOverSend() const;
  // "Send" with a preview first and/or a verification after it; the page is already stored.
  void Send();

  // Shows where the setup file at path differs from the configuration (the page in front is
  // already stored); a file that cannot be read is reported.
  void CompareWithFile(const QString& path);

  bool PreviewBeforeSend() const;
  bool VerifyAfterSend() const;

 private:
  enum class Step { None, CompareRetrieve, SendSession };

  void OnCompareWithLogger();
  void OnCompareWithFile();
  void OnSendChangesOnly();
  // Starts a retrieve into the logger copy, for Compare with Logger.
  void StartCompare();
  // Starts a send that reads first (preview, changes only) and/or reads back after (verify): one
  // job; the preview is shown from inside it while the logger waits.
  void StartSession(SendSession session);
  void Watch();
  void Finished(const JobResult& result);
  void ShowNothingToSend(const OperationResult& outcome);
  void ShowVerification(const OperationResult& outcome);
  void SetRunning(bool running);

  LoggerMenuHost& host_;
  FrameDocument& document_;
  QMenu* menu_ = nullptr;
  QAction* compareLogger_ = nullptr;
  QAction* compareFile_ = nullptr;
  QAction* sendChanges_ = nullptr;
  QAction* preview_ = nullptr;
  QAction* verify_ = nullptr;
  QTimer* watch_ = nullptr;
  Step step_ = Step::None;
};

}  // namespace strandix
