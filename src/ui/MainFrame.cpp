#include "ui/MainFrame.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QMimeData>
#include <QUrl>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "device/DeviceLink.h"
#include "device/Jobs.h"
#include "model/SharedConfiguration.h"
#include "ui/AboutDlg.h"
#include "ui/DiagnoseDialog.h"
#include "ui/TranscriptWindow.h"
#include "ui/WindowPlacement.h"
#include "ui/AnalogView.h"
#include "ui/DigitalView.h"
#include "ui/EwsView.h"
#include "ui/ExtraView.h"
#include "ui/FrameDocument.h"
#include "ui/InternalView.h"
#include "ui/JobTexts.h"
#include "ui/OperationMessages.h"
#include "ui/LiveView.h"
#include "ui/LockKeys.h"
#include "ui/ModemView.h"
#include "ui/OutputView.h"
#include "ui/PortMonitor.h"
#include "ui/SerialView.h"
#include "ui/SystemView.h"
#include "ui/Theme.h"

namespace strandix {
namespace {

constexpr const char* kAppTitle = "StrandixSetup";
constexpr const char* kUntitled = "Untitled";
constexpr const char* kRecentGroup = "Recent File List";
constexpr const char* kWindowGroup = "Main Window";
// How long the status bar says that a job succeeded.
constexpr int kDoneMessageMs = 6000;
// How long it says that a serial port came or went.
constexpr int kPortMessageMs = 6000;
// How soon the start-up's port probe tries again while a job holds the port.
constexpr int kProbeRetryMs = 200;

using PageFactory = std::function<CPageView*(PageHost&)>;

template <class Page>
PageFactory Make() {
  return [](PageHost& host) -> CPageView* { return new Page(host); };
}

// Pages 1..10 in registry order.
const std::array<PageFactory, kPageCount>& PageFactories() {
  static const std::array<PageFactory, kPageCount> factories = {
      Make<CAnalogView>(), Make<CDigitalView>(), Make<CSerialView>(), Make<CInternalView>(),
      Make<COutputView>(), Make<CEwsView>(),     Make<CSystemView>(), Make<CModemView>(),
      Make<CLiveView>(),   Make<CExtraView>()};
  return factories;
}

// The setup file a drag carries: the first local file of its URLs.
QString DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

QString WithExtension(QString path) {
  if (QFileInfo(path).suffix().isEmpty()) path += ".txt";
  return path;
}

}  // namespace

CMainFrame::CMainFrame(FrameDocument& document, QWidget* parent)
    : QMainWindow(parent), document_(document) {
  setObjectName("mainFrame");
  resize(kFirstWindowSize);  // until it is shown, where the frame and the screen are known
  stack_ = new QStackedWidget;
  setCentralWidget(stack_);
  CreateMenus();
  CreateToolBar();
  // The page before the status bar: the status bar measures its text at once, and building the
  // page first gives the font set-up time to finish elsewhere.
  CreatePages();
  CreateStatusBar();
  CreatePageKeys();
  LoadRecentFiles();
  UpdateTitle();
  RestoreWindowState();
  setAcceptDrops(true);
  jobWatch_ = new QTimer(this);
  jobWatch_->setInterval(50);
  connect(jobWatch_, &QTimer::timeout, this, &CMainFrame::WatchJob);
  WatchPorts();
}

CMainFrame::~CMainFrame() { StopJobs(); }

SharedConfiguration& CMainFrame::Configuration() { return document_.Configuration(); }
DeviceLink& CMainFrame::Link() { return document_.Link(); }

void CMainFrame::CreatePages() {
  // Page 1 is in front from the start and is the only one built with the window: the others
  // are built when they are first shown or asked for, so the window appears sooner.
  current_ = BuildPage(1);
  stack_->setCurrentWidget(current_);
}

CPageView* CMainFrame::BuildPage(int number) {
  CPageView* page = PageFactories()[number - 1](*this);
  page->setObjectName(QStringLiteral("page%1").arg(number));
  pages_[number - 1] = page;
  stack_->addWidget(page);
  connect(page, &CPageView::edited, this, [this] { SetModified(true); });
  // A page built late shows the document as it is now, as if it had been there all along.
  if (pagesInitialised_) page->InitialisePage();
  if (JobRunning()) page->SetJobButtonsEnabled(false);
  return page;
}

std::vector<CPageView*> CMainFrame::BuiltPages() const {
  std::vector<CPageView*> built;
  for (CPageView* page : pages_) {
    if (page) built.push_back(page);
  }
  return built;
}

void CMainFrame::CreateMenus() {
  fileMenu_ = menuBar()->addMenu(tr("&File"));
  auto add = [this](QMenu* menu, const QString& text, const QString& tip,
                    QKeySequence shortcut = {}) {
    QAction* action = menu->addAction(text);
    action->setStatusTip(tip);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    return action;
  };
  newAction_ = add(fileMenu_, tr("&New"), tr("Create a new document"), QKeySequence::New);
  newAction_->setObjectName("fileNew");
  connect(newAction_, &QAction::triggered, this, &CMainFrame::OnFileNew);
  openAction_ = add(fileMenu_, tr("&Open..."), tr("Open an existing document"), QKeySequence::Open);
  openAction_->setObjectName("fileOpen");
  connect(openAction_, &QAction::triggered, this, &CMainFrame::OnFileOpen);
  connect(add(fileMenu_, tr("&Save"), tr("Save the active document"), QKeySequence::Save),
          &QAction::triggered, this, &CMainFrame::OnFileSave);
  connect(add(fileMenu_, tr("Save &As..."), tr("Save the active document with a new name")),
          &QAction::triggered, this, &CMainFrame::OnFileSaveAs);
  fileMenu_->addSeparator();
  // No page prints: both stay disabled, so Ctrl+P does nothing.
  add(fileMenu_, tr("&Print..."), tr("Print the active document"), QKeySequence::Print)
      ->setEnabled(false);
  add(fileMenu_, tr("Print Pre&view"), tr("Display full pages"))->setEnabled(false);
  fileMenu_->addSeparator();
  for (int i = 0; i < kRecentFiles; ++i) {
    QAction* action = fileMenu_->addAction(QString());
    action->setStatusTip(tr("Open this document"));
    connect(action, &QAction::triggered, this, [this, i] { OnOpenRecent(i); });
    recentActions_ << action;
  }
  fileMenu_->addSeparator();
  exitAction_ = add(fileMenu_, tr("E&xit"), tr("Quit the application; prompts to save documents"),
                    QKeySequence::Quit);
  connect(exitAction_, &QAction::triggered, this, &QWidget::close);

  QMenu* view = menuBar()->addMenu(tr("&View"));
  viewToolBar_ = add(view, tr("&Toolbar"), tr("Show or hide the toolbar"));
  viewStatusBar_ = add(view, tr("&Status Bar"), tr("Show or hide the status bar"));
  QAction* transcript = view->addAction(tr("T&ranscript"));
  transcript->setObjectName("viewTranscript");
  transcript->setStatusTip(tr("Show what the last job wrote to the logger and read from it"));
  connect(transcript, &QAction::triggered, this, &CMainFrame::ShowTranscript);
  view->addMenu(CreateThemeMenu(view));

  loggerMenu_ = new LoggerMenu(*this, document_);
  menuBar()->addMenu(loggerMenu_->Menu());
  // Every device job can be stopped: from here, with Escape, and with the status bar's button.
  stopJob_ = new QAction(tr("&Stop Job"), this);
  stopJob_->setObjectName("stopJob");
  stopJob_->setShortcut(QKeySequence(Qt::Key_Escape));
  stopJob_->setShortcutContext(Qt::WindowShortcut);
  stopJob_->setStatusTip(tr("Stop the running job at its next step"));
  stopJob_->setEnabled(false);
  connect(stopJob_, &QAction::triggered, this, &CMainFrame::StopRunningJob);
  loggerMenu_->Menu()->addSeparator();
  loggerMenu_->Menu()->addAction(stopJob_);

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  QAction* diagnose = help->addAction(tr("&Diagnose Port..."));
  diagnose->setObjectName("helpDiagnosePort");
  diagnose->setStatusTip(tr("Check why the PC COM port may not reach the logger"));
  connect(diagnose, &QAction::triggered, this, &CMainFrame::DiagnosePort);
  connect(help->addAction(tr("&About StrandixSetup...")), &QAction::triggered, this,
          &CMainFrame::OnAbout);
}

void CMainFrame::CreatePageKeys() {
  // Ctrl+PgDown / Ctrl+PgUp step through the pages, Alt+1 .. Alt+9 and Alt+0 go to page 1 .. 10.
  auto key = [this](const QKeySequence& sequence, std::function<void()> go) {
    auto* action = new QAction(this);
    action->setShortcut(sequence);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, std::move(go));
    addAction(action);
  };
  auto step = [this](int by) {
    const int now = current_ ? current_->PageNumber() : 1;
    SwitchPage((now - 1 + by + kPageCount) % kPageCount + 1);
  };
  key(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [step] { step(1); });
  key(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [step] { step(-1); });
  for (int n = 1; n <= kPageCount; ++n) {
    const auto digit = static_cast<Qt::Key>(Qt::Key_0 + n % 10);
    key(QKeySequence(QKeyCombination(Qt::AltModifier, digit)), [this, n] { SwitchPage(n); });
  }
}

