#include "ui/Theme.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>

#include <array>
#include <utility>

namespace strandix {
namespace {

constexpr const char* kSettingsGroup = "View";
constexpr const char* kThemeKey = "Theme";
constexpr const char* kFusion = "Fusion";

constexpr std::array<Theme, 3> kThemes = {Theme::System, Theme::Light, Theme::Dark};
// The selection of both themes: white text on it contrasts by 5.5.
constexpr QColor kSelection(0x2f, 0x65, 0xca);

// The style the desktop gave the program, noted before the first change of theme. It never
// changes afterwards.
QString DesktopStyleName() {
  static const QString name = QApplication::style()->name();
  return name;
}

// Fusion's dark colours: light grey text on dark grey, a blue selection with white text; every
// pair of text and background contrasts by 4.5 or more, disabled text by about 3.5.
QPalette DarkPalette() {
  const QColor window(0x35, 0x35, 0x35);
  const QColor base(0x2a, 0x2a, 0x2a);
  const QColor text(0xee, 0xee, 0xee);
  const QColor disabledText(0x8a, 0x8a, 0x8a);
  QPalette palette(text, window, window.lighter(150), window.darker(200), window.darker(150), text, text, base,
                   window);
  palette.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
  palette.setColor(QPalette::ToolTipBase, QColor(0x24, 0x24, 0x24));
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
  palette.setColor(QPalette::Highlight, kSelection);
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
  palette.setColor(QPalette::LinkVisited, QColor(0xb4, 0x8c, 0xff));
  palette.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, disabledText);
  }
  palette.setColor(QPalette::Disabled, QPalette::Base, window);
  palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x50));
  palette.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
  return palette;
}

// Fusion's own light colours, with a deeper blue selection: Fusion's lighter blue leaves white
// selected text at a contrast of only 3.7.
QPalette LightPalette(const QStyle& fusion) {
  QPalette palette = fusion.standardPalette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Highlight, kSelection);
    palette.setColor(group, QPalette::HighlightedText, Qt::white);
  }
  return palette;
}

QString MenuText(Theme theme) {
  switch (theme) {
    case Theme::System: return QObject::tr("&System");
    case Theme::Light: return QObject::tr("&Light");
    case Theme::Dark: return QObject::tr("&Dark");
  }
  return {};
}

QString StatusTip(Theme theme) {
  switch (theme) {
    case Theme::System: return QObject::tr("Use the desktop's colours");
    case Theme::Light: return QObject::tr("Use dark text on a light background");
    case Theme::Dark: return QObject::tr("Use light text on a dark background");
  }
  return {};
}

}  // namespace

QString ThemeName(Theme theme) {
  switch (theme) {
    case Theme::System: return QStringLiteral("System");
    case Theme::Light: return QStringLiteral("Light");
    case Theme::Dark: return QStringLiteral("Dark");
  }
  return {};
}

Theme StoredTheme() {
  QSettings settings;
  settings.beginGroup(kSettingsGroup);
  const QString name = settings.value(kThemeKey).toString();
  for (const Theme theme : kThemes) {
    if (name.compare(ThemeName(theme), Qt::CaseInsensitive) == 0) return theme;
  }
  return Theme::System;
}

void StoreTheme(Theme theme) {
  QSettings settings;
  settings.beginGroup(kSettingsGroup);
  settings.setValue(kThemeKey, ThemeName(theme));
}

void ApplyTheme(Theme theme) {
  const QString desktopStyle = DesktopStyleName();
  const QString style = theme == Theme::System ? desktopStyle : QString::fromLatin1(kFusion);
  // The style first: a new style brings its own standard colours, which the palette then sets.
  if (QApplication::style()->name().compare(style, Qt::CaseInsensitive) != 0) {
    if (QStyle* made = QStyleFactory::create(style)) QApplication::setStyle(made);
  }
  switch (theme) {
    case Theme::System:
      QApplication::setPalette(QPalette());  // nothing of our own: the desktop's colours
      break;
    case Theme::Light:
      QApplication::setPalette(LightPalette(*QApplication::style()));
      break;
    case Theme::Dark:
      QApplication::setPalette(DarkPalette());
      break;
  }
  // Qt hands the new colours to the open windows through posted events; delivered here, every
  // window, and every colour derived from their palettes, has them when the choice returns.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
}

void ApplyStoredTheme() { ApplyTheme(StoredTheme()); }

QMenu* CreateThemeMenu(QWidget* parent) {
  auto* menu = new QMenu(QObject::tr("T&heme"), parent);
  menu->setObjectName("viewTheme");
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  const Theme stored = StoredTheme();
  for (const Theme theme : kThemes) {
    QAction* action = menu->addAction(MenuText(theme));
    action->setObjectName(QStringLiteral("viewTheme%1").arg(ThemeName(theme)));
    action->setStatusTip(StatusTip(theme));
    action->setCheckable(true);
    action->setChecked(theme == stored);
    group->addAction(action);
    QObject::connect(action, &QAction::triggered, menu, [theme] {
      StoreTheme(theme);
      ApplyTheme(theme);
    });
  }
  return menu;
}

}  // namespace strandix
