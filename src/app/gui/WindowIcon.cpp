#include "app/gui/WindowIcon.h"

namespace strandix {

QIcon BuiltInWindowIcon() {
  QIcon drawing(QStringLiteral(":/icons/scalable.svg"));
  // Without the SVG icon engine the drawing cannot be read and draws nothing.
  if (!drawing.pixmap(32, 32).isNull()) return drawing;
  QIcon pictures;
  pictures.addFile(QStringLiteral(":/icons/32x32.png"));
  pictures.addFile(QStringLiteral(":/icons/256x256.png"));
  return pictures;
}

QIcon WindowIcon(const QString& themeName) { return QIcon::fromTheme(themeName, BuiltInWindowIcon()); }

}  // namespace strandix