void CMainFrame::CreateToolBar() {
  toolBar_ = new QToolBar(tr("Toolbar"), this);
  toolBar_->setObjectName("pageToolBar");
  toolBar_->setMovable(true);
  toolBar_->setFloatable(true);
  toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  toolBar_->layout()->setSpacing(6);
  // The button of the page in front stays pressed.
  auto* pageGroup = new QActionGroup(this);
  pageGroup->setExclusive(true);
  for (int n = 1; n <= kPageCount; ++n) {
    QAction* action = toolBar_->addAction(QString::fromLatin1(kPageCaptions[n - 1]));
    action->setObjectName(QStringLiteral("pageButton%1").arg(n));
    action->setCheckable(true);
    action->setChecked(n == 1);
    pageGroup->addAction(action);
    pageActions_[n - 1] = action;
    action->setToolTip(QString());
    connect(action, &QAction::triggered, this, [this, n] { SwitchPage(n); });
    if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(action))) {
      button->setMinimumWidth(60);
      button->setAutoRaise(true);
      button->installEventFilter(this);  // the page buttons have no tooltips
    }
  }
  addToolBar(Qt::TopToolBarArea, toolBar_);

  viewToolBar_->setCheckable(true);
  viewToolBar_->setChecked(true);
  connect(viewToolBar_, &QAction::toggled, toolBar_, &QWidget::setVisible);
  connect(toolBar_, &QToolBar::visibilityChanged, viewToolBar_, &QAction::setChecked);
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  // The first pane shows the highlighted menu item's prompt, and "Ready" otherwise.
  // While a job runs, its description takes the place of "Ready".
  connect(bar, &QStatusBar::messageChanged, bar, [this, bar](const QString& text) {
    if (text.isEmpty()) bar->showMessage(IdleStatus());
  });
  bar->showMessage(tr("Ready"));
  // "Stop Job" in the status bar, only while a job runs.
  stopButton_ = new QToolButton;
  stopButton_->setObjectName("stopButton");
  stopButton_->setDefaultAction(stopJob_);
  stopButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  stopButton_->hide();
  bar->addPermanentWidget(stopButton_);
  // CAP, NUM and SCRL while the lock keys are on; empty where the platform cannot tell.
  std::array<QLabel*, 3> panes{};
  const std::array<const char*, 3> names = {"capPane", "numPane", "scrlPane"};
  for (std::size_t i = 0; i < panes.size(); ++i) {
    panes[i] = new QLabel;
    panes[i]->setObjectName(names[i]);
    panes[i]->setMinimumWidth(40);
    panes[i]->setAlignment(Qt::AlignCenter);
    panes[i]->setFrameShape(QFrame::Panel);
    panes[i]->setFrameShadow(QFrame::Sunken);
    bar->addPermanentWidget(panes[i]);
  }
  auto* lockTimer = new QTimer(this);
  connect(lockTimer, &QTimer::timeout, this, [panes] {
    const std::optional<LockKeyStates> keys = QueryLockKeys();
    panes[0]->setText(keys && keys->caps ? QStringLiteral("CAP") : QString());
    panes[1]->setText(keys && keys->num ? QStringLiteral("NUM") : QString());
    panes[2]->setText(keys && keys->scroll ? QStringLiteral("SCRL") : QString());
  });
  lockTimer->start(250);
  viewStatusBar_->setCheckable(true);
  viewStatusBar_->setChecked(true);
  connect(viewStatusBar_, &QAction::toggled, bar, &QWidget::setVisible);
}

