// View > Theme: the light and dark themes, the desktop's own colours, the choice kept between
// runs; every page, dialog, the field-check mark and the live chart readable in each theme; and
// the window icon drawn from its scalable drawing.
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QChart>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QValueAxis>
#include <QtTest>

#include "app/gui/WindowIcon.h"
#include "device/Clock.h"
#include "device/Transcript.h"
#include "script/ConfigurationCompare.h"
#include "ui/AboutDlg.h"
#include "ui/DifferencesDialog.h"
#include "ui/FieldCheck.h"
#include "ui/LiveChart.h"
#include "ui/LiveView.h"
#include "ui/PaletteColours.h"
#include "ui/SystemView.h"
#include "ui/Theme.h"
#include "ui/TranscriptWindow.h"
#include "ui/support/FrameFixture.h"

using namespace strandix;
using namespace strandix::test;

// Lets a Theme travel through the test data tables that AddThemeRows fills and QFETCH reads. The
// macro has to stand outside every namespace, hence its place here and the qualified name.
Q_DECLARE_METATYPE(strandix::Theme)

namespace {

// Page numbers count from 1, as in the loops up to kPageCount, so this is not an index from 0.
constexpr int kLivePage = 9;

// Finds the menu action by its object name, "viewTheme" followed by ThemeName(theme), at any depth
// below the menu bar. Gives null when no action has that name.
QAction* ThemeAction(QMainWindow* window, Theme theme) {
  return window->menuBar()->findChild<QAction*>(QStringLiteral("viewTheme%1").arg(ThemeName(theme)));
}

// Names a widget in a failure message. The text comes from whichever cast fits. A widget that is
// none of these, or has an empty text, falls back to its accessible name, and the class and object
// name are added in either case.
QString Describe(const QWidget* widget) {
  QString text;
  if (const auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
  if (const auto* box = qobject_cast<const QGroupBox*>(widget)) text = box->title();
  if (text.isEmpty()) text = widget->accessibleName();
  // The three strings go in with one arg() call, which fills all the places in one pass. With
  // chained calls a "%2" inside a widget's own text would be taken for a place to fill.
  return QStringLiteral("%1 '%2' (%3)").arg(QString::fromLatin1(widget->metaObject()->className()), text,
                                            widget->objectName());
}

// The pairs of text and background colour roles a widget shows its text with.
std::vector<std::pair<QPalette::ColorRole, QPalette::ColorRole>> TextRoles(const QWidget* widget) {
  using P = QPalette;
  // Fields for typing show text on Base, and selected text on Highlight, so both pairs have to be
  // readable.
  if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
      qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)) {
    return {{P::Text, P::Base}, {P::HighlightedText, P::Highlight}};
  }
  if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
    // A header is an item view by inheritance, so it has to be picked out before the roles of the
    // general view are used. Its sections are measured as buttons.
    if (qobject_cast<const QHeaderView*>(widget)) return {{P::ButtonText, P::Button}};
    std::vector<std::pair<P::ColorRole, P::ColorRole>> roles = {{P::Text, P::Base},
                                                                {P::HighlightedText, P::Highlight}};
    // With alternating rows the same text colour also stands on a second background, which needs
    // its own measurement.
    if (view->alternatingRowColors()) roles.emplace_back(P::Text, P::AlternateBase);
    return roles;
  }
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
    if (combo->isEditable()) return {};  // its line edit is checked on its own
    return {{P::ButtonText, P::Button}};
  }
  if (qobject_cast<const QPushButton*>(widget) || qobject_cast<const QToolButton*>(widget)) {
    return {{P::ButtonText, P::Button}};
  }
  // These show their text straight on the window colour. Check boxes and radio buttons are not
  // QPushButtons, so they get past the test above and arrive here.
  if (qobject_cast<const QLabel*>(widget) || qobject_cast<const QCheckBox*>(widget) ||
      qobject_cast<const QRadioButton*>(widget) || qobject_cast<const QGroupBox*>(widget)) {
    return {{P::WindowText, P::Window}};
  }
  // Containers and other types not named above give no pairs, so Unreadable passes over them
  // without a finding.
  return {};
}

