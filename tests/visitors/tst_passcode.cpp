// The code on the gate pass: the QR code of a printed pass decodes to the pass's code, the
// site's key is made once and shared by every desk, and a code that was altered, cut short or
// made with another site's key is refused.
#include "support/TestDesk.h"
#include "visitors/GatePassDocument.h"
#include "visitors/PassCode.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace kest;
using namespace kest::test;

// Each _data slot fills a table of rows, and QtTest runs the slot of the same name without the
// suffix once per row, fetching the columns with QFETCH.
class PassCodeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void printedCodeDecodesToThePassCode_data();
    void printedCodeDecodesToThePassCode();
    void keyIsMadeOnceAndShared();
    void readsTheCodesOfThisSite_data();
    void readsTheCodesOfThisSite();
    void refusesWhatIsNotACodeOfThisSite_data();
    void refusesWhatIsNotACodeOfThisSite();
    void provisionalCodesAreReadAsProvisional_data();
    void provisionalCodesAreReadAsProvisional();
    void provisionalAndNumberedCodesAreNeverTakenForEachOther();
};

namespace {

// Returns the tool's trimmed standard output and leaves errors empty only when the tool started
// and exited with code zero. A tool that never starts gives an empty result and a message naming
// the packages to install. A nonzero exit gives its standard error prefixed with the program name.
// Callers check errors with QVERIFY2, so the message shows in the failure.
QString runTool(const QString &program, const QStringList &arguments, QString *errors)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        *errors = program + QStringLiteral(" is missing (poppler-utils, zbar-tools)");
        return {};
    }
    process.waitForFinished(60000);
    *errors = QString::fromUtf8(process.readAllStandardError());
    // On exit code zero, any text on standard error is dropped, so warnings from a tool that
    // succeeded do not fail the caller's check.
    if (process.exitCode() != 0)
        errors->prepend(program + QStringLiteral(" failed: "));
    else
        errors->clear();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Builds a key of kSecretBytes copies of one character, so each fill gives a different fixed key.
// These tests use 's' as this site, 'o' as another site and 'k' for the printing round trip.
// Because the key is the same on every call, a code made in a _data slot is read with an equal key
// in the test slot.
PassCode codeWithKey(char fill) { return PassCode(QByteArray(PassCode::kSecretBytes, fill)); }

// Fills every printed field, so the code is placed on a full slip. Only the pass number and the
// code change between rows.
GatePassSlip slipWithCode(qint64 number, const QString &code)
{
    GatePassSlip slip;
    slip.gatePassNumber = number;
    slip.date = QStringLiteral("02-03-2026");
    slip.timeIn = QStringLiteral("09:15:00");
    slip.visitorFirstName = QStringLiteral("Priya");
    slip.visitorLastName = QStringLiteral("Menon");
    slip.company = QStringLiteral("Sunrise Traders");
    slip.department = QStringLiteral("Finance");
    slip.employeeFirstName = QStringLiteral("Ravi");
    slip.employeeLastName = QStringLiteral("Nair");
    slip.purpose = QStringLiteral("Official ");
    slip.items = {QStringLiteral("Laptop"), QString(), QString()};
    slip.visitorCardNumber = QStringLiteral("0017");
    slip.passCode = code;
    return slip;
}

} // namespace

// The rows print the same kind of slip on the default layout, on A4 with a nine-digit number, and
// on a narrow 80 mm roll. The QR code must still scan on the smallest page and with the longest
// number.
void PassCodeTest::printedCodeDecodesToThePassCode_data()
{
    QTest::addColumn<QPageLayout>("layout");
    QTest::addColumn<qint64>("number");
    QTest::newRow("A5 sheet") << GatePassDocument::defaultPageLayout() << qint64(1047);
    QTest::newRow("A4 sheet, a long number")
        << QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter)
        << qint64(987654321);
    QTest::newRow("80 mm slip roll")
        << QPageLayout(QPageSize(QSizeF(80, 200), QPageSize::Millimeter, QStringLiteral("Roll")),
                       QPageLayout::Portrait, QMarginsF(4, 4, 4, 4), QPageLayout::Millimeter)
        << qint64(3);
}