// Serial ports that come and go are told in the status bar, and the COM drop-downs' tool tips
// follow; the lists themselves change at New only. The watching starts once the window is on
// screen, so that it does not hold up the first paint.
void CMainFrame::WatchPorts() {
  auto* monitor = new PortMonitor(this);
  connect(this, &CMainFrame::firstPainted, monitor, &PortMonitor::Start);
  connect(monitor, &PortMonitor::portsChanged, this, [this](const QString& message) {
    statusBar()->showMessage(message, kPortMessageMs);
    for (CPageView* page : BuiltPages()) {
      if (CPcComPanel* panel = page->PcCom()) panel->RefreshComPortToolTip();
    }
  });
}

CPageView* CMainFrame::Page(int number) {
  if (number < 1 || number > kPageCount) return nullptr;
  return pages_[number - 1] ? pages_[number - 1] : BuildPage(number);
}

void CMainFrame::SwitchPage(int number) {
  CPageView* old = current_;
  if (old) old->StorePage();  // a failed conversion has shown its message; the switch goes on
  if (old) pageActions_[old->PageNumber() - 1]->setChecked(true);
  if (number < 1 || number > kPageCount || !old || number == old->PageNumber()) return;
  // Built after the store, a new page loads what the page just left holds.
  CPageView* next = Page(number);
  pageActions_[number - 1]->setChecked(true);
  stack_->setCurrentWidget(next);
  current_ = next;
  next->setFocus(Qt::OtherFocusReason);
  UpdateAllPages();
  next->LoadPage();
  next->OnShownInFront();
}

