#pragma once
// What a text-carrying control shows, as the field bindings read it.

#include <QComboBox>
#include <QLineEdit>
#include <QString>

namespace strandix::test {

// The text of a QLineEdit or QComboBox; empty for other controls.
inline QString ControlText(const QWidget* control) {
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText();
  return {};
}

}  // namespace strandix::test