void PassCodeTest::printedCodeDecodesToThePassCode()
{
    QFETCH(QPageLayout, layout);
    QFETCH(qint64, number);
    // The code is made with key 'k'. The same key reads the decoded text at the end, so the check
    // also covers the round trip through the printed page.
    const QString code = codeWithKey('k').payloadFor(number);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("pass.pdf"));
    QVERIFY(GatePassDocument(slipWithCode(number, code)).writePdf(pdf, layout));

    // The page as a scanner at the gate would see it: a 200 dpi picture.
    QString errors;
    // With -singlefile, pdftoppm writes one picture, named from the prefix "page" plus ".png".
    // That is the file zbarimg reads next.
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))},
            &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    // With --raw, zbarimg prints only the decoded data, and -q drops its status lines. After
    // runTool trims the output, it can be compared exactly with the code.
    const QString decoded = runTool(
        QStringLiteral("zbarimg"),
        {QStringLiteral("--raw"), QStringLiteral("-q"), dir.filePath(QStringLiteral("page.png"))},
        &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QCOMPARE(decoded, code);
    QCOMPARE(codeWithKey('k').read(decoded).gatePassNumber, std::optional<qint64>(number));
}

void PassCodeTest::keyIsMadeOnceAndShared()
{
    TestDesk desk;
    QVERIFY(desk.database.ok());
    const auto first = PassCode::ofDatabase(desk.database.db());
    QVERIFY2(first.ok(), qPrintable(first.error.text()));
    // A second desk on the same database reads the same key: its codes are the first desk's.
    const auto second = PassCode::ofDatabase(desk.database.db());
    QVERIFY2(second.ok(), qPrintable(second.error.text()));
    // Both results come from the same database. Equal payloads for the same pass number show that
    // both hold the same key.
    QCOMPARE(second.value.payloadFor(12), first.value.payloadFor(12));
    // After two calls, kest_secret still has one row: the second call read the stored key instead
    // of adding a new one.
    QCOMPARE(desk.database.scalar(QStringLiteral("select count(*) from kest_secret")).toInt(), 1);
    // The key is random, not a value built into the program.
    QVERIFY(first.value.payloadFor(12) != codeWithKey(0).payloadFor(12));
    // A code made from the first result is accepted by the second, so either desk reads the
    // other's passes.
    QVERIFY(second.value.read(first.value.payloadFor(12)).ok());
}

void PassCodeTest::readsTheCodesOfThisSite_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("number");
    const PassCode site = codeWithKey('s');
    QTest::newRow("as printed") << site.payloadFor(5) << qint64(5);
    // A scanner can send letters in lower case, and read must still accept the code and return its
    // number.
    QTest::newRow("scanner typing lower case") << site.payloadFor(77).toLower() << qint64(77);
    // Blanks before and after the code must be ignored.
    QTest::newRow("blanks around it")
        << QStringLiteral(" %1 ").arg(site.payloadFor(9)) << qint64(9);
}

void PassCodeTest::readsTheCodesOfThisSite()
{
    QFETCH(QString, typed);
    QFETCH(qint64, number);
    const PassCode::Reading reading = codeWithKey('s').read(typed);
    QVERIFY2(reading.ok(), qPrintable(reading.refusal));
    QCOMPARE(*reading.gatePassNumber, number);
}

