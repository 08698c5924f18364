#pragma once
// The main window: menu, the toolbar of ten page buttons, the status bar and the ten pages,
// of which exactly one is in front. It owns the page registry and page switching, the File
// commands and the end-of-job refresh.

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

#include "ui/PageHost.h"

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolBar;

namespace strandix {

class CPageView;
class FrameDocument;

inline constexpr int kPageCount = 10;
inline constexpr int kRecentFiles = 4;

// The page registry: number, toolbar caption. Page n is kPageCaptions[n - 1].
inline constexpr std::array<const char*, kPageCount> kPageCaptions = {
    "Analog", "Digital", "Serial", "Internal", "Output",
    "EWS",    "System",  "Modem",  "LiveView", "Extra"};

class CMainFrame : public QMainWindow, public PageHost {
  Q_OBJECT
 public:
  explicit CMainFrame(FrameDocument& document, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // PageHost
  SharedConfiguration& Configuration() override;
  DeviceLink& Link() override;
  CPageView* PageInFront() const override { return current_; }
  void ApplyVisibilityRules() override;
  void StartJob(JobKind job) override;

  // Page n (1..10), or nullptr.
  CPageView* Page(int number) const;
  int PageCount() const { return static_cast<int>(pages_.size()); }

  // Stores the page in front and, for another page number, brings that page to the front.
  void SwitchPage(int number);
  // Runs the update step of every page, in page order.
  void UpdateAllPages();
  // Every page loads its controls and rebuilds its lists (after New and Open).
  void InitialiseAllPages();
  // Sets the progress bar of the page in front (dropped where the page has none).
  void ReportProgress(int position);

  // File commands. NewDocument and OpenDocument return false when nothing changed.
  bool NewDocument();
  bool OpenDocument(const QString& path);
  bool SaveDocument(const QString& path);
  QString DocumentPath() const { return path_; }
  QStringList RecentFiles() const { return recent_; }

  // Runs after every successful New, before the pages load the new configuration.
  void SetNewDocumentHook(std::function<void()> hook) { afterNew_ = std::move(hook); }

  // Called when the window goes away with a job running (also from closeEvent): stops the job.
  void StopJobs();

  // Sent to the end-of-job hook: the job changed the tables.
  Q_INVOKABLE void RefreshAfterJob();

 signals:
  // Emitted when the window is about to close, before any job is stopped.
  void closing();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreatePages();
  void CreateMenus();
  void CreateToolBar();
  void CreateStatusBar();
  void UpdateTitle();
  void AddRecentFile(const QString& path);
  void UpdateRecentMenu();
  void LoadRecentFiles();
  void SaveRecentFiles() const;
  void OnFileOpen();
  void OnFileSave();
  void OnFileSaveAs();
  void OnAbout();

 public:
  // View > Transcript: the non-modal transcript window, made at the first call.
  void ShowTranscript();
  // Help > Diagnose Port... and the error box's "Diagnose...": the port doctor's findings for
  // the "PC COM" port.
  void DiagnosePort();

 private:
  FrameDocument& document_;
  QStackedWidget* stack_ = nullptr;
  std::array<CPageView*, kPageCount> pages_{};
  CPageView* current_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QAction* exitAction_ = nullptr;
  QAction* viewToolBar_ = nullptr;
  QAction* viewStatusBar_ = nullptr;
  QList<QAction*> recentActions_;
  QString path_;
  QStringList recent_;
  bool stopped_ = false;
  std::function<void()> afterNew_;
  QDialog* transcriptWindow_ = nullptr;
};

}  // namespace strandix
