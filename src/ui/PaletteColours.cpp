#include "ui/PaletteColours.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace strandix {
namespace {

// Relative luminance of an sRGB colour (0 black .. 1 white).
double Luminance(const QColor& colour) {
  const auto linear = [](double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  const QColor rgb = colour.toRgb();
  return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// The hues of the chart's lines, in the order the columns get them; each is shaded for the
// background it is drawn on.
constexpr std::array<QRgb, 10> kSeriesHues = {0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd,
                                              0x8c564b, 0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf};
constexpr QRgb kInvalidHue = 0xe04040;
constexpr QRgb kPositiveHue = 0x2e7d32;

constexpr const char* kDerivationName = "strandixDerivedColours";

// Keeps the derived colour roles of one widget up to date: whenever the palette the widget
// inherits changes, every role is derived anew from it.
class ColourDerivation : public QObject {
 public:
  explicit ColourDerivation(QWidget* widget) : QObject(widget), widget_(widget) {
    setObjectName(kDerivationName);
    widget->installEventFilter(this);
  }

  void Set(QPalette::ColorRole role, std::function<QColor(const QPalette&)> derive) {
    derivations_[role] = std::move(derive);
    Apply();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == widget_ && !applying_ &&
        (type == QEvent::PaletteChange || type == QEvent::ParentChange || type == QEvent::StyleChange)) {
      Apply();
    }
    return false;
  }

 private:
  void Apply() {
    const QWidget* parent = widget_->parentWidget();
    const QPalette inherited = parent ? parent->palette() : QApplication::palette(widget_);
    QPalette own = widget_->palette();
    for (const auto& [role, derive] : derivations_) {
      for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QPalette from = inherited;
        from.setCurrentColorGroup(group);
        own.setColor(group, role, derive(from));
      }
    }
    // Only a real change is set: setting a palette sends the change event this filter sees.
    if (own == widget_->palette() && own.resolveMask() == widget_->palette().resolveMask()) return;
    applying_ = true;
    widget_->setPalette(own);
    applying_ = false;
  }

  QWidget* widget_;
  std::map<QPalette::ColorRole, std::function<QColor(const QPalette&)>> derivations_;
  bool applying_ = false;
};

// The widget's derivation, found by its name (only ColourDerivation uses it).
ColourDerivation* DerivationOf(QWidget* widget) {
  return static_cast<ColourDerivation*>(widget->findChild<QObject*>(kDerivationName, Qt::FindDirectChildrenOnly));
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsDarkPalette(const QPalette& palette) {
  return Luminance(palette.color(QPalette::Window)) < Luminance(palette.color(QPalette::WindowText));
}

QColor Blend(const QColor& a, const QColor& b, double amountOfB) {
  const double t = std::clamp(amountOfB, 0.0, 1.0);
  const QColor x = a.toRgb();
  const QColor y = b.toRgb();
  return QColor::fromRgbF(static_cast<float>(x.redF() + (y.redF() - x.redF()) * t),
                          static_cast<float>(x.greenF() + (y.greenF() - x.greenF()) * t),
                          static_cast<float>(x.blueF() + (y.blueF() - x.blueF()) * t));
}

QColor ReadableShade(const QColor& hue, const QColor& background, double minContrast) {
  if (ContrastRatio(hue, background) >= minContrast) return hue.toRgb();
  // Towards black on a light background, towards white on a dark one.
  const bool darker = ContrastRatio(background, Qt::black) >= ContrastRatio(background, Qt::white);
  const QColor hsl = hue.toHsl();
  float h = 0;
  float s = 0;
  float l = 0;
  hsl.getHslF(&h, &s, &l);
  QColor shade = hue.toRgb();
  constexpr float kStep = 0.01f;
  while (ContrastRatio(shade, background) < minContrast) {
    l = darker ? l - kStep : l + kStep;
    if (l <= 0.0f || l >= 1.0f) return darker ? QColor(Qt::black) : QColor(Qt::white);
    shade = QColor::fromHslF(h, s, l).toRgb();
  }
  return shade;
}

QColor InvalidFieldBase(const QPalette& palette) {
  const QColor base = palette.color(QPalette::Base);
  // A stronger tint on a dark box, where a faint red would not show.
  const QColor tint = Blend(base, QColor(kInvalidHue), IsDarkPalette(palette) ? 0.3 : 0.15);
  return ReadableShade(tint, palette.color(QPalette::Text), kTextContrast);
}

QColor PositiveText(const QPalette& palette) {
  return ReadableShade(QColor(kPositiveHue), palette.color(QPalette::Window), kTextContrast);
}

QColor WarningText(const QPalette& palette) {
  return ReadableShade(QColor(kInvalidHue), palette.color(QPalette::Window), kTextContrast);
}

QColor SeriesColour(const QPalette& palette, int index) {
  const QColor hue(kSeriesHues[static_cast<std::size_t>(index) % kSeriesHues.size()]);
  return ReadableShade(hue, palette.color(QPalette::Base), kLineContrast);
}

void DeriveColour(QWidget* widget, QPalette::ColorRole role, std::function<QColor(const QPalette&)> derive) {
  auto* derivation = DerivationOf(widget);
  if (!derivation) derivation = new ColourDerivation(widget);
  derivation->Set(role, std::move(derive));
}

void ClearDerivedColours(QWidget* widget) {
  ColourDerivation* derivation = DerivationOf(widget);
  if (!derivation) return;
  delete derivation;
  widget->setPalette(QPalette());  // back to the inherited colours
}

}  // namespace strandix
