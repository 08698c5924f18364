// strandix-setup: the desktop configuration tool.
//   strandix-setup [FILE.txt]                    start, and open a setup file
//   strandix-setup --demo [--demo-password PW]   start on an emulated logger (no hardware)
//   strandix-setup --demo --screenshots DIR      save a picture of each page and quit

#include <QApplication>
#include <QCommandLineParser>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <thread>

#include "app/gui/DemoLogger.h"
#include "app/gui/WindowIcon.h"
#include "ui/LiveView.h"
#include "ui/MainFrame.h"
#include "ui/Theme.h"
#include "ui/VantrelSetupApp.h"

namespace {

constexpr int kLivePage = 9;

void ProcessEventsFor(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) {
    QCoreApplication::processEvents();
    QThread::msleep(20);
  }
}

// Gives the emulated logger's three values output channels, so that the live page has value
// columns to list and draw. The program quits after the pictures, so nothing of it is kept.
void NameTheDemoValues(strandix::CVantrelSetupApp& app) {
  auto config = app.Configuration().Lock();
  const char* aliases[] = {"TEMP", "PRESS", "HUM"};
  for (int n = 0; n < 3; ++n) {
    config->outputs[n].input = std::string("A").append(std::to_string(n + 1));
    config->outputs[n].alias = aliases[n];
  }
}

// Listens to the emulated logger for a few seconds with the chart on its shortest span,
// recording the rows into a temporary file, as a technician on site would.
void RunLiveMeasurement(strandix::CMainFrame& frame, const QTemporaryDir& recordings) {
  auto* live = qobject_cast<strandix::CLiveView*>(frame.Page(kLivePage));
  if (!live) return;
  if (auto* span = live->findChild<QComboBox*>(QStringLiteral("chartWindow"))) {
    span->setCurrentIndex(0);
    emit span->activated(0);
  }
  live->OnStart();
  if (recordings.isValid()) live->StartRecording(recordings.filePath(QStringLiteral("site-visit-recording.csv")));
  ProcessEventsFor(6000);
}

// Brings each page to the front in turn, saves a picture of the window, and quits.
void TakeScreenshots(strandix::CVantrelSetupApp& app, bool demo, const QString& folder) {
  strandix::CMainFrame& frame = *app.MainFrame();
  QDir().mkpath(folder);
  const QTemporaryDir recordings;  // the live page's recording, gone with the pictures taken
  for (int n = 1; n <= strandix::kPageCount; ++n) {
    if (n == kLivePage && demo) NameTheDemoValues(app);
    frame.SwitchPage(n);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    if (n == kLivePage && demo) RunLiveMeasurement(frame, recordings);
    const QString name = QStringLiteral("page%1-%2.png")
                             .arg(n, 2, 10, QLatin1Char('0'))
                             .arg(QString::fromLatin1(strandix::kPageCaptions[n - 1]).toLower());
    frame.grab().save(QDir(folder).filePath(name));
    if (n == kLivePage) {
      // Stopped here, the reader ends without the notice that leaving the page would show.
      if (auto* live = qobject_cast<strandix::CLiveView*>(frame.Page(kLivePage))) live->OnStop();
    }
  }
  frame.SwitchPage(1);
  frame.close();
}

// For start-up measurements: when STRANDIX_PAINTED_FD names an open file descriptor, the
// program writes "painted" and a line end to it once its window has first been painted, and
// closes it.
void ReportFirstPaint(strandix::CMainFrame& frame) {
  const char* value = std::getenv("STRANDIX_PAINTED_FD");
  if (!value || !*value) return;
  char* end = nullptr;
  const long fd = std::strtol(value, &end, 10);
  if (*end != '\0' || fd < 0 || fd > std::numeric_limits<int>::max()) return;
  if (::fcntl(static_cast<int>(fd), F_GETFD) == -1) return;
  QObject::connect(&frame, &strandix::CMainFrame::firstPainted, &frame, [fd = static_cast<int>(fd)] {
    constexpr char kLine[] = "painted\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, kLine, sizeof kLine - 1);
    ::close(fd);
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  strandix::CVantrelSetupApp::NameSettingsStore();
  // The colours chosen under View > Theme, before any window shows.
  strandix::ApplyStoredTheme();
  QCoreApplication::setApplicationVersion(STRANDIX_VERSION);
  // The desktop entry's id lets the desktop match the window to its entry and icon.
  QGuiApplication::setDesktopFileName(STRANDIX_APP_ID);

  QCommandLineParser parser;
  parser.setApplicationDescription("Configuration tool for environmental data loggers");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addOption({"demo", "Start on an emulated logger on COM200 (no hardware needed)."});
  parser.addOption({"demo-password",
                    "With --demo: the emulated logger is protected by this password.",
                    "password"});
  parser.addOption({"screenshots", "Save a picture of each page into the folder, then quit.",
                    "folder"});
  parser.addPositionalArgument("file", "A setup file to open at start-up.", "[FILE.txt]");
  parser.process(application);
  // The system's font set-up (its configuration files and font list) is read on a helper
  // thread while the window is being built; the window's first text would otherwise wait for
  // it. The font database lets one reader in at a time, so text measured before the reading is
  // done waits for it instead of reading it twice.
  const std::jthread fontSetUp([] { QFontDatabase::families(); });

  strandix::StartOptions options;
  if (!parser.positionalArguments().isEmpty()) options.setupFile = parser.positionalArguments().first();

  // Declared before the application, so that the emulated logger outlives the link to it.
  strandix::DemoLogger demo;
  const bool demoMode = parser.isSet("demo");
  QString error;
  if (demoMode) {
    if (!demo.Start(parser.value("demo-password").toStdString(), error)) {
      QMessageBox::critical(nullptr, "StrandixSetup", error);
      return 1;
    }
    options.comPort = strandix::DemoLogger::ComPort();
  }

  strandix::CVantrelSetupApp app;
  if (!app.InitInstance(options, error)) {
    QMessageBox::critical(nullptr, "StrandixSetup", error);
    return 1;
  }
  // Looked up once the window has been painted: searching the icon themes and drawing the
  // built-in icon would hold up the first paint. The icon of the icon theme wins, the built-in
  // one serves a program run from its build tree.
  QObject::connect(app.MainFrame(), &strandix::CMainFrame::firstPainted, &application, [] {
    QApplication::setWindowIcon(strandix::WindowIcon(QStringLiteral(STRANDIX_APP_ID)));
  });
  ReportFirstPaint(*app.MainFrame());
  if (parser.isSet("screenshots")) {
    const QString folder = parser.value("screenshots");
    QTimer::singleShot(500, app.MainFrame(),
                       [&app, demoMode, folder] { TakeScreenshots(app, demoMode, folder); });
  }
  return application.exec();
}