// A page not built yet has nothing to update, load or store: it reads the configuration when it
// is built.
void CMainFrame::UpdateAllPages() {
  for (CPageView* page : BuiltPages()) page->UpdatePage();
}

void CMainFrame::InitialiseAllPages() {
  pagesInitialised_ = true;
  for (CPageView* page : BuiltPages()) page->InitialisePage();
}

void CMainFrame::ApplyVisibilityRules() {
  CPageView* front = current_;
  if (!front) return;
  front->BeforeVisibilityRules();
  if (const VisibilityTable* table = front->Visibility()) ApplyRules(*table);
  front->AfterVisibilityRules();
}

void CMainFrame::ReportProgress(int position) {
  if (!current_) return;
  if (job_ && !current_->ShowsProgressOf(job_->description->kind)) return;
  if (QProgressBar* bar = current_->ProgressBar()) bar->setValue(position);
}

void CMainFrame::RefreshAfterJob() {
  if (stopped_ || !current_) return;
  current_->LoadPage();
  UpdateAllPages();
}

bool CMainFrame::ConfirmDestructiveJob(const JobDescription& job, const QString& port) {
  if (!job.confirmation) return true;
  const JobConfirmation& confirmation = *job.confirmation;
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kAppTitle), JobText(confirmation.question, port),
                  QMessageBox::Ok | QMessageBox::Cancel, this);
  box.setInformativeText(JobText(confirmation.effect));
  box.button(QMessageBox::Ok)->setText(JobText(confirmation.action));
  box.setDefaultButton(QMessageBox::Cancel);
  box.setEscapeButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}

