#pragma once
// The main window: menu, the toolbar of ten page buttons, the status bar and the ten pages,
// of which exactly one is in front. It owns the page registry and page switching, the File
// commands and the end-of-job refresh.

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMargins>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/LoggerMenu.h"
#include "ui/PageHost.h"

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace strandix {

class CPageView;
class FrameDocument;
struct JobResult;
struct LoggerConfiguration;

inline constexpr int kPageCount = 10;
inline constexpr int kRecentFiles = 4;

// The page registry: number, toolbar caption. Page n is kPageCaptions[n - 1].
inline constexpr std::array<const char*, kPageCount> kPageCaptions = {
    "Analog", "Digital", "Serial", "Internal", "Output",
    "EWS",    "System",  "Modem",  "LiveView", "Extra"};

class CMainFrame : public QMainWindow, public PageHost, public LoggerMenuHost {
  Q_OBJECT
 public:
  explicit CMainFrame(FrameDocument& document, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // PageHost
  SharedConfiguration& Configuration() override;
  DeviceLink& Link() override;
  CPageView* PageInFront() const override { return current_; }
  void ApplyVisibilityRules() override;
  void StartJob(JobKind kind) override;

  // LoggerMenuHost
  QWidget* Window() override { return this; }
  bool StorePageInFront() override;
  QString DocumentPath() const override { return path_; }
  QString JobPort() const override;
  void ShowStatus(const QString& text, int timeoutMs) override;
  void ClearStatus() override;
  // The Logger menu runs its own jobs: while one runs, the job controls are disabled as for any
  // job, and when it ends no page keeps a half progress bar.
  void SetMenuJobRunning(bool running) override;
  // Tells how a stopped job ended: "Stopped" in the status bar and, for a send, what the logger
  // may hold now.
  void ReportStoppedJob(const JobResult& result) override;

  // Page n (1..10), or nullptr. A page is built when it is first asked for or shown, and then
  // shows the configuration as it is at that moment.
  CPageView* Page(int number);
  int PageCount() const { return static_cast<int>(pages_.size()); }

  // Stores the page in front and, for another page number, brings that page to the front.
  void SwitchPage(int number);
  // Runs the update step of every page built so far, in page order.
  void UpdateAllPages();
  // Every page built so far loads its controls and rebuilds its lists (after New and Open).
  void InitialiseAllPages();
  // Sets the progress bar of the page in front (dropped where the page has none).
  void ReportProgress(int position);

  // File commands. NewDocument and OpenDocument return false when nothing changed.
  bool NewDocument();
  // The first New of the program: as NewDocument, but the COM probe and the sensor catalogue
  // follow once the window has been painted, so that they do not hold up its appearance.
  bool StartDocument();
  // True from StartDocument until that probe has run.
  bool ProbePending() const { return probePending_; }
  bool OpenDocument(const QString& path);
  // Stores the page in front and writes the configuration to path.
  bool SaveDocument(const QString& path);
  // The name the title and the questions show: the file name, or "Untitled".
  QString DocumentName() const;
  // True while the configuration differs from what was last made new, opened or saved.
  bool IsModified() const { return isWindowModified(); }
  void SetModified(bool modified) { setWindowModified(modified); }
  // With unsaved changes, asks "Save changes to x.txt?" and saves when told to. True when the
  // caller may go on (saved, discarded or nothing to save), false on Cancel or a failed save.
  bool MaybeSave(bool withCancel = true);
  // True while a job started from this window or its Logger menu runs.
  bool JobRunning() const { return job_.has_value() || menuJob_; }
  QStringList RecentFiles() const { return recent_; }

  // Runs after every successful New, before the pages load the new configuration.
  void SetNewDocumentHook(std::function<void()> hook) { afterNew_ = std::move(hook); }

  // Called when the window goes away with a job running (also from closeEvent): stops the job.
  void StopJobs();
  // "Stop Job" (Escape, the status bar's button, the Logger menu): asks the running job, a page's
  // or the Logger menu's, to stop at its next step; its end is noticed as any job's end.
  void StopRunningJob();
  // Sent to the end-of-job hook: the job changed the tables.
  Q_INVOKABLE void RefreshAfterJob();

 signals:
  // Emitted when the window is about to close, before any job is stopped.
  void closing();
  // Emitted once, when the window with the page in front has been painted for the first time.
  void firstPainted();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A setup file dropped on the window is opened, after the unsaved-changes question.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreatePages();
  // Builds page n, adds it to the stack and, once the pages have been initialised, loads it.
  CPageView* BuildPage(int number);
  // The pages built so far, in page order.
  std::vector<CPageView*> BuiltPages() const;
  void CreateMenus();
  void CreateToolBar();
  void CreatePageKeys();
  void CreateStatusBar();
  void WatchPorts();
  void UpdateTitle();
  // After New: no file name, every built page shows the new configuration, nothing unsaved.
  void ShowNewDocument();
  // The start-up's probe and catalogue, and the lists of the pages that show them.
  void FinishStartUp();
  void AddRecentFile(const QString& path);
  // A recent file that can no longer be opened leaves the list.
  void ForgetRecentFile(const QString& path);
  void UpdateRecentMenu();
  void LoadRecentFiles();
  // Window geometry and toolbar position, kept in the settings store between runs.
  void RestoreWindowState();
  // Fits the window, frame included, into the screen's free area: at its first size on a first
  // run, at the kept size otherwise.
  void PlaceInScreen();
  QMargins FrameMargins() const;
  void SaveWindowState() const;
  void SaveRecentFiles() const;
  void OnFileNew();
  void OnFileOpen();
  void OnOpenRecent(int index);
  bool OnFileSave();
  bool OnFileSaveAs();
  void OnAbout();
  // A job that cannot be undone (set default, delete memory) asks first, naming the port. True to
  // go on.
  bool ConfirmDestructiveJob(const JobDescription& job, const QString& port);
  // Runs while a started job is under way; notices its end.
  void WatchJob();
  void FinishJob(const JobResult& result);
  void ClearProgressBars();
  // While a job runs its job buttons, New, Open and the recent files are disabled.
  void EnableJobControls(bool enabled);
  // "Ready", or what the running job does.
  QString IdleStatus() const;
  // Asks whether the running job should be stopped so the window can close.
  bool ConfirmStopJob();
  // Stops the running job and waits until it has ended, serving the job's requests to the window
  // meanwhile; the window is then as after any job.
  void StopJobAndWait();

 public:
  // View > Transcript: the non-modal transcript window, made at the first call.
  void ShowTranscript();
  // Help > Diagnose Port... and the error box's "Diagnose...": the port doctor's findings for
  // the "PC COM" port.
  void DiagnosePort();

 private:
  FrameDocument& document_;
  QStackedWidget* stack_ = nullptr;
  std::array<CPageView*, kPageCount> pages_{};  // nullptr until the page is built
  // Set by the first initialisation (New); a page built later initialises itself.
  bool pagesInitialised_ = false;
  bool probePending_ = false;
  bool painted_ = false;
  bool geometryRestored_ = false;
  bool placed_ = false;
  // The frame the window was placed with; a window manager may add its frame only later.
  QMargins placedMargins_;
  CPageView* current_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  std::array<QAction*, kPageCount> pageActions_{};
  QMenu* fileMenu_ = nullptr;
  QAction* newAction_ = nullptr;
  QAction* openAction_ = nullptr;
  QAction* exitAction_ = nullptr;
  QAction* viewToolBar_ = nullptr;
  QAction* viewStatusBar_ = nullptr;
  QAction* stopJob_ = nullptr;
  QToolButton* stopButton_ = nullptr;  // the status bar's "Stop Job", shown while a job runs
  bool stopping_ = false;              // a stop was asked for and the job has not ended yet
  QList<QAction*> recentActions_;
  QString path_;
  QStringList recent_;
  bool stopped_ = false;
  // The job this window started, while it runs.
  struct RunningJob {
    const JobDescription* description;  // its row of the job table
    QString port;
    QElapsedTimer clock;
    // The configuration as the job found it, for a job that may change it even when it fails.
    std::shared_ptr<const LoggerConfiguration> before;
  };
  std::optional<RunningJob> job_;
  bool menuJob_ = false;
  QTimer* jobWatch_ = nullptr;
  std::function<void()> afterNew_;
  QDialog* transcriptWindow_ = nullptr;
  LoggerMenu* loggerMenu_ = nullptr;
};

}  // namespace strandix
