// The references for the start-up benchmark: a bare Qt main window of the application's size,
// shown as soon as the application object exists. With --text it shows one line of text, so it
// also pays for what any window with text pays at start (the font set-up and the first shaping).

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QMainWindow window;
  if (QApplication::arguments().contains(QStringLiteral("--text"))) {
    window.setCentralWidget(new QLabel(QStringLiteral("Configuration tool for environmental data loggers")));
  }
  window.resize(1024, 600);
  window.show();
  return application.exec();
}
