// The field check's rule kinds: texts and the messages they deserve, in order.
#include <QtTest>

#include "ui/FieldRules.h"

using strandix::CheckedField;
using strandix::CheckField;
using strandix::FieldMessage;

namespace {

// The messages built with false are the ones the cases below expect once for each bad character,
// as "a$b$" gives this one twice. Those built with true are expected at most once for a text.
const FieldMessage kIdentifierChar{
    "Not allowed character.\r\nUse only letters a..z, A..Z, numbers 0..9 or \"_\".", false};
// "1Station" gives only this message, as digits are allowed further on; "$tation" gives the
// character message first and then this one.
const FieldMessage kFirstLetter{"First character must be a letter a..z, A..Z.", true};
const FieldMessage kName31{"Input too long.\r\nMaximum 31 characters allowed.", true};
// Here the bound also limits the character check: what stands beyond it is not examined.
const FieldMessage kAlias15{"Input too long.\r\nMaximum 15 characters allowed.", true};
const FieldMessage kDigits{"Not allowed character.\r\nUse only numbers 0..9.", true};
// Both ends belong to the range: 3600 passes and 3601 does not.
const FieldMessage kRange3600{"Range 0..3600 allowed", true};
const FieldMessage kRange60{"Range 0..60 allowed", true};
const FieldMessage kRange1440{"Range 0..1440 allowed", true};
const FieldMessage kDigitsOrPoint{"Not allowed character.\r\nUse only numbers 0..9 or decimal point.", true};
// 24.9 passes and 25 does not, so a fraction above 24 is still accepted.
const FieldMessage kRange24{"Range 0..24 allowed", true};
// "1,5;2" holds two bad characters but earns this once. Only the characters are tested, not the
// form of the number, so "++e" passes.
const FieldMessage kNumberChar{"Not allowed character.\r\nUse only numbers 0..9, sign and exponent.", true};
const FieldMessage kUnitChar{"Not allowed character.\r\nUse only letters a..z, A..Z, numbers 0..9 or [ ].", false};
// "degreesC" has eight characters and is too long; "km/hour" has exactly seven, so only its slash
// is reported.
const FieldMessage kUnits7{"Input too long.\r\nMaximum 7 characters allowed.", true};

using Messages = std::vector<FieldMessage>;

}  // namespace

// QFETCH and addColumn can carry these types only once they are known to Qt's meta-type system.
Q_DECLARE_METATYPE(CheckedField)
Q_DECLARE_METATYPE(Messages)

class FieldRulesTest : public QObject {
  Q_OBJECT