void CMainFrame::StartJob(JobKind kind) {
  if (stopped_) return;
  const JobDescription& job = DescribeJob(kind);
  const QString port = QString::fromStdString(Configuration().Lock()->pcLink.comPort);
  // A job would be refused while another one or the live reader runs: ask nothing then.
  if (Link().Busy().Any()) return;
  if (!ConfirmDestructiveJob(job, port)) return;
  if (kind == JobKind::Send && loggerMenu_->TakesOverSend()) return loggerMenu_->Send();
  // A job that reads the logger's replies into the tables also when it fails halfway (set
  // default): what they held before tells whether the document changed.
  std::shared_ptr<const LoggerConfiguration> before;
  if (job.keepsPartialReplies) before = std::make_shared<const LoggerConfiguration>(*Configuration().Lock());
  if (!document_.StartJob(kind)) return;  // refused silently: a job or the live reader runs
  job_ = RunningJob{&job, port, {}, std::move(before)};
  job_->clock.start();
  jobWatch_->start();
  EnableJobControls(false);
  statusBar()->showMessage(IdleStatus());
}

bool CMainFrame::StorePageInFront() { return !current_ || current_->StorePage(); }

void CMainFrame::ShowStatus(const QString& text, int timeoutMs) { statusBar()->showMessage(text, timeoutMs); }

void CMainFrame::ClearStatus() { statusBar()->clearMessage(); }

// The COM port of the running job (as the configuration named it when the job started).
QString CMainFrame::JobPort() const {
  if (job_) return job_->port;
  return QString::fromStdString(document_.Configuration().Lock()->pcLink.comPort);
}

QString CMainFrame::IdleStatus() const {
  if (stopping_) return tr("Stopping...");
  if (!job_) return tr("Ready");
  return JobText(job_->description->progressTitle, job_->port);
}

void CMainFrame::EnableJobControls(bool enabled) {
  for (CPageView* page : BuiltPages()) page->SetJobButtonsEnabled(enabled);
  newAction_->setEnabled(enabled);
  openAction_->setEnabled(enabled);
  for (QAction* action : recentActions_) action->setEnabled(enabled && !action->text().isEmpty());
  if (enabled) UpdateRecentMenu();
  stopJob_->setEnabled(!enabled);
  stopButton_->setVisible(!enabled);
}

void CMainFrame::SetMenuJobRunning(bool running) {
  menuJob_ = running;
  stopping_ = false;
  if (!running) ClearProgressBars();
  EnableJobControls(!running);
}

// No page keeps a half bar: a job that stopped on an error left its last value.
void CMainFrame::ClearProgressBars() {
  for (CPageView* page : BuiltPages()) {
    if (QProgressBar* bar = page->ProgressBar()) bar->setValue(0);
  }
}

void CMainFrame::WatchJob() {
  if (document_.JobRunning()) return;
  jobWatch_->stop();
  FinishJob(document_.LastJobResult());
}

void CMainFrame::FinishJob(const JobResult& result) {
  if (!job_) return;
  const RunningJob job = *job_;
  job_.reset();
  const bool succeeded = result.status == JobOk && !result.stopped;
  // The configuration now holds what the logger gave (retrieve), or the logger no longer holds
  // what the document shows (set default): either way it differs from the file.
  if (succeeded && job.description->readsIntoConfiguration) {
    SetModified(true);
  } else if (job.before && *job.before != *Configuration().Lock()) {
    SetModified(true);
  }
  stopping_ = false;
  ClearProgressBars();
  EnableJobControls(true);
  statusBar()->showMessage(IdleStatus());
  if (result.stopped) return ReportStoppedJob(result);
  if (!succeeded || !result.failedCommands.empty()) return;  // its message box said why
  const QString seconds = QString::number(static_cast<double>(job.clock.elapsed()) / 1000.0, 'f', 1);
  statusBar()->showMessage(JobText(job.description->doneMessage, job.port, seconds), kDoneMessageMs);
}

