#pragma once
// Answers the modal boxes a test provokes: every message box or dialog that comes up is
// recorded (title, text, detailed text) and closed, by OK or by the answer the test set.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

namespace strandix::test {

struct SeenModal {
  QString title;
  QString text;
  QString detailedText;
  int icon = 0;  // QMessageBox::Icon, 0 for other dialogs
  Qt::WindowModality modality = Qt::ApplicationModal;
  int defaultButton = 0;  // QMessageBox::StandardButton of the default button, 0 for none
  QString informativeText;
  QString ownerName;  // the object name of the window that owns the box; empty without owner
};

class ModalCatcher : public QObject {
  Q_OBJECT
 public:
  ModalCatcher();
  // What to do with a modal dialog that is not a message box (default: reject it).
  std::function<void(QWidget*)> answerDialog;
  // The button to press in a message box (QMessageBox::StandardButton); unset: OK.
  std::function<int(const SeenModal&)> answerBox;
  QList<SeenModal> seen;
  QStringList Texts() const;

 private:
  void Poll();
  QTimer timer_;
};

}  // namespace strandix::test
