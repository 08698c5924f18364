#pragma once
// A main window on a TestDocument, shown offscreen, with a fresh settings store.

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "ui/support/ModalCatcher.h"
#include "ui/support/TestDocument.h"
#include "ui/MainFrame.h"
#include "ui/PageView.h"

class QAction;
class QComboBox;
class QMainWindow;

namespace strandix::test {

// Points the settings store at a temporary folder, once per test program.
void UseTemporarySettings();

// The texts of a drop-down's items, in order.
QStringList Items(const QComboBox* combo);

// The item of the window's menus with this text ("&New"), or nullptr.
QAction* MenuAction(QMainWindow* window, const QString& text);

struct FrameFixture {
  explicit FrameFixture(std::vector<SensorEntry> sensors = {});
  ~FrameFixture();

  template <class Page>
  Page* page(int number) const {
    return qobject_cast<Page*>(frame->Page(number));
  }
  // Selects an item as the user does with the mouse: the field shows it and the page's
  // selection handler runs.
  static void Pick(QComboBox* combo, const QString& text);

  TestDocument document;
  std::unique_ptr<CMainFrame> frame;
  ModalCatcher modals;
};

}  // namespace strandix::test