void CMainFrame::StopRunningJob() {
  if (!JobRunning() || !document_.JobRunning() || stopping_) return;
  stopping_ = true;
  stopJob_->setEnabled(false);  // asked once; the job ends at its next step
  document_.RequestStop();
  statusBar()->showMessage(IdleStatus());
}

void CMainFrame::ReportStoppedJob(const JobResult& result) {
  stopping_ = false;
  const std::string_view stopped = FinalMessageText(JobStopRequested);
  statusBar()->showMessage(QString::fromUtf8(stopped.data(), static_cast<qsizetype>(stopped.size())), kDoneMessageMs);
  if (result.notice.empty()) return;
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kAppTitle),
                  tr("The send was stopped. %1").arg(QString::fromStdString(result.notice)), QMessageBox::Ok, this);
  box.exec();
}

void CMainFrame::StopJobAndWait() {
  StopRunningJob();
  // The job may wait for the window meanwhile (a progress report): events are served, but no
  // input, until it has ended.
  QEventLoop waiting;
  QTimer poll;
  connect(&poll, &QTimer::timeout, &waiting, [this, &waiting] {
    if (!document_.JobRunning()) waiting.quit();
  });
  poll.start(20);
  if (document_.JobRunning()) waiting.exec(QEventLoop::ExcludeUserInputEvents);
  if (job_) {
    jobWatch_->stop();
    FinishJob(document_.LastJobResult());
  }
}

bool CMainFrame::ConfirmStopJob() {
  QMessageBox box(QMessageBox::Question, QString::fromLatin1(kAppTitle),
                  tr("%1\nStop it and close the window?").arg(IdleStatus()),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

bool CMainFrame::NewDocument() {
  if (!document_.NewDocument()) return false;  // a job runs: refused, nothing changes
  probePending_ = false;
  ShowNewDocument();
  return true;
}

bool CMainFrame::StartDocument() {
  if (!document_.NewDocumentWithoutProbe()) return false;
  probePending_ = true;
  ShowNewDocument();
  return true;
}

void CMainFrame::ShowNewDocument() {
  path_.clear();
  if (afterNew_) afterNew_();
  InitialiseAllPages();
  SetModified(false);
  UpdateTitle();
}

void CMainFrame::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  // The window is on screen: the probe of the start-up may run now, after this paint.
  if (probePending_) QTimer::singleShot(0, this, &CMainFrame::FinishStartUp);
  if (!painted_) {
    // The children are painted after the window itself, in the same pass: the signal waits for
    // the pass to end.
    painted_ = true;
    QTimer::singleShot(0, this, &CMainFrame::firstPainted);
    // A window manager frames the window once it is on screen: fit it again with that frame.
    QTimer::singleShot(0, this, [this] {
      if (FrameMargins() != placedMargins_) PlaceInScreen();
    });
  }
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!placed_) {
    placed_ = true;
    PlaceInScreen();
  }
}

