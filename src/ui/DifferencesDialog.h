#pragma once
// The list of settings in which two configurations differ, grouped by page, each group with its
// count; the columns sort by a click on their header. "Save As..." writes the list as text.
// Where a send follows, the dialog offers "Send" (accept) and "Cancel"; otherwise "Close".

#include <QDialog>
#include <QString>

#include <vector>

#include "script/ConfigurationCompare.h"

class QTreeWidget;

namespace strandix {

class DifferencesDialog : public QDialog {
  Q_OBJECT
 public:
  // aName and bName head the two value columns ("This document", "Logger").
  DifferencesDialog(const std::vector<Difference>& differences, const QString& aName, const QString& bName,
                    bool sendFollows, QWidget* parent = nullptr);

  // The list as "Save As..." writes it: a heading line, then one line per difference.
  QString Text() const;
  // Writes Text() to path; false with the reason when it cannot be written.
  bool SaveTo(const QString& path, QString& error) const;

 private:
  void OnSaveAs();

  std::vector<Difference> differences_;
  QString aName_;
  QString bName_;
  QTreeWidget* tree_ = nullptr;
};

}  // namespace strandix
