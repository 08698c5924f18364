#include "ui/MainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "device/DeviceLink.h"
#include "model/SharedConfiguration.h"
#include "ui/AboutDlg.h"
#include "ui/DiagnoseDialog.h"
#include "ui/TranscriptWindow.h"
#include "ui/AnalogView.h"
#include "ui/DigitalView.h"
#include "ui/EwsView.h"
#include "ui/ExtraView.h"
#include "ui/FrameDocument.h"
#include "ui/InternalView.h"
#include "ui/LiveView.h"
#include "ui/LockKeys.h"
#include "ui/ModemView.h"
#include "ui/OutputView.h"
#include "ui/SerialView.h"
#include "ui/SystemView.h"

namespace strandix {
namespace {

constexpr const char* kAppTitle = "StrandixSetup";
constexpr const char* kUntitled = "Untitled";
constexpr const char* kFileFilter = "SetupFiles (*.txt)";
constexpr const char* kRecentGroup = "Recent File List";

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

QString WithExtension(QString path) {
  if (QFileInfo(path).suffix().isEmpty()) path += ".txt";
  return path;
}

}  // namespace

CMainFrame::CMainFrame(FrameDocument& document, QWidget* parent)
    : QMainWindow(parent), document_(document) {
  setObjectName("mainFrame");
  resize(1024, 600);
  stack_ = new QStackedWidget;
  setCentralWidget(stack_);
  CreateMenus();
  CreateToolBar();
  CreateStatusBar();
  CreatePages();
  LoadRecentFiles();
  UpdateTitle();
}

CMainFrame::~CMainFrame() { StopJobs(); }

SharedConfiguration& CMainFrame::Configuration() { return document_.Configuration(); }
DeviceLink& CMainFrame::Link() { return document_.Link(); }

void CMainFrame::CreatePages() {
  // Page 1 is in front from the start; the others are created hidden, in page order.
  for (int n = 1; n <= kPageCount; ++n) {
    CPageView* page = PageFactories()[n - 1](*this);
    page->setObjectName(QStringLiteral("page%1").arg(n));
    pages_[n - 1] = page;
    stack_->addWidget(page);
  }
  current_ = pages_[0];
  stack_->setCurrentWidget(current_);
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
  connect(add(fileMenu_, tr("&New"), tr("Create a new document"), QKeySequence("Ctrl+N")),
          &QAction::triggered, this, [this] { NewDocument(); });
  connect(add(fileMenu_, tr("&Open..."), tr("Open an existing document"), QKeySequence("Ctrl+O")),
          &QAction::triggered, this, &CMainFrame::OnFileOpen);
  connect(add(fileMenu_, tr("&Save"), tr("Save the active document"), QKeySequence("Ctrl+S")),
          &QAction::triggered, this, &CMainFrame::OnFileSave);
  connect(add(fileMenu_, tr("Save &As..."), tr("Save the active document with a new name")),
          &QAction::triggered, this, &CMainFrame::OnFileSaveAs);
  fileMenu_->addSeparator();
  // No page prints: both stay disabled, so Ctrl+P does nothing.
  add(fileMenu_, tr("&Print..."), tr("Print the active document"), QKeySequence("Ctrl+P"))
      ->setEnabled(false);
  add(fileMenu_, tr("Print Pre&view"), tr("Display full pages"))->setEnabled(false);
  fileMenu_->addSeparator();
  for (int i = 0; i < kRecentFiles; ++i) {
    QAction* action = fileMenu_->addAction(QString());
    action->setStatusTip(tr("Open this document"));
    connect(action, &QAction::triggered, this, [this, i] {
      if (i < recent_.size()) OpenDocument(recent_[i]);
    });
    recentActions_ << action;
  }
  fileMenu_->addSeparator();
  exitAction_ = add(fileMenu_, tr("E&xit"), tr("Quit the application; prompts to save documents"));
  connect(exitAction_, &QAction::triggered, this, &QWidget::close);

  QMenu* view = menuBar()->addMenu(tr("&View"));
  viewToolBar_ = add(view, tr("&Toolbar"), tr("Show or hide the toolbar"));
  viewStatusBar_ = add(view, tr("&Status Bar"), tr("Show or hide the status bar"));
  QAction* transcript = view->addAction(tr("&Transcript"));
  transcript->setObjectName("viewTranscript");
  transcript->setStatusTip(tr("Show what the last job wrote to the logger and read from it"));
  connect(transcript, &QAction::triggered, this, &CMainFrame::ShowTranscript);

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  QAction* diagnose = help->addAction(tr("&Diagnose Port..."));
  diagnose->setObjectName("helpDiagnosePort");
  diagnose->setStatusTip(tr("Check why the PC COM port may not reach the logger"));
  connect(diagnose, &QAction::triggered, this, &CMainFrame::DiagnosePort);
  connect(help->addAction(tr("&About StrandixSetup...")), &QAction::triggered, this,
          &CMainFrame::OnAbout);
}

void CMainFrame::CreateToolBar() {
  toolBar_ = new QToolBar(tr("Toolbar"), this);
  toolBar_->setObjectName("pageToolBar");
  toolBar_->setMovable(true);
  toolBar_->setFloatable(true);
  toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  toolBar_->layout()->setSpacing(6);
  for (int n = 1; n <= kPageCount; ++n) {
    QAction* action = toolBar_->addAction(QString::fromLatin1(kPageCaptions[n - 1]));
    action->setObjectName(QStringLiteral("pageButton%1").arg(n));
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
  connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& text) {
    if (text.isEmpty()) bar->showMessage(QObject::tr("Ready"));
  });
  bar->showMessage(tr("Ready"));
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

CPageView* CMainFrame::Page(int number) const {
  if (number < 1 || number > kPageCount) return nullptr;
  return pages_[number - 1];
}

void CMainFrame::SwitchPage(int number) {
  CPageView* old = current_;
  CPageView* next = Page(number);
  if (old) old->StorePage();  // a failed conversion has shown its message; the switch goes on
  if (!old || !next || next == old) return;
  stack_->setCurrentWidget(next);
  current_ = next;
  next->setFocus(Qt::OtherFocusReason);
  UpdateAllPages();
  next->LoadPage();
  next->OnShownInFront();
}

void CMainFrame::UpdateAllPages() {
  for (CPageView* page : pages_) page->UpdatePage();
}

void CMainFrame::InitialiseAllPages() {
  for (CPageView* page : pages_) page->InitialisePage();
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
  if (QProgressBar* bar = current_->ProgressBar()) bar->setValue(position);
}

void CMainFrame::RefreshAfterJob() {
  if (stopped_ || !current_) return;
  current_->LoadPage();
  UpdateAllPages();
}

void CMainFrame::StartJob(JobKind job) {
  if (!stopped_) document_.StartJob(job);
}

bool CMainFrame::NewDocument() {
  if (!document_.NewDocument()) return false;  // a job runs: refused, nothing changes
  path_.clear();
  if (afterNew_) afterNew_();
  InitialiseAllPages();
  UpdateTitle();
  return true;
}

bool CMainFrame::OpenDocument(const QString& path) {
  std::string error;
  if (!document_.OpenDocument(path.toStdString(), error)) {
    if (error.empty()) return false;  // a job runs: Open does nothing
    QMessageBox::warning(this, QString::fromLatin1(kAppTitle),
                         tr("Cannot open %1.\n%2").arg(path, QString::fromStdString(error)));
    InitialiseAllPages();  // what was read before the failure is shown
    return false;
  }
  path_ = QFileInfo(path).absoluteFilePath();
  InitialiseAllPages();
  AddRecentFile(path_);
  UpdateTitle();
  return true;
}

bool CMainFrame::SaveDocument(const QString& path) {
  std::string error;
  if (!document_.SaveDocument(path.toStdString(), error)) {
    QMessageBox::warning(this, QString::fromLatin1(kAppTitle),
                         tr("Cannot save %1.\n%2").arg(path, QString::fromStdString(error)));
    return false;
  }
  const QString absolute = QFileInfo(path).absoluteFilePath();
  if (absolute != path_) AddRecentFile(absolute);
  path_ = absolute;
  UpdateTitle();
  return true;
}

void CMainFrame::OnFileOpen() {
  const QString path =
      QFileDialog::getOpenFileName(this, tr("Open"), QFileInfo(path_).absolutePath(),
                                   QString::fromLatin1(kFileFilter));
  if (!path.isEmpty()) OpenDocument(path);
}

void CMainFrame::OnFileSave() {
  if (path_.isEmpty()) {
    OnFileSaveAs();
  } else {
    SaveDocument(path_);
  }
}

void CMainFrame::OnFileSaveAs() {
  QFileDialog dialog(this, tr("Save As"), path_, QString::fromLatin1(kFileFilter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("txt");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SaveDocument(WithExtension(dialog.selectedFiles().first()));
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
  const QString name = path_.isEmpty() ? QString::fromLatin1(kUntitled) : QFileInfo(path_).fileName();
  setWindowTitle(QString::fromLatin1(kAppTitle) + " - " + name);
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
  emit closing();
  document_.StopJobs();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip && qobject_cast<QToolButton*>(watched)) return true;
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  SaveRecentFiles();
  StopJobs();
  event->accept();
}

}  // namespace strandix
