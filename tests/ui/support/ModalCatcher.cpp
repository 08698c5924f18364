/*
 * Polls for an open dialog on a timer, which also fires inside the nested event loop of a blocking
 * exec(), and records and answers the one it finds so that the test code behind it can go on.
 */
#include "ui/support/ModalCatcher.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

namespace strandix::test {

ModalCatcher::ModalCatcher() {
  connect(&timer_, &QTimer::timeout, this, &ModalCatcher::Poll);
  timer_.start(10);
}

QStringList ModalCatcher::Texts() const {
  QStringList texts;
  for (const SeenModal& modal : seen) texts << modal.text;
  return texts;
}

void ModalCatcher::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible()) {
    // Message boxes that leave the other windows usable are not modal, but want an answer too.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) modal = widget;
    }
  }
  if (!modal || !modal->isVisible()) return;
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    QAbstractButton* preset = box->defaultButton();
    seen.append({box->windowTitle(), box->text(), box->detailedText(), int(box->icon()),
                 box->windowModality(), preset ? int(box->standardButton(preset)) : 0, box->informativeText(),
                 box->parentWidget() ? box->parentWidget()->window()->objectName() : QString()});
    // The record is appended first because answerBox is handed seen.last().
    box->done(answerBox ? answerBox(seen.last()) : int(QMessageBox::Ok));
    return;
  }
  if (auto* dialog = qobject_cast<QDialog*>(modal)) {
    SeenModal other;
    other.title = dialog->windowTitle();
    seen.append(other);
    // A handler has to close the dialog itself; one left open is found and recorded again by a
    // later poll.
    if (answerDialog) {
      answerDialog(dialog);
    } else {
      dialog->reject();
    }
  }
}

}  // namespace strandix::test
