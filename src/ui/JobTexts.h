#pragma once
// The job table's texts as the window shows them: translated, with the COM port (%1) and the
// seconds a job took (%2) filled in where the text names them.

#include <QCoreApplication>
#include <QString>

#include "device/JobTable.h"

namespace strandix {

inline QString JobText(const char* text, const QString& port = {}, const QString& seconds = {}) {
  const QString translated = QCoreApplication::translate(kJobTextContext, text);
  // Filled in one pass, so that a port name holding "%2" stays as it is.
  if (translated.contains(QLatin1String("%2"))) return translated.arg(port, seconds);
  if (translated.contains(QLatin1String("%1"))) return translated.arg(port);
  return translated;
}

}  // namespace strandix
