#pragma once
// The window icon: the desktop's icon theme first (an installed program finds its own icon
// there, the scalable drawing and the sizes beside it), else the drawing built into the program.

#include <QIcon>
#include <QString>

namespace strandix {

// The built-in icon: the scalable drawing, sharp at every size and scale. Where Qt's SVG icon
// engine is missing (libqt6svg6), the built-in 32 and 256 pixel pictures stand in.
QIcon BuiltInWindowIcon();
// The icon theme's icon of that name, else the built-in one.
QIcon WindowIcon(const QString& themeName);

}  // namespace strandix