QMargins CMainFrame::FrameMargins() const {
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

void CMainFrame::PlaceInScreen() {
  placedMargins_ = FrameMargins();
  if (isMaximized() || isFullScreen() || screen() == nullptr) return;
  const QRect frame = geometryRestored_ ? frameGeometry() : QRect(frameGeometry().topLeft(), kFirstWindowSize);
  const QRect fitted = FitIntoArea(frame, screen()->availableGeometry(), placedMargins_);
  if (fitted != geometry()) setGeometry(fitted);
}

void CMainFrame::FinishStartUp() {
  if (!probePending_ || stopped_) return;
  if (Link().Busy().Any()) {
    // The probe would wait for the port a job holds: try again once it has let go.
    QTimer::singleShot(kProbeRetryMs, this, &CMainFrame::FinishStartUp);
    return;
  }
  probePending_ = false;
  document_.ProbePortsAndLoadCatalogue();
  // The pages list the probed ports and the catalogue's sensors, as after New.
  for (CPageView* page : BuiltPages()) page->RebuildLists();
}

bool CMainFrame::OpenDocument(const QString& path) {
  // A file that cannot be read, or has no setup-file line, changes nothing, the title included,
  // so that a later Save cannot overwrite it with a configuration.
  const OperationResult opened = document_.OpenDocument(path.toStdString());
  if (opened.status == OperationRefusedBusy) return false;  // a job runs: Open does nothing
  if (!opened.Succeeded()) {
    ForgetRecentFile(QFileInfo(path).absoluteFilePath());
    ShowOperationFailure(this, QString::fromLatin1(kAppTitle), opened);
    return false;
  }
  path_ = QFileInfo(path).absoluteFilePath();
  InitialiseAllPages();
  AddRecentFile(path_);
  SetModified(false);
  UpdateTitle();
  return true;
}

bool CMainFrame::SaveDocument(const QString& path) {
  // The file holds what the page in front shows; a field that does not convert keeps its old
  // value and the save goes on. While a job uses the configuration nothing is stored: the
  // document refuses the save.
  if (!document_.JobRunning()) StorePageInFront();
  const OperationResult saved = document_.SaveDocument(path.toStdString());
  if (!saved.Succeeded()) {
    ShowOperationFailure(this, QString::fromLatin1(kAppTitle), saved);
    return false;
  }
  const QString absolute = QFileInfo(path).absoluteFilePath();
  if (absolute != path_) AddRecentFile(absolute);
  path_ = absolute;
  SetModified(false);
  UpdateTitle();
  return true;
}

QString CMainFrame::DocumentName() const {
  return path_.isEmpty() ? QString::fromLatin1(kUntitled) : QFileInfo(path_).fileName();
}

bool CMainFrame::MaybeSave(bool withCancel) {
  if (!IsModified()) return true;
  QMessageBox::StandardButtons buttons = QMessageBox::Save | QMessageBox::Discard;
  if (withCancel) buttons |= QMessageBox::Cancel;
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kAppTitle),
                  tr("Save changes to %1?").arg(DocumentName()), buttons, this);
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::Discard);
  switch (box.exec()) {
    case QMessageBox::Save: return OnFileSave();
    case QMessageBox::Discard: return true;
    default: return false;
  }
}

void CMainFrame::OnFileNew() {
  if (MaybeSave()) NewDocument();
}

void CMainFrame::OnOpenRecent(int index) {
  if (index >= recent_.size()) return;
  const QString path = recent_[index];
  if (MaybeSave()) OpenDocument(path);
}

void CMainFrame::OnFileOpen() {
  if (!MaybeSave()) return;
  const QString path =
      QFileDialog::getOpenFileName(this, tr("Open"), QFileInfo(path_).absolutePath(),
                                   QString::fromLatin1(kSetupFileFilter));
  if (!path.isEmpty()) OpenDocument(path);
}

bool CMainFrame::OnFileSave() {
  return path_.isEmpty() ? OnFileSaveAs() : SaveDocument(path_);
}

