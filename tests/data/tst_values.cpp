// The value rules shared by every statement: leading numbers, numeric texts, date forms.
#include "data/Values.h"

#include <QtTest>

using namespace kest;

// Each pair of slots feeds one Values.h function a table of inputs and compares the result;
// nothing here touches a database.
class ValuesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void leadingNumber_data();
    void leadingNumber();
    void isNumeric_data();
    void isNumeric();
    void typedPassNumber_data();
    void typedPassNumber();
    void dateForms();
    void readsDatesAndTimesOfEitherDatabase_data();
    void readsDatesAndTimesOfEitherDatabase();
    void telephoneReadsAsItsDigits_data();
    void telephoneReadsAsItsDigits();
};

// The number is read from the start of the text and stops at the first character that cannot
// continue it. For example, "12ab" gives 12, "3.9" stops at the dot and gives 3, and text with no
// digits gives 0.
void ValuesTest::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("digits then letters") << QStringLiteral("12ab") << qint64(12);
    QTest::newRow("no digits") << QStringLiteral("ab") << qint64(0);
    QTest::newRow("empty") << QString() << qint64(0);
    // As a number, a telephone-like text loses its leading zero; telephoneFromSql below keeps the
    // stored digits instead.
    QTest::newRow("leading zero dropped") << QStringLiteral("02025550143") << qint64(2025550143);
    QTest::newRow("blanks before") << QStringLiteral("  42") << qint64(42);
    QTest::newRow("sign") << QStringLiteral("-7x") << qint64(-7);
    QTest::newRow("fraction cut") << QStringLiteral("3.9") << qint64(3);
    QTest::newRow("fifteen digits") << QStringLiteral("123456789012345") << qint64(123456789012345);
    // The 23 nines do not overflow: the expected result is the first eighteen digits, well inside
    // qint64.
    QTest::newRow("absurdly long stays in range")
        << QStringLiteral("99999999999999999999999") << qint64(999999999999999999);
}

void ValuesTest::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    QCOMPARE(kest::leadingNumber(text), expected);
}

// The whole trimmed text must be one number, with a decimal point, exponent or sign allowed. Two
// numbers, or a letter first, fail.
void ValuesTest::isNumeric_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");
    QTest::newRow("digits") << QStringLiteral("0001") << true;
    QTest::newRow("blanks around") << QStringLiteral(" 12 ") << true;
    QTest::newRow("decimal") << QStringLiteral("1.5") << true;
    QTest::newRow("exponent") << QStringLiteral("2e3") << true;
    QTest::newRow("signed") << QStringLiteral("-3") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("letter first") << QStringLiteral("A1") << false;
    QTest::newRow("two numbers") << QStringLiteral("1 2") << false;
    QTest::newRow("name") << QStringLiteral("Rahul") << false;
}

void ValuesTest::isNumeric()
{
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QCOMPARE(kest::isNumeric(text), numeric);
}

// Stricter than leadingNumber: only unsigned digits with optional blanks around them, and at most
// eighteen digits, so nineteen give none. Signs, letters and scanned codes give none too.
void ValuesTest::typedPassNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected"); // -1: no pass number
    QTest::newRow("digits") << QStringLiteral("42") << qint64(42);
    QTest::newRow("leading zeros") << QStringLiteral("0007") << qint64(7);
    QTest::newRow("blanks around") << QStringLiteral(" 12 ") << qint64(12);
    QTest::newRow("eighteen digits")
        << QStringLiteral("999999999999999999") << qint64(999999999999999999);
    QTest::newRow("nineteen digits") << QStringLiteral("1000000000000000000") << qint64(-1);
    QTest::newRow("empty") << QString() << qint64(-1);
    QTest::newRow("blanks only") << QStringLiteral("   ") << qint64(-1);
    QTest::newRow("signed") << QStringLiteral("-3") << qint64(-1);
    QTest::newRow("plus sign") << QStringLiteral("+3") << qint64(-1);
    QTest::newRow("digits then letters") << QStringLiteral("12ab") << qint64(-1);
    QTest::newRow("two numbers") << QStringLiteral("1 2") << qint64(-1);
    QTest::newRow("a scanned code") << QStringLiteral("KEST-1-0A1B") << qint64(-1);
}

