// The conversions of the number bindings: what a formatted read accepts, how it wraps, and how
// a float is shown.
#include <QtTest>

#include <clocale>

#include "ui/FieldBinding.h"

using namespace strandix;

Q_DECLARE_METATYPE(std::optional<qint64>)

class FieldBindingTest : public QObject {
  Q_OBJECT

 private slots:
  // The kind selects the reading function. For texts that cannot be read the value column is only
  // a filler and is not compared.
  void wholeNumbers_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<qint64>("value");
    QTest::newRow("plain") << "int32" << "42" << true << qint64(42);
    QTest::newRow("spaces around") << "int32" << " 12 " << true << qint64(12);
    QTest::newRow("letters after") << "int32" << "12abc" << true << qint64(12);
    QTest::newRow("letters alone") << "int32" << "abc" << false << qint64(0);
    QTest::newRow("empty") << "int32" << "" << false << qint64(0);
    QTest::newRow("sign alone") << "int32" << "-" << false << qint64(0);
    QTest::newRow("negative") << "int32" << "-7" << true << qint64(-7);
    QTest::newRow("plus sign") << "int32" << "+7" << true << qint64(7);
    // 4294967297 is 2^32 + 1, so keeping the low 32 bits leaves 1.
    QTest::newRow("beyond 32 bits keeps the low bits") << "int32" << "4294967297" << true << qint64(1);
    QTest::newRow("unsigned plain") << "uint32" << "4000000000" << true << qint64(4000000000LL);
    // A minus sign is accepted for unsigned numbers and wraps: 2^32 - 2 is 4294967294.
    QTest::newRow("unsigned -2 wraps") << "uint32" << "-2" << true << qint64(4294967294LL);
    QTest::newRow("unsigned letters") << "uint32" << "x1" << false << qint64(0);
    QTest::newRow("byte 255") << "uint8" << "255" << true << qint64(255);
    // Bytes do not wrap like the 32-bit kinds: 256 is refused instead of becoming 0, and -1
    // instead of becoming 255.
    QTest::newRow("byte 256") << "uint8" << "256" << false << qint64(0);
    QTest::newRow("byte -1") << "uint8" << "-1" << false << qint64(0);
    QTest::newRow("byte 0") << "uint8" << "0" << true << qint64(0);
    // The 63 blanks use up all the characters that are read, so the 5 in place 64 is not seen and
    // no number is found.
    QTest::newRow("digits after 63 characters are not read")
        << "int32" << QString(63, ' ') + "5" << false << qint64(0);
  }

  void wholeNumbers() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(qint64, value);
    const std::string s = text.toStdString();
    // The wider type holds the results of all three functions, including 4000000000, which would
    // not fit a signed 32-bit value.
    std::optional<qint64> read;
    if (kind == "int32") {
      if (auto v = ReadSigned32(s)) read = *v;
    } else if (kind == "uint32") {
      if (auto v = ReadUnsigned32(s)) read = *v;
    } else {
      if (auto v = ReadUnsigned8(s)) read = *v;
    }
    QCOMPARE(read.has_value(), readable);
    // The value is dereferenced only if one was expected; the comparison above has already ended
    // the test if it is absent.
    if (readable) QCOMPARE(*read, value);
  }

  void floats_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<float>("value");
    QTest::newRow("integer") << "2500" << true << 2500.0f;
    QTest::newRow("point") << " 0.1xyz" << true << 0.1f;
    QTest::newRow("exponent") << "-1.5E3" << true << -1500.0f;
    QTest::newRow("plus") << "+2.5" << true << 2.5f;
    QTest::newRow("letters") << "abc" << false << 0.0f;
    // Too large for a float, whose limit is about 3.4e38, but still readable: the result is
    // infinity, not a failure.
    QTest::newRow("beyond float range") << "1e300" << true << std::numeric_limits<float>::infinity();
    // A decimal comma after the leading digits is the decimal point; other text still ends the
    // number.
    QTest::newRow("decimal comma") << "1,5" << true << 1.5f;
    QTest::newRow("decimal comma with exponent") << "-2,75e-3" << true << -2.75e-3f;
    QTest::newRow("decimal comma after blanks") << "  12,25 V" << true << 12.25f;
    QTest::newRow("unit after the number") << "1.5h" << true << 1.5f;
    // Once a point has been read, a comma can no longer be the decimal sign, so this stops at 1.5
    // and drops ",3".
    QTest::newRow("comma after a point ends the number") << "1.5,3" << true << 1.5f;
    QTest::newRow("comma without a digit after it") << "7," << true << 7.0f;
    // The comma needs a digit before it; here no number has begun, so nothing is read.
    QTest::newRow("comma without digits before it") << ",5" << false << 0.0f;
    QTest::newRow("second comma ends the number") << "1,5,3" << true << 1.5f;
  }

  void floats() {
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(float, value);
    const auto read = ReadFloatField(text.toStdString());
    QCOMPARE(read.has_value(), readable);
    if (readable) QCOMPARE(*read, value);
  }

  // Six significant digits where they are enough; more where six would store back another value.
  void floatsAreShownWithTheDigitsTheyNeed_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole") << 2500.0f << "2500";
    QTest::newRow("tenth") << 0.1f << "0.1";
    QTest::newRow("half") << 0.5f << "0.5";
    QTest::newRow("million") << 1e6f << "1e+06";
    // Six digits would give 1.23457e+06, which reads back as 1234570, so a seventh is needed. The
    // plain million above needs no more than six and therefore keeps the exponent form.
    QTest::newRow("seven digits") << 1234567.0f << "1234567";
    QTest::newRow("seven digits with a point") << 123456.8f << "123456.8";
    QTest::newRow("seven decimals") << 0.1234567f << "0.1234567";
    QTest::newRow("large") << 3.0e12f << "3e+12";
    QTest::newRow("small") << 1e-7f << "1e-07";
    QTest::newRow("zero") << 0.0f << "0";
  }

  void floatsAreShownWithTheDigitsTheyNeed() {
    QFETCH(float, value);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(FormatFloat(value)), shown);
    // The shown text must also read back to the value, since a page stores what its field shows.
    QCOMPARE(*ReadFloatField(shown.toStdString()), value);
  }

  void readingIgnoresTheUserLocale() {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The string setlocale returns may be overwritten by the next call, so it is copied before the
    // locale is changed.
    const std::string saved = previous ? previous : "C";
    // This locale writes a decimal comma, so a conversion that followed it would stop at the point
    // in "2.5" and would show 2.5 as "2,5".
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) QSKIP("no German locale installed");
    QCOMPARE(*ReadFloatField("2.5"), 2.5f);
    QCOMPARE(*ReadFloatField("2,5"), 2.5f);
    QCOMPARE(QString::fromStdString(FormatFloat(2.5f)), QString("2.5"));
    // The locale belongs to the whole process and would otherwise stay in force for whatever runs
    // next.
    std::setlocale(LC_NUMERIC, saved.c_str());
  }
};

QTEST_MAIN(FieldBindingTest)
#include "test_field_binding.moc"
