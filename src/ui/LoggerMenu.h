#pragma once
// The "Logger" menu: compare the configuration with the logger or with a setup file, send only
// what changed, and the two check items "Preview Before Send" and "Verify After Send" (kept in
// the settings store, both off by default, so that "Send" does what it always did).
//
// Its jobs run through the document's launchers on the job's worker thread, like every other
// job; the menu notices their end with a timer and never waits on the window thread. A retrieve
// for a comparison goes into the document's logger copy, never into the configuration.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "script/ConfigurationCompare.h"

class QAction;
class QMenu;
class QTimer;
class QWidget;

namespace strandix {

class CMainFrame;
class FrameDocument;
struct JobResult;

class LoggerMenu : public QObject {
  Q_OBJECT
 public:
  LoggerMenu(CMainFrame& frame, FrameDocument& document);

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
  enum class Step { None, CompareRetrieve, PreviewRetrieve, ChangesRetrieve, Send, VerifyRetrieve };

  void OnCompareWithLogger();
  void OnCompareWithFile();
  void OnSendChangesOnly();
  // Stores the page in front; false when a field did not convert (its message was shown).
  bool StorePage();
  // Starts a retrieve into the logger copy, or a send, and remembers what comes after it.
  void StartRetrieve(Step step);
  // changes: how many differences the send carries; nothing: count the setting lines it sends.
  void StartSend(std::optional<LoggerConfiguration> loggerState, std::optional<std::size_t> changes);
  void Watch();
  void Finished(const JobResult& result);
  void AfterRetrieve(Step step);
  // Shows the differences with the logger; true when a send follows and the user pressed "Send".
  bool ShowDifferences(const std::vector<Difference>& differences, bool sendFollows);
  void ShowVerification();
  void SetRunning(bool running);

  CMainFrame& frame_;
  FrameDocument& document_;
  QMenu* menu_ = nullptr;
  QAction* compareLogger_ = nullptr;
  QAction* compareFile_ = nullptr;
  QAction* sendChanges_ = nullptr;
  QAction* preview_ = nullptr;
  QAction* verify_ = nullptr;
  QTimer* watch_ = nullptr;
  Step step_ = Step::None;
  // What was sent (for the verification), and how many changes it carried.
  LoggerConfiguration sent_;
  std::optional<std::size_t> changes_;
};

}  // namespace strandix
