// The number fields of every page, in the C locale and under a comma-decimal locale: a value
// that is only looked at is stored back unchanged, a decimal comma is a decimal point, and a
// setup file's coefficients survive being shown and saved.
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <memory>
#include <string>

#include "model/SharedConfiguration.h"
#include "ui/MainFrame.h"
#include "ui/OutputView.h"
#include "ui/VantrelSetupApp.h"
#include "ui/support/ControlText.h"
#include "ui/support/FrameFixture.h"

using namespace strandix;
using namespace strandix::test;

namespace {

constexpr const char* kCommaLocale = "de_DE.UTF-8";
constexpr int kOutputPage = 5;

// Runs the program's numbers under the named locale while it lives, as a user's session does.
class ScopedLocale {
 public:
  explicit ScopedLocale(const QString& name) {
    available_ = std::setlocale(LC_ALL, name.toLatin1().constData()) != nullptr;
    QLocale::setDefault(name == "C" ? QLocale::c() : QLocale(name.section('.', 0, 0)));
  }
  ~ScopedLocale() {
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
  }
  bool Available() const { return available_; }

 private:
  bool available_ = false;
};

bool IsNumber(BindingKind kind) { return kind != BindingKind::Text && kind != BindingKind::Flag; }

// A value of the kind whose text six significant digits, a cut at a comma or a narrowing would
// change; `n` picks one of several, so that neighbouring fields differ.
QString DistinctiveText(BindingKind kind, int n) {
  static const QStringList kFloats = {"123456.8",  "0.1234567", "-2.7182817e-07", "16777215",
                                      "1039440",   "-98765.43", "3.0000001",      "1.00000012e+12"};
  static const QStringList kSigned = {"-2147483647", "123456789", "-7"};
  static const QStringList kUnsigned = {"4000000001", "86399", "1234567"};
  switch (kind) {
    case BindingKind::Float: return kFloats[n % kFloats.size()];
    case BindingKind::Int32: return kSigned[n % kSigned.size()];
    case BindingKind::UInt32: return kUnsigned[n % kUnsigned.size()];
    case BindingKind::UInt8: return QString::number(200 + n % 55);
    default: return {};
  }
}

void AddLocaleRows(const QString& what) {
  for (const char* locale : {"C", kCommaLocale}) {
    QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(what, locale))) << QString(locale);
  }
}

QString FileText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(file.readAll());
}

bool WriteFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The pages that have a decimal (float) field.
QList<int> PagesWithDecimalFields() {
  FrameFixture f;
  QList<int> pages;
  for (int page = 1; page <= kPageCount; ++page) {
    for (const Binding& binding : f.frame->Page(page)->Bindings()) {
      if (binding.kind == BindingKind::Float) {
        pages << page;
        break;
      }
    }
  }
  return pages;
}

// The real application with its own document, as the program starts it.
struct Application {
  Application() {
    UseTemporarySettings();
    QString error;
    started = app.InitInstance({}, error);
    if (!started) qWarning() << error;
  }
  CMainFrame& frame() { return *app.MainFrame(); }
  COutputView* output() { return qobject_cast<COutputView*>(frame().Page(kOutputPage)); }

  CVantrelSetupApp app;
  bool started = false;
};

}  // namespace

class NumberFieldsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { UseTemporarySettings(); }

  // Each number field of the page holds a value only seven or more digits tell apart; the page
  // is loaded, shown and stored: the whole configuration is what it was.
  void aShownPageStoresBackWhatItWasLoadedWith_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("locale");
    for (int page = 1; page <= kPageCount; ++page) {
      for (const char* locale : {"C", kCommaLocale}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(kPageCaptions[page - 1], locale)))
            << page << QString(locale);
      }
    }
  }
  void aShownPageStoresBackWhatItWasLoadedWith() {
    QFETCH(int, page);
    QFETCH(QString, locale);
    const ScopedLocale scoped(locale);
    if (!scoped.Available()) QSKIP("the locale is not installed (scripts/install-deps.sh generates it)");
    FrameFixture f;
    f.frame->SwitchPage(page);
    CPageView* shown = f.frame->Page(page);
    int n = 0;
    for (const Binding& binding : shown->Bindings()) {
      if (IsNumber(binding.kind)) SetControlText(binding.control, DistinctiveText(binding.kind, n++));
    }
    QVERIFY(shown->StorePage());
    const auto loaded = std::make_unique<LoggerConfiguration>(*f.document.Configuration().Lock());

    f.frame->InitialiseAllPages();
    f.frame->SwitchPage(page == 1 ? 2 : 1);
    f.frame->SwitchPage(page);
    QVERIFY(shown->StorePage());
    QVERIFY2(f.modals.seen.isEmpty(), qPrintable(f.modals.Texts().join("|")));
    QVERIFY(*f.document.Configuration().Lock() == *loaded);
  }

  // "1,5" is one and a half in every decimal field, whatever the locale.
  void aDecimalCommaIsTheDecimalPoint_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    for (int page : PagesWithDecimalFields()) {
      for (const char* locale : {"C", kCommaLocale}) {
        const QString name = QStringLiteral("%1, %2").arg(kPageCaptions[page - 1], locale);
        QTest::newRow(qPrintable(name + ", 1,5")) << page << QString(locale) << "1,5" << "1.5";
        QTest::newRow(qPrintable(name + ", -2,75e-3")) << page << QString(locale) << "-2,75e-3" << "-0.00275";
        QTest::newRow(qPrintable(name + ", 1.5h")) << page << QString(locale) << "1.5h" << "1.5";
      }
    }
  }
  void aDecimalCommaIsTheDecimalPoint() {
    QFETCH(int, page);
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    const ScopedLocale scoped(locale);
    if (!scoped.Available()) QSKIP("the locale is not installed (scripts/install-deps.sh generates it)");
    FrameFixture f;
    f.frame->SwitchPage(page);
    CPageView* front = f.frame->Page(page);
    QList<QWidget*> decimals;
    for (const Binding& binding : front->Bindings()) {
      if (binding.kind == BindingKind::Float) decimals << binding.control;
    }
    for (QWidget* control : decimals) SetControlText(control, typed);
    QVERIFY(front->StorePage());
    QVERIFY2(f.modals.seen.isEmpty(), qPrintable(f.modals.Texts().join("|")));
    front->LoadPage();
    for (QWidget* control : decimals) QCOMPARE(ControlText(control), shown);
  }

  // The setup file's coefficients need seven digits; showing the output page and saving keeps
  // them, and showing alone changes nothing that would need saving.
  void coefficientsOfAnOpenedFileAreSavedUnchanged_data() {
    QTest::addColumn<QString>("locale");
    AddLocaleRows("open, show, save");
  }
  void coefficientsOfAnOpenedFileAreSavedUnchanged() {
    QFETCH(QString, locale);
    const ScopedLocale scoped(locale);
    if (!scoped.Available()) QSKIP("the locale is not installed (scripts/install-deps.sh generates it)");
    QTemporaryDir dir;
    const QString opened = dir.filePath("site.txt");
    const QString saved = dir.filePath("saved.txt");
    QVERIFY(WriteFile(opened, "p 3, 0=123456.8, 1=0.1234567\r\n"));
    Application a;
    QVERIFY(a.started);
    QVERIFY(a.frame().OpenDocument(opened));
    a.frame().SwitchPage(kOutputPage);
    QCOMPARE(a.output()->coefficient(2, 0)->text(), QString("123456.8"));
    QCOMPARE(a.output()->coefficient(2, 1)->text(), QString("0.1234567"));
    a.frame().SwitchPage(1);
    QVERIFY(!a.frame().IsModified());
    a.frame().SwitchPage(kOutputPage);
    QVERIFY(a.frame().SaveDocument(saved));
    QVERIFY2(FileText(saved).contains("\r\np 3, 0=123456.8, 1=0.1234567, "), qPrintable(FileText(saved)));
  }

  // Typed with the comma-decimal keyboard, saved with the file's decimal point.
  void aCoefficientTypedWithACommaIsSavedWithAPoint_data() {
    QTest::addColumn<QString>("locale");
    AddLocaleRows("type, save");
  }
  void aCoefficientTypedWithACommaIsSavedWithAPoint() {
    QFETCH(QString, locale);
    const ScopedLocale scoped(locale);
    if (!scoped.Available()) QSKIP("the locale is not installed (scripts/install-deps.sh generates it)");
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.txt");
    Application a;
    QVERIFY(a.started);
    a.frame().SwitchPage(kOutputPage);
    QLineEdit* a0 = a.output()->coefficient(3, 0);
    a0->setFocus();
    a0->selectAll();
    QTest::keyClicks(a0, "1,5");
    QVERIFY(a.frame().IsModified());
    QVERIFY(a.frame().SaveDocument(saved));
    QVERIFY2(FileText(saved).contains("\r\np 4, 0=1.5, "), qPrintable(FileText(saved)));
  }
};

QTEST_MAIN(NumberFieldsTest)
#include "test_number_fields.moc"