void ValuesTest::typedPassNumber()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    // value_or(-1) turns the empty optional into the table's -1, which no accepted row produces.
    const std::optional<qint64> number = kest::typedPassNumber(text);
    QCOMPARE(number.value_or(-1), expected);
}

void ValuesTest::dateForms()
{
    // On 2 March 2026, day 02 and month 03 differ, so each order is visible: day-first gives
    // 02-03-2026, and month-first gives 03-02-2026.
    const QDate date(2026, 3, 2);
    QCOMPARE(formatDate(date, DateForm::DayMonthYearHyphen), QStringLiteral("02-03-2026"));
    QCOMPARE(formatDate(date, DateForm::DayMonthYearSlash), QStringLiteral("02/03/2026"));
    QCOMPARE(formatDate(date, DateForm::MonthDayYearHyphen), QStringLiteral("03-02-2026"));
    QCOMPARE(formatDate(date, DateForm::MonthDayYearSlash), QStringLiteral("03/02/2026"));
    QCOMPARE(formatTime(QTime(14, 5, 9)), QStringLiteral("14:05:09"));
    // Parsing is day-first with a hyphen or slash and accepts one-digit parts; a year-first ISO
    // text is refused.
    QCOMPARE(parseDayFirstDate(QStringLiteral("02-03-2026")), date);
    QCOMPARE(parseDayFirstDate(QStringLiteral("2/3/2026")), date);
    QVERIFY(!parseDayFirstDate(QStringLiteral("2026-03-02")).isValid());
    QCOMPARE(parseTime(QStringLiteral("09:15:00")), QTime(9, 15));
}

// Each stored value comes as text or as a typed QDate/QTime, and an invalid expected part means
// that reader is not checked for the row.
void ValuesTest::readsDatesAndTimesOfEitherDatabase_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::newRow("iso text") << QVariant(QStringLiteral("2026-03-02")) << QDate(2026, 3, 2)
                              << QTime();
    QTest::newRow("date value") << QVariant(QDate(2026, 3, 2)) << QDate(2026, 3, 2) << QTime();
    QTest::newRow("time text") << QVariant(QStringLiteral("09:15:00")) << QDate() << QTime(9, 15);
    QTest::newRow("time value") << QVariant(QTime(9, 15)) << QDate() << QTime(9, 15);
    // A single text with both a date and a time gives 30 Dec 1899 to the date reader and 09:15 to
    // the time reader.
    QTest::newRow("legacy day zero")
        << QVariant(QStringLiteral("1899-12-30 09:15:00")) << QDate(1899, 12, 30) << QTime(9, 15);
    QTest::newRow("null") << QVariant() << QDate() << QTime();
}

void ValuesTest::readsDatesAndTimesOfEitherDatabase()
{
    QFETCH(QVariant, stored);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    if (date.isValid())
        QCOMPARE(dateFromSql(stored), date);
    if (time.isValid())
        QCOMPARE(timeFromSql(stored), time);
    // A null stored value makes all three readers give an invalid or null result.
    if (stored.isNull()) {
        QVERIFY(!dateFromSql(stored).isValid());
        QVERIFY(!timeFromSql(stored).isValid());
        QCOMPARE(textFromSql(stored), QString());
    }
}

// Whatever the stored type, the telephone reads back as plain digits: text keeps its leading zero,
// and an integer or a real such as 9812345678.0 prints as 9812345678, with no decimal point or
// exponent.
void ValuesTest::telephoneReadsAsItsDigits_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("text with a leading zero")
        << QVariant(QStringLiteral("02025550143")) << QStringLiteral("02025550143");
    QTest::newRow("number of an older database")
        << QVariant(qint64(9812345678)) << QStringLiteral("9812345678");
    QTest::newRow("real of an older SQLite file")
        << QVariant(9812345678.0) << QStringLiteral("9812345678");
    // A null value of string type reads as a null QString.
    QTest::newRow("null") << QVariant(QMetaType(QMetaType::QString)) << QString();
}

void ValuesTest::telephoneReadsAsItsDigits()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    QCOMPARE(telephoneFromSql(stored), shown);
}

// Runs the slots without creating any application object.
QTEST_APPLESS_MAIN(ValuesTest)
#include "tst_values.moc"
