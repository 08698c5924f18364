// The reference for the start-up benchmark: a bare Qt main window of the application's size,
// with nothing in it, shown as soon as the application object exists.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.resize(1024, 600);
  window.show();
  return application.exec();
}
