#pragma once
// Runs the field check (FieldRules.h) on the edit boxes that have a rule: when the user leaves
// such a box for another control of the window (or presses Enter in it) after changing its text,
// every message is shown in an "Error Message" box, one after the other. The check waits while
// another message box is open and when the focus only went to another window. The box stays marked (tinted, with the first message as its tooltip)
// while its text breaks a rule. The check never changes the text and never blocks Send,
// Retrieve or Save.

#include <vector>

#include "model/FieldRules.h"

class QLineEdit;
class QWidget;

namespace strandix {

// The property that is true while the box's text breaks its rule.
inline constexpr const char* kFieldInvalidProperty = "strandixFieldInvalid";

// Watches one edit box with the rule of `field`.
void WatchField(QLineEdit* edit, CheckedField field);

// Shows the messages one after another, each waiting for its "OK". A blocking message is
// application-modal; the others leave the rest of the program usable while they are open. Each
// box belongs to the active window (to fallbackOwner when no window of the program is active),
// so it cannot end up hidden behind it.
void ShowFieldMessages(const std::vector<FieldMessage>& messages, QWidget* fallbackOwner = nullptr);

}  // namespace strandix
