// Numbers on the pages under a comma-decimal locale: what a page shows reads back as the same
// number, and what reaches the configuration is never cut at a comma.
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QtTest>

#include <clocale>
#include <cstdio>

#include "model/SharedConfiguration.h"
#include "ui/OutputView.h"
#include "ui/support/FrameFixture.h"

using namespace strandix;
using namespace strandix::test;

namespace {

constexpr const char* kCommaLocale = "de_DE.UTF-8";

SensorEntry Thermistor(float a0, float a1, float a2, float a3) {
  SensorEntry entry = Sensor("analog", "NTC", {1, 2, 3, 4});
  entry.a0 = a0;
  entry.a1 = a1;
  entry.a2 = a2;
  entry.a3 = a3;
  return entry;
}

}  // namespace

class LocaleNumbersTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    UseTemporarySettings();
    // The whole program runs under the comma-decimal locale, as it does for a German user.
    if (!std::setlocale(LC_ALL, kCommaLocale)) {
      QSKIP("the locale de_DE.UTF-8 is not installed (scripts/install-deps.sh generates it)");
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    char shown[32];
    std::snprintf(shown, sizeof shown, "%g", 0.5);
    QCOMPARE(QString(shown), QString("0,5"));  // the locale really uses a comma
  }

  void cleanupTestCase() {
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
  }

  void catalogueCoefficientsAreShownAndStoredUnchanged_data() {
    QTest::addColumn<float>("coefficient");
    QTest::addColumn<QString>("shown");
    QTest::newRow("platinum slope") << 0.00385f << "0.00385";
    QTest::newRow("negative offset") << -245.5f << "-245.5";
    QTest::newRow("small exponent") << -5.775e-7f << "-5.775e-07";
    QTest::newRow("seven digits") << 1234567.0f << "1234567";
    QTest::newRow("seven digits with a point") << 123456.8f << "123456.8";
  }
  void catalogueCoefficientsAreShownAndStoredUnchanged() {
    QFETCH(float, coefficient);
    QFETCH(QString, shown);
    FrameFixture f({Thermistor(coefficient, coefficient, coefficient, coefficient)});
    {
      auto config = f.document.Configuration().Lock();
      config->analog[0].measure = 1;
      config->analog[0].sensor = "NTC";
    }
    f.frame->InitialiseAllPages();
    f.frame->SwitchPage(5);
    auto* page = f.page<COutputView>(5);
    FrameFixture::Pick(page->row(0).input, "A1_NTC");
    // P1 of a new configuration is the identity; the sensor goes to the first free row, P2.
    QCOMPARE(page->row(0).poly->currentText(), QString("P2"));
    for (int a = 0; a < 4; ++a) QCOMPARE(page->coefficient(1, a)->text(), shown);

    QVERIFY(page->StorePage());
    QVERIFY2(f.modals.seen.isEmpty(), qPrintable(f.modals.Texts().join("|")));
    const Polynomial stored = f.document.Configuration().Lock()->polynomials[1];
    // Exactly the catalogue's coefficients: the shown text has all the digits they need.
    QCOMPARE(stored.a0, coefficient);
    QCOMPARE(stored.a1, coefficient);
    QCOMPARE(stored.a2, coefficient);
    QCOMPARE(stored.a3, coefficient);
  }

  void floatFieldsRoundTripThroughThePage_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("tenth") << 0.1f << "0.1";
    QTest::newRow("half") << 2.5f << "2.5";
    QTest::newRow("tiny") << 1e-7f << "1e-07";
  }
  void floatFieldsRoundTripThroughThePage() {
    QFETCH(float, value);
    QFETCH(QString, shown);
    FrameFixture f;
    f.document.Configuration().Lock()->polynomials[15].a2 = value;
    f.frame->InitialiseAllPages();
    f.frame->SwitchPage(5);
    auto* page = f.page<COutputView>(5);
    QCOMPARE(page->coefficient(15, 2)->text(), shown);
    page->coefficient(15, 2)->setText(shown);
    QVERIFY(page->StorePage());
    QCOMPARE(f.document.Configuration().Lock()->polynomials[15].a2, value);
  }
};

QTEST_MAIN(LocaleNumbersTest)
#include "test_locale_numbers.moc"
