#pragma once
// The list of settings in which two configurations differ, grouped by page, each group with its
// count; values as the pages show them (a range as "78", not its code); the columns sort by a
// click on their header, numbers in rows in natural order (AIN2 before AIN10). A setting that no
// send changes is marked read-only. "Save As..." writes the list as text. Where a send follows,
// the dialog offers "Send" (accept) and "Cancel"; otherwise "Close".

#include <QDialog>
#include <QString>

#include <vector>

#include "script/ConfigurationCompare.h"

class QLabel;
class QTreeWidget;

namespace strandix {

struct SendPreview;

class DifferencesDialog : public QDialog {
  Q_OBJECT
 public:
  // aName and bName head the two value columns ("This document", "Logger").
  DifferencesDialog(const std::vector<Difference>& differences, const QString& aName, const QString& bName,
                    bool sendFollows, QWidget* parent = nullptr);

  // The preview of a send that has read the logger: the differences, the logger's serial number
  // beside the one this document was retrieved from (a warning when they differ), and whether
  // the clock is set. True when the user pressed "Send".
  static bool ConfirmSend(QWidget* parent, const SendPreview& preview);

  // Text above the list; a warning stands out above it and makes "Cancel" the default button.
  void ShowNote(const QString& text);
  void ShowWarning(const QString& text);

  // The list as "Save As..." writes it: a heading line, then one line per difference.
  QString Text() const;
  // Writes Text() to path; false with the reason when it cannot be written.
  bool SaveTo(const QString& path, QString& error) const;
  // The name "Save As..." writes to: the chosen one, with ".txt" when it has no suffix.
  static QString WithTextSuffix(const QString& path);

 private:
  void OnSaveAs();

  std::vector<Difference> differences_;
  QString aName_;
  QString bName_;
  QTreeWidget* tree_ = nullptr;
  QLabel* warning_ = nullptr;
  QLabel* note_ = nullptr;
};

}  // namespace strandix