bool CMainFrame::OnFileSaveAs() {
  QFileDialog dialog(this, tr("Save As"), path_, QString::fromLatin1(kSetupFileFilter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("txt");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  return SaveDocument(WithExtension(dialog.selectedFiles().first()));
}

void CMainFrame::OnAbout() {
  CAboutDlg about(this);
  about.exec();
}

void CMainFrame::ShowTranscript() {
  if (transcriptWindow_ == nullptr) {
    transcriptWindow_ = new TranscriptWindow(document_.Link().GetTranscript(), this);
  }
  transcriptWindow_->show();
  transcriptWindow_->raise();
  transcriptWindow_->activateWindow();
}

void CMainFrame::DiagnosePort() {
  const std::string port = document_.Configuration().Lock()->pcLink.comPort;
  DiagnoseDialog dialog(port, this);
  dialog.exec();
}

void CMainFrame::UpdateTitle() {
  // "[*]" shows the modified mark while the document has unsaved changes.
  setWindowTitle(QString::fromLatin1(kAppTitle) + " - " + DocumentName() + "[*]");
}

void CMainFrame::RestoreWindowState() {
  QSettings settings;
  settings.beginGroup(kWindowGroup);
  geometryRestored_ = restoreGeometry(settings.value("geometry").toByteArray());
  restoreState(settings.value("state").toByteArray());
}

void CMainFrame::SaveWindowState() const {
  QSettings settings;
  settings.beginGroup(kWindowGroup);
  settings.setValue("geometry", saveGeometry());
  settings.setValue("state", saveState());
}

// The dropped file is only read: the drop is a copy whatever the source proposed, so that a file
// manager never deletes its file after a drag it took for a move.
void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (JobRunning() || DroppedFile(event->mimeData()).isEmpty()) return;
  if (!(event->possibleActions() & Qt::CopyAction)) return;
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  const QString path = DroppedFile(event->mimeData());
  if (JobRunning() || path.isEmpty() || !(event->possibleActions() & Qt::CopyAction)) return;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  if (MaybeSave()) OpenDocument(path);
}

void CMainFrame::LoadRecentFiles() {
  QSettings settings;
  settings.beginGroup(kRecentGroup);
  recent_.clear();
  for (int i = 1; i <= kRecentFiles; ++i) {
    const QString path = settings.value(QStringLiteral("File%1").arg(i)).toString();
    if (!path.isEmpty()) recent_ << path;
  }
  UpdateRecentMenu();
}

void CMainFrame::SaveRecentFiles() const {
  QSettings settings;
  settings.beginGroup(kRecentGroup);
  for (int i = 1; i <= kRecentFiles; ++i) {
    const QString key = QStringLiteral("File%1").arg(i);
    if (i <= recent_.size()) {
      settings.setValue(key, recent_[i - 1]);
    } else {
      settings.remove(key);
    }
  }
}

void CMainFrame::AddRecentFile(const QString& path) {
  recent_.removeAll(path);
  recent_.prepend(path);
  while (recent_.size() > kRecentFiles) recent_.removeLast();
  UpdateRecentMenu();
  SaveRecentFiles();
}

void CMainFrame::ForgetRecentFile(const QString& path) {
  if (recent_.removeAll(path) == 0) return;
  UpdateRecentMenu();
  SaveRecentFiles();
}

void CMainFrame::UpdateRecentMenu() {
  for (int i = 0; i < kRecentFiles; ++i) {
    QAction* action = recentActions_[i];
    if (i < recent_.size()) {
      action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(recent_[i]));
      action->setEnabled(true);
      action->setVisible(true);
    } else {
      // The placeholder stands in the first slot while the list is empty.
      action->setText(tr("Recent File"));
      action->setEnabled(false);
      action->setVisible(i == 0 && recent_.isEmpty());
    }
  }
}

void CMainFrame::StopJobs() {
  if (stopped_) return;
  stopped_ = true;
  jobWatch_->stop();
  job_.reset();
  emit closing();
  document_.StopJobs();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip && qobject_cast<QToolButton*>(watched)) return true;
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (stopped_) {
    event->accept();
    return;
  }
  if (JobRunning() && document_.JobRunning()) {
    if (!ConfirmStopJob()) {
      event->ignore();
      return;
    }
    // The job ends as a stopped one and the window is whole again, so that a save that is
    // cancelled (or fails) leaves a window that works, with the edits still unsaved.
    StopJobAndWait();
    if (!MaybeSave()) {
      event->ignore();
      return;
    }
  } else if (!MaybeSave()) {
    event->ignore();
    return;
  }
  SaveRecentFiles();
  SaveWindowState();
  StopJobs();
  event->accept();
}

}  // namespace strandix