// Every enabled widget under root (root too) whose text does not stand out from its background
// by the contrast text needs, in the active and the inactive window. Disabled controls are
// meant to fade and are left out.
QStringList Unreadable(QWidget* root) {
  QStringList problems;
  // findChildren leaves out root itself, so it is put in front. Hidden widgets are found too, so a
  // widget need not be on screen to be measured.
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* widget : widgets) {
    // A widget also counts as disabled when one of its parents is, so everything inside a disabled
    // group is skipped.
    if (!widget->isEnabled()) continue;
    // The measurement uses the palette the widget ends up with, inherited colours and its own
    // changes together. It does not look at painted pixels.
    const QPalette palette = widget->palette();
    for (const auto& [text, background] : TextRoles(widget)) {
      for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const double contrast = ContrastRatio(palette.color(group, text), palette.color(group, background));
        // A ratio of exactly kTextContrast passes.
        if (contrast < kTextContrast) {
          problems << QStringLiteral("%1: contrast %2").arg(Describe(widget)).arg(contrast, 0, 'f', 2);
        }
      }
    }
  }
  // One widget can give the same line twice, for instance when its active and inactive colours are
  // equal. Lines that differ in the ratio, at two decimals, both stay.
  problems.removeDuplicates();
  return problems;
}

// HSL lightness runs from 0 for black to 1 for white and is the mean of the largest and smallest
// channel: 32, 32, 32 gives 32/255, about 0.13.
double Lightness(const QColor& colour) { return colour.toHsl().lightnessF(); }

// Shared by the _data slots. Qt Test runs such a slot before the test of the same name, then runs
// that test once for each row.
void AddThemeRows() {
  QTest::addColumn<Theme>("theme");
  QTest::newRow("Light") << Theme::Light;
  QTest::newRow("Dark") << Theme::Dark;
}

// The other of the two themes: a test first shows that one, so that it sees the colours change
// while the windows are open.
Theme Other(Theme theme) { return theme == Theme::Dark ? Theme::Light : Theme::Dark; }

}  // namespace