 private slots:
  void messages_data() {
    QTest::addColumn<CheckedField>("field");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Messages>("expected");

    const CheckedField everyField[] = {
        CheckedField::SystemName,      CheckedField::SystemMeasInterval, CheckedField::SystemMeasDelay,
        CheckedField::SystemLogInterval, CheckedField::ModemInterval,    CheckedField::OutputAlias,
        CheckedField::EwsMeasInterval, CheckedField::EwsLogInterval,     CheckedField::EwsModemInterval,
        CheckedField::EwsAlarm,        CheckedField::EwsUnits};
    int n = 0;
    // An empty text earns no message in any of the listed fields. The running number keeps the row
    // names distinct.
    for (CheckedField field : everyField) {
      QTest::addRow("empty passes %d", n++) << field << QByteArray() << Messages{};
    }

    struct Case {
      const char* name;
      CheckedField field;
      QByteArray text;
      Messages expected;
    };
    // Exactly the longest name allowed; one more letter makes the failing case.
    const QByteArray name31(31, 'a');
    // Seventeen letters come first, so the "$" is character 18, past the bound of 15. Only the
    // length is reported.
    const QByteArray alias20 = QByteArray("abcdefghijklmnopq") + "$" + "rs";
    // The expected lists are in the order of the messages. For "-5" the sign is reported first and
    // the range second; " 5000" does the same, as the blank is a bad character and 5000 is still
    // read as the number. "12x4" gets the digit message alone. Twenty nines exceed a 64-bit
    // integer and must still end as out of range. The accented letter is two bytes in UTF-8 but
    // counts as one bad character, so its message comes once.
    const Case cases[] = {
        {"name ok", CheckedField::SystemName, "Station_1", {}},
        {"name digit first", CheckedField::SystemName, "1Station", {kFirstLetter}},
        {"name bad first", CheckedField::SystemName, "$tation", {kIdentifierChar, kFirstLetter}},
        {"name two bad", CheckedField::SystemName, "a$b$", {kIdentifierChar, kIdentifierChar}},
        {"name 31", CheckedField::SystemName, name31, {}},
        {"name 32", CheckedField::SystemName, name31 + "b", {kName31}},
        {"alias 15", CheckedField::OutputAlias, QByteArray(15, 'x'), {}},
        {"alias 16", CheckedField::OutputAlias, QByteArray(16, 'x'), {kAlias15}},
        {"alias bad beyond bound", CheckedField::OutputAlias, alias20, {kAlias15}},
        {"alias accented", CheckedField::OutputAlias, "caf\xc3\xa9", {kIdentifierChar}},
        {"measint 3600", CheckedField::EwsMeasInterval, "3600", {}},
        {"measint 3601", CheckedField::EwsMeasInterval, "3601", {kRange3600}},
        {"measint 12x4", CheckedField::EwsMeasInterval, "12x4", {kDigits}},
        {"measint -5", CheckedField::EwsMeasInterval, "-5", {kDigits, kRange3600}},
        {"measint x7", CheckedField::EwsMeasInterval, "x7", {kDigits}},
        {"measint blank then big", CheckedField::SystemMeasInterval, " 5000", {kDigits, kRange3600}},
        {"measint huge", CheckedField::SystemLogInterval, "99999999999999999999", {kRange3600}},
        {"logint 3601", CheckedField::EwsLogInterval, "3601", {kRange3600}},
        {"measdelay 60", CheckedField::SystemMeasDelay, "60", {}},
        {"measdelay 61", CheckedField::SystemMeasDelay, "61", {kRange60}},
        {"modemint 1440", CheckedField::EwsModemInterval, "1440", {}},
        {"modemint 1441", CheckedField::EwsModemInterval, "1441", {kRange1440}},
        {"modem 12.5", CheckedField::ModemInterval, "12.5", {}},
        {"modem 24.9", CheckedField::ModemInterval, "24.9", {}},
        {"modem 25", CheckedField::ModemInterval, "25", {kRange24}},
        {"modem 1,5", CheckedField::ModemInterval, "1,5", {kDigitsOrPoint}},
        {"alarm ok", CheckedField::EwsAlarm, "-1.5E3", {}},
        {"alarm once", CheckedField::EwsAlarm, "1,5;2", {kNumberChar}},
        {"alarm signs", CheckedField::EwsAlarm, "++e", {}},
        {"units brackets", CheckedField::EwsUnits, "[mm]", {}},
        {"units degC", CheckedField::EwsUnits, "degC", {}},
        {"units one slash", CheckedField::EwsUnits, "m/s", {kUnitChar}},
        {"units two slashes", CheckedField::EwsUnits, "m/s/h", {kUnitChar, kUnitChar}},
        {"units km/hour", CheckedField::EwsUnits, "km/hour", {kUnitChar}},
        {"units too long", CheckedField::EwsUnits, "degreesC", {kUnits7}},
        {"units accented", CheckedField::EwsUnits, "\xc3\xa9", {kUnitChar}},
    };
    for (const Case& c : cases) QTest::newRow(c.name) << c.field << c.text << c.expected;
  }

  void messages() {
    QFETCH(CheckedField, field);
    QFETCH(QByteArray, text);
    QFETCH(Messages, expected);
    // The view takes the length from the byte array and points into it, so text has to outlive the
    // call.
    const Messages actual = CheckField(field, std::string_view(text.constData(), text.size()));
    // Collected only for the failure output; the test itself compares the whole lists, including
    // order and number.
    QStringList shown;
    for (const FieldMessage& m : actual) shown << QString::fromStdString(m.text);
    QVERIFY2(actual == expected, qPrintable(shown.join(" | ")));
  }
};

// The rules work on plain text without widgets, so no GUI application is started.
QTEST_GUILESS_MAIN(FieldRulesTest)
#include "test_field_rules.moc"
