#pragma once
// Small helpers for the controls every page builds the same way.

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

#include "model/SettingsRegistry.h"

namespace strandix {

// A drop-down with an edit field: the list offers choices, the user may type any text.
// A sorted drop-down keeps its items in text order (case ignored, as COM1, COM10, COM2).
// Typing searches the list by prefix, case ignored; the completer that does it is made when the
// drop-down first gets the focus (completer() is nullptr until then).
QComboBox* MakeDropDown(const QStringList& items = {}, bool sorted = false);
bool IsSortedDropDown(const QComboBox* combo);

// Empties the list and fills it again. A sorted drop-down sorts the items. With keepText the
// shown text survives (a stored value that is not in the list stays visible); without it the
// field shows the first item, as an emptied list that gets items does.
void ReplaceItems(QComboBox* combo, QStringList items, bool keepText);

// Selects the item with exactly this text (or, when there is none, shows the text).
void SelectItem(QComboBox* combo, const QString& text);

// An edit box that shows a field but cannot be edited.
QLineEdit* MakeReadOnlyBox();

// An edit box that shows a placeholder character for every character of its text.
QLineEdit* MakeMaskedBox();

// The names of a code list, in its order: the items of the drop-down that offers it.
QStringList CodeNames(CodeList codes);

// "O1".."On" after the given first items.
QStringList NumberedItems(const QString& prefix, int count, const QStringList& first = {});

}  // namespace strandix
