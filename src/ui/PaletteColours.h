#pragma once
// Colours the windows draw besides the style's own, all derived from the palette, so that they
// stay readable on a light and on a dark theme alike: a hue is kept and its lightness moved away
// from the background until the two contrast enough.

#include <QColor>
#include <QPalette>

#include <functional>

class QWidget;

namespace strandix {

// The contrast of two colours as the accessibility guidelines measure it: 1 (the same) to 21
// (black on white). Text wants 4.5 or more, lines and marks 3 or more.
double ContrastRatio(const QColor& a, const QColor& b);
// True when the palette's windows are dark (light text on a dark background).
bool IsDarkPalette(const QPalette& palette);
// a and b mixed: amountOfB 0 gives a, 1 gives b.
QColor Blend(const QColor& a, const QColor& b, double amountOfB);
// The hue made lighter or darker, as the background asks, until it contrasts with the
// background by at least minContrast (as far as any shade of the hue can).
QColor ReadableShade(const QColor& hue, const QColor& background, double minContrast);

inline constexpr double kTextContrast = 4.5;
inline constexpr double kLineContrast = 3.0;

// The background of an edit box whose text breaks the logger's rules: the box's own background
// tinted red, the text on it still readable.
QColor InvalidFieldBase(const QPalette& palette);
// The text of a state that is going well ("Running"): green, readable on the window.
QColor PositiveText(const QPalette& palette);
// The text of a warning ("settings the logger will not take"): red, readable on the window.
QColor WarningText(const QPalette& palette);
// The colour of the live chart's line number index, readable on the chart's background (Base).
QColor SeriesColour(const QPalette& palette, int index);

// Sets one colour role of the widget to a colour derived from the palette the widget inherits,
// and derives it anew whenever that palette changes (a change of theme). Calling it again for
// the same role replaces the derivation.
void DeriveColour(QWidget* widget, QPalette::ColorRole role, std::function<QColor(const QPalette&)> derive);
// Ends every derivation of the widget; it inherits all its colours again.
void ClearDerivedColours(QWidget* widget);

}  // namespace strandix