void PassCodeTest::refusesWhatIsNotACodeOfThisSite_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    const QString wrongCode = QStringLiteral(
        "This gate pass code is not valid here: it was altered, or the pass was not printed at "
        "this site.");
    const QString cut = QStringLiteral("The code was read only in part. Scan the pass again.");
    const PassCode site = codeWithKey('s');
    const QString code = site.payloadFor(1047); // KEST-1047-<16 hex digits>
    QString wrongCheck = code;
    // Sets the last character to '0', or to '1' when it is already '0'. This changes exactly one
    // hex digit of the check value and keeps the length the same. For example, a code ending in
    // '7' ends in '0'.
    wrongCheck[wrongCheck.size() - 1] =
        code.endsWith(QLatin1Char('0')) ? QLatin1Char('1') : QLatin1Char('0');
    QTest::newRow("wrong check value") << wrongCheck << wrongCode;
    // Changing 1047 to 1048 keeps the code's form. Only the check value no longer matches, so the
    // refusal is the same as for a wrong check value.
    QTest::newRow("number altered")
        << QString(code).replace(QStringLiteral("1047"), QStringLiteral("1048")) << wrongCode;
    QTest::newRow("another site's key") << codeWithKey('o').payloadFor(1047) << wrongCode;
    // The three cut rows end inside the check value, right after the second hyphen (10
    // characters), and inside the number (7 characters). All three must give the "scan again"
    // refusal, not the wrong-code one.
    QTest::newRow("truncated check value") << code.left(code.size() - 3) << cut;
    QTest::newRow("truncated after the number") << code.left(10) << cut;
    QTest::newRow("truncated in the number") << code.left(7) << cut;
    // A check value one character too long gets the "not a gate pass" refusal. So a code that is
    // too long is treated differently from one cut short.
    QTest::newRow("check value too long")
        << code + QLatin1Char('A') << QStringLiteral("This is not the code of a gate pass.");
    QTest::newRow("another kind of code") << QStringLiteral("https://example.com/1047")
                                          << QStringLiteral("This is not the code of a gate pass.");
}

void PassCodeTest::refusesWhatIsNotACodeOfThisSite()
{
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    const PassCode::Reading reading = codeWithKey('s').read(typed);
    QVERIFY(!reading.ok());
    QCOMPARE(reading.refusal, refusal);
}

void PassCodeTest::provisionalCodesAreReadAsProvisional_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("provisional"); // empty: refused
    const PassCode site = codeWithKey('s');
    const QString code = site.provisionalPayloadFor(QStringLiteral("P-front-desk-12"));
    QTest::newRow("as printed") << code << QStringLiteral("P-FRONT-DESK-12");
    QTest::newRow("scanner typing lower case")
        << code.toLower() << QStringLiteral("P-FRONT-DESK-12");
    QTest::newRow("desk name with a dot")
        << site.provisionalPayloadFor(QStringLiteral("P-gate.lobby-3"))
        << QStringLiteral("P-GATE.LOBBY-3");
    QTest::newRow("number altered")
        << QString(code).replace(QStringLiteral("-12-"), QStringLiteral("-13-")) << QString();
    // "BACKS" has the same length as "FRONT", so only the text of the desk name changes and the
    // length cannot be the reason for the refusal.
    QTest::newRow("desk altered") << QString(code).replace(QStringLiteral("FRONT"),
                                                           QStringLiteral("BACKS"))
                                  << QString();
    QTest::newRow("another site's key")
        << codeWithKey('o').provisionalPayloadFor(QStringLiteral("P-front-desk-12")) << QString();
    QTest::newRow("truncated") << code.left(code.size() - 2) << QString();
}

void PassCodeTest::provisionalCodesAreReadAsProvisional()
{
    QFETCH(QString, typed);
    QFETCH(QString, provisional);
    // Every row, including altered, foreign and truncated codes, passes looksLikeProvisionalCode.
    // So that check is about the form of the text, and only readProvisional applies the key.
    QVERIFY(PassCode::looksLikeProvisionalCode(typed));
    const PassCode::ProvisionalReading reading = codeWithKey('s').readProvisional(typed);
    QCOMPARE(reading.provisionalNumber, provisional);
    // A reading is ok exactly in the rows that expect a number, and it has a refusal text exactly
    // when it is not ok.
    QCOMPARE(reading.ok(), !provisional.isEmpty());
    QCOMPARE(reading.refusal.isEmpty(), reading.ok());
}

// Both codes here are made with the same key, for a desk and a number that share the 7. Neither
// the form check nor the reading of one kind accepts the other kind.
void PassCodeTest::provisionalAndNumberedCodesAreNeverTakenForEachOther()
{
    const PassCode site = codeWithKey('s');
    const QString provisional = site.provisionalPayloadFor(QStringLiteral("P-desk-7"));
    const QString numbered = site.payloadFor(7);
    QVERIFY(!PassCode::looksLikeCode(provisional));
    QVERIFY(!site.read(provisional).ok());
    QVERIFY(!PassCode::looksLikeProvisionalCode(numbered));
    QVERIFY(!site.readProvisional(numbered).ok());
}

QTEST_MAIN(PassCodeTest)
#include "tst_passcode.moc"