// The tests share the application's style and palette and the stored setting. initTestCase notes
// the desktop's style and window colour once, and cleanup puts the System theme back after each
// test and each data row, so no test depends on the one before it.
class ThemeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    UseTemporarySettings();
    // What the platform gave, before any theme was applied.
    desktopStyle_ = QApplication::style()->name();
    desktopWindow_ = QApplication::palette().color(QPalette::Window);
  }

  void cleanup() {
    // The setting is reset as well as the colours: a stored Dark would otherwise reach the next
    // test, and darkThemeGivesDarkWindows expects System to be ticked at the start.
    StoreTheme(Theme::System);
    ApplyTheme(Theme::System);
  }

  void darkThemeGivesDarkWindows() {
    FrameFixture f;
    QAction* dark = ThemeAction(f.frame.get(), Theme::Dark);
    QVERIFY(dark);
    QVERIFY(ThemeAction(f.frame.get(), Theme::System)->isChecked());
    dark->trigger();
    QVERIFY(dark->isChecked());
    // The dark theme changes the style as well as the palette, which is why
    // systemBringsBackTheDesktopColours compares both.
    QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
    const QPalette palette = QApplication::palette();
    QVERIFY(Lightness(palette.color(QPalette::Window)) < 0.3);
    QVERIFY(IsDarkPalette(palette));
    // The open window follows at once.
    QVERIFY(IsDarkPalette(f.frame->palette()));
    // A page is checked besides the frame, to show that the new palette reaches the widgets inside
    // the window.
    QVERIFY(IsDarkPalette(f.frame->Page(1)->palette()));

    ThemeAction(f.frame.get(), Theme::Light)->trigger();
    QVERIFY(Lightness(QApplication::palette().color(QPalette::Window)) > 0.7);
    QVERIFY(!IsDarkPalette(f.frame->palette()));
  }

  void systemBringsBackTheDesktopColours() {
    FrameFixture f;
    // Dark comes first so that System has something to undo. Without this step the comparisons
    // would hold even if the action did nothing.
    ThemeAction(f.frame.get(), Theme::Dark)->trigger();
    ThemeAction(f.frame.get(), Theme::System)->trigger();
    QCOMPARE(QApplication::style()->name(), desktopStyle_);
    QCOMPARE(QApplication::palette().color(QPalette::Window), desktopWindow_);
    QCOMPARE(f.frame->palette().color(QPalette::Window), desktopWindow_);
  }

  void choiceIsKeptBetweenRuns() {
    {
      // The inner block ends the first run: the frame is destroyed before the setting is read.
      FrameFixture f;
      ThemeAction(f.frame.get(), Theme::Dark)->trigger();
    }
    QSettings settings;
    QCOMPARE(settings.value("View/Theme").toString(), QStringLiteral("Dark"));
    // The next run starts with the desktop's colours and applies the stored choice.
    ApplyTheme(Theme::System);
    // Shows that the dark colours are gone, so that the check after ApplyStoredTheme cannot pass
    // on what was left over. This expects a desktop whose own palette is not dark.
    QVERIFY(!IsDarkPalette(QApplication::palette()));
    // This works only because ApplyTheme(System) changes the look and leaves the setting alone;
    // otherwise there would be no Dark to read back.
    ApplyStoredTheme();
    QVERIFY(IsDarkPalette(QApplication::palette()));
    FrameFixture next;
    QVERIFY(ThemeAction(next.frame.get(), Theme::Dark)->isChecked());
    QVERIFY(!ThemeAction(next.frame.get(), Theme::System)->isChecked());
  }

  void unknownStoredThemeMeansSystem() {
    QSettings settings;
    // No sync() is needed before the value is read back, because QSettings objects for the same
    // store within one process see each other's changes at once.
    settings.setValue("View/Theme", "Purple");
    QCOMPARE(StoredTheme(), Theme::System);
    // Letter case does not matter when reading: the menu stores "Dark", and "dark" means the same.
    settings.setValue("View/Theme", "dark");
    QCOMPARE(StoredTheme(), Theme::Dark);
  }

  void everyPageStaysReadable_data() { AddThemeRows(); }
  void everyPageStaysReadable() {
    QFETCH(Theme, theme);
    FrameFixture f;
    ApplyTheme(Other(theme));
    // Visits each page in the other theme first, so that colours a page picks up when shown are
    // the wrong ones and have to be replaced by the change below.
    for (int n = 1; n <= kPageCount; ++n) f.frame->SwitchPage(n);
    ApplyTheme(theme);
    QCOMPARE(IsDarkPalette(f.frame->palette()), theme == Theme::Dark);
    for (int n = 1; n <= kPageCount; ++n) {
      f.frame->SwitchPage(n);
      const QStringList problems = Unreadable(f.frame->Page(n));
      // The page number is filled in first and the findings last, so a percent sign in a widget's
      // text is left as it is.
      QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("page %1: %2").arg(n).arg(problems.join("; "))));
    }
    // The menu bar, the toolbar and the status bar too.
    const QStringList problems = Unreadable(f.frame.get());
    // Searching from the frame takes in the pages again. They were checked one by one first so
    // that a failure there names its page.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
  }

  void invalidFieldStaysReadable_data() { AddThemeRows(); }
  void invalidFieldStaysReadable() {
    QFETCH(Theme, theme);
    ApplyTheme(Other(theme));
    FrameFixture f;
    f.frame->SwitchPage(7);
    auto* name = f.page<CSystemView>(7)->findChild<QLineEdit*>("name");
    QVERIFY(name);
    // The unmarked colour in the other theme, kept for the last comparison of this test.
    const QColor plain = name->palette().color(QPalette::Base);
    // A name that begins with a digit is refused, and "Station" further down is accepted. The mark
    // has to be set by the time setText returns.
    name->setText("1Station");
    QVERIFY(name->property(kFieldInvalidProperty).toBool());
    ApplyTheme(theme);  // while the field is marked

    const QPalette palette = name->palette();
    // The page's own palette carries no mark, so it gives the plain field colour of the current
    // theme.
    const QColor page = f.frame->Page(7)->palette().color(QPalette::Base);
    const QColor marked = palette.color(QPalette::Base);
    QVERIFY(marked != page);
    // The mark has to stay reddish: 255, 224, 224 passes, a grey with three equal channels does
    // not.
    QVERIFY2(marked.red() > marked.green() && marked.red() > marked.blue(), qPrintable(marked.name()));
    QCOMPARE(IsDarkPalette(palette), theme == Theme::Dark);
    // The red has to suit the theme: 96, 32, 32 has a lightness of about 0.25 and fits the dark
    // one, 255, 224, 224 has about 0.94 and fits the light one.
    QCOMPARE(Lightness(marked) < 0.5, theme == Theme::Dark);
    QVERIFY(Unreadable(name).isEmpty());

    name->setText("Station");
    QVERIFY(!name->property(kFieldInvalidProperty).toBool());
    // Clearing the mark has to give the colour of the theme now shown, not the one the field had
    // before it was marked.
    QCOMPARE(name->palette().color(QPalette::Base), page);
    QVERIFY(plain != page);  // the theme did change under the field
  }

  void chartFollowsThePalette_data() { AddThemeRows(); }
  void chartFollowsThePalette() {
    QFETCH(Theme, theme);
    ApplyTheme(Other(theme));
    FrameFixture f;
    f.frame->SwitchPage(kLivePage);
    CLiveChart* chart = f.page<CLiveView>(kLivePage)->Chart();
    std::vector<std::string> columns;
    std::vector<std::string> values;
    for (int c = 0; c < 10; ++c) {
      columns.push_back("V" + std::to_string(c));
      values.push_back(std::to_string(c));
    }
    chart->SetColumns(columns);
    // Two rows a second apart give each of the ten lines two points to join.
    chart->AddRow({"15.03.2024", "12:00:00", values});
    chart->AddRow({"15.03.2024", "12:00:01", values});
    const QColor before = chart->Chart()->backgroundBrush().color();
    ApplyTheme(theme);

    const QPalette palette = chart->palette();
    const QColor base = palette.color(QPalette::Base);
    QVERIFY(before != base);
    QCOMPARE(chart->Chart()->backgroundBrush().color(), base);
    QCOMPARE(chart->TimeAxis()->labelsColor(), palette.color(QPalette::Text));
    for (QAbstractAxis* axis : chart->Chart()->axes()) {
      QVERIFY(ContrastRatio(axis->labelsColor(), base) >= kTextContrast);
      // The axis line carries no text, so it has a limit of its own instead of kTextContrast.
      QVERIFY(ContrastRatio(axis->linePenColor(), base) >= 1.5);
    }
    for (int c = 0; c < 10; ++c) {
      const QList<QLineSeries*> segments = chart->Segments(c);
      // Guards the front() calls below, which need at least one segment. The first segment's pen
      // stands for the whole line.
      QVERIFY(!segments.isEmpty());
      const double contrast = ContrastRatio(segments.front()->pen().color(), base);
      QVERIFY2(contrast >= kLineContrast, qPrintable(QStringLiteral("line %1: %2").arg(c).arg(contrast)));
      // The check box that names the line shows its colour.
      auto* box = chart->findChild<QCheckBox*>(QStringLiteral("chartSeries%1").arg(c));
      QVERIFY(box);
      // Takes the pixel in the middle of the 12 by 12 icon, away from any edge. rgb() leaves
      // transparency out of the comparison.
      QCOMPARE(box->icon().pixmap(12, 12).toImage().pixelColor(6, 6).rgb(), segments.front()->pen().color().rgb());
    }
    // One axis per line: each in its line's colour, its numbers readable.
    chart->findChild<QCheckBox*>("chartOwnAxes")->setChecked(true);
    for (QAbstractAxis* axis : chart->Chart()->axes(Qt::Vertical)) {
      // A hidden axis shows no numbers, so its colours do not matter.
      if (!axis->isVisible()) continue;
      QVERIFY(ContrastRatio(axis->labelsColor(), base) >= kTextContrast);
    }
    QVERIFY(Unreadable(chart).isEmpty());
  }

  void dialogsStayReadable_data() { AddThemeRows(); }
  void dialogsStayReadable() {
    QFETCH(Theme, theme);
    // Here the theme is set before the dialogs are built, so this covers windows opened in a
    // theme, not windows that live through a change.
    ApplyTheme(theme);
    DifferencesDialog differences({{"System", "", "MeasInterval", "MeasInterval", "30", "60", "MeasInterval"},
                                   {"Analog", "AIN3", "Measure", "a/M", "1", "0", "a 3"},
                                   {"Analog", "AIN4", "Measure", "a/M", "1", "0", "a 4"}},
                                  "site.txt", "logger", true);
    differences.show();
    QVERIFY2(Unreadable(&differences).isEmpty(), qPrintable(Unreadable(&differences).join("; ")));
    QCOMPARE(IsDarkPalette(differences.palette()), theme == Theme::Dark);

    SystemClock clock;
    // The clock and the transcript are declared before the window, so they outlive it.
    Transcript transcript(clock);
    transcript.Begin("Retrieve");
    transcript.Record(Transcript::Direction::Sent, "Service\r");
    transcript.Record(Transcript::Direction::Received, "Service mode started\r\n");
    TranscriptWindow window(transcript, nullptr);
    window.show();
    QVERIFY2(Unreadable(&window).isEmpty(), qPrintable(Unreadable(&window).join("; ")));
    QCOMPARE(IsDarkPalette(window.palette()), theme == Theme::Dark);

    CAboutDlg about;
    about.show();
    QVERIFY2(Unreadable(&about).isEmpty(), qPrintable(Unreadable(&about).join("; ")));
  }

  void runningNoticeStaysReadable_data() { AddThemeRows(); }
  void runningNoticeStaysReadable() {
    QFETCH(Theme, theme);
    ApplyTheme(Other(theme));
    FrameFixture f;
    f.frame->SwitchPage(kLivePage);
    auto* running = f.frame->Page(kLivePage)->findChild<QLabel*>("liveRunning");
    QVERIFY(running);
    ApplyTheme(theme);
    const QPalette palette = running->palette();
    const QColor text = palette.color(QPalette::WindowText);
    QVERIFY(ContrastRatio(text, palette.color(QPalette::Window)) >= kTextContrast);
    // Contrast alone would also be met by ordinary text colour, so the green is checked
    // separately: it has to be the strictly largest channel.
    QVERIFY2(text.green() > text.red() && text.green() > text.blue(), qPrintable(text.name()));  // still green
  }

  void windowIconIsScalable() {
    const QIcon icon = BuiltInWindowIcon();
    QVERIFY(!icon.isNull());
    // Only the drawing gives a picture larger than the largest built-in size (256 pixels).
    const QPixmap large = icon.pixmap(QSize(512, 512));
    // QIcon does not enlarge fixed-size pictures, so one without a drawing would give a smaller
    // pixmap than asked for.
    QVERIFY2(large.size() == QSize(512, 512),
             "the icon is not drawn from its SVG: is Qt's SVG icon engine (libqt6svg6) installed?");
    const QImage image = large.toImage();
    // A blank picture would have the right size too, so the centre has to be painted.
    QVERIFY(image.pixelColor(256, 256).alpha() > 0);
    // Without an icon theme that has it, the built-in drawing is the window icon.
    QCOMPARE(WindowIcon("org.strandix.NoSuchIcon").pixmap(QSize(512, 512)).size(), QSize(512, 512));
  }

 private:
  QString desktopStyle_;
  QColor desktopWindow_;
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(ThemeTest)
#include "test_theme.moc"
