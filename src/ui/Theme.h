#pragma once
// The colour theme of every window: the desktop's own ("System"), or Qt's Fusion style with a
// light or a dark palette. The choice is kept in the settings store ("View/Theme"), applied at
// start-up before the first window shows and at once when it changes.

#include <QString>

class QMenu;
class QWidget;

namespace strandix {

enum class Theme { System, Light, Dark };

// The name the settings store keeps ("System", "Light", "Dark").
QString ThemeName(Theme theme);
// The stored choice; System when nothing or an unknown name is stored.
Theme StoredTheme();
void StoreTheme(Theme theme);

// Makes the theme the application's style and palette. The desktop's own style is noted before
// the first change, so that System brings it back.
void ApplyTheme(Theme theme);
// The stored choice, at start-up.
void ApplyStoredTheme();

// View > Theme: System, Light and Dark as a choice of one; choosing applies and stores it.
QMenu* CreateThemeMenu(QWidget* parent);

}  // namespace strandix
