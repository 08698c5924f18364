#pragma once
// How the window shows what an operation came to: the core words the message and its reason
// (OperationResult); the window only puts them in a box, as sentences.

#include <QString>

#include "document/Operations.h"

class QWidget;

namespace strandix {

// The text as a sentence's start: its first letter in upper case.
QString Capitalised(const std::string& text);

// A warning box titled title: the result's message as its text, its reason (as a sentence) under
// it. Returns when the box is dismissed.
void ShowOperationFailure(QWidget* parent, const QString& title, const OperationResult& result);

}  // namespace strandix
