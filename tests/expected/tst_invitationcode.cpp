// The code of an invitation: made and read back with the site's secret, every altered,
// forged, cut or foreign code refused, and a code that reads well refused for a visit that
// cannot be welcomed today.
#include "expected/ExpectedVisit.h"
#include "expected/InvitationCode.h"
#include "visitors/PassCode.h"

#include <QtTest>

using namespace kest;

// These optional types are used as QTest data columns, so they must be declared as metatypes.
Q_DECLARE_METATYPE(std::optional<kest::ArrivalRefusal>)
Q_DECLARE_METATYPE(std::optional<kest::ExpectedVisit>)

namespace {

// A fixed secret of kSecretBytes bytes, all 'k'; it stands for the site's own secret throughout.
const QByteArray kSecret(PassCode::kSecretBytes, 'k');
const QDate kToday(2026, 3, 2);

// The code with one of its characters at `at` (from the end when negative) replaced.
QString altered(QString code, int at, QChar by)
{
    // A negative `at` counts from the end: with at = -1 on a 30-character code, i becomes 29.
    const qsizetype i = at < 0 ? code.size() + at : at;
    // If the character is already `by`, '0' is written instead, so the returned code always
    // differs from the one given.
    code[i] = code.at(i) == by ? QLatin1Char('0') : by;
    return code;
}

// Only the id (12, the number the codes carry), the state and the day are set; every other field
// keeps its default.
ExpectedVisit visitIn(ExpectedState state, const QDate &day = kToday)
{
    ExpectedVisit visit;
    visit.id = 12;
    visit.state = state;
    visit.date = day;
    return visit;
}

} // namespace

class InvitationCodeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void codesAreReadBackOrRefused_data();
    void codesAreReadBackOrRefused();
    void passCodesAndInvitationsNeverPassForEachOther();
    void onlyAVisitExpectedTodayIsWelcomed_data();
    void onlyAVisitExpectedTodayIsWelcomed();
};

void InvitationCodeTest::codesAreReadBackOrRefused_data()
{
    QTest::addColumn<QString>("scanned");
    // A visitId of 0 marks a row whose code must be refused, and refusal is empty for every row
    // that reads back.
    QTest::addColumn<qint64>("visitId"); // 0: refused
    QTest::addColumn<QString>("refusal");

    const InvitationCode key(kSecret);
    // The row edits below rely on the shape "KESTINV-<id>-<yyyyMMdd>-<check>".
    const QString code = key.payloadFor(12, kToday);
    const QString forged = QStringLiteral(
        "This invitation code is not valid here: it was altered, or it was not made at this site.");
    QTest::newRow("as made") << code << qint64(12) << QString();
    QTest::newRow("typed in small letters, blanks around")
        << QStringLiteral("  %1 ").arg(code.toLower()) << qint64(12) << QString();
    // 987654321012 does not fit in 32 bits, so the id must pass through as a 64-bit number.
    QTest::newRow("a large visit number")
        << key.payloadFor(987654321012LL, kToday) << qint64(987654321012LL) << QString();
    // Changing the id, the day or the check value draws the same refusal as a foreign secret,
    // since the check value covers the id and the day.
    QTest::newRow("visit number altered")
        << QString(code).replace(QLatin1String("KESTINV-12-"), QLatin1String("KESTINV-13-"))
        << qint64(0) << forged;
    QTest::newRow("day altered") << key.payloadFor(12, kToday)
                                        .replace(QLatin1String("-20260302-"),
                                                 QLatin1String("-20260303-"))
                                 << qint64(0) << forged;
    QTest::newRow("check value altered")
        << altered(key.payloadFor(12, kToday), -1, QLatin1Char('A')) << qint64(0) << forged;
    QTest::newRow("made with another site's secret")
        << InvitationCode(QByteArray(PassCode::kSecretBytes, 'x')).payloadFor(12, kToday)
        << qint64(0) << forged;
    // Three characters cut from the end give a refusal of its own, not the forged one, so a
    // partial scan is told apart from an altered code.
    QTest::newRow("cut short") << key.payloadFor(12, kToday).chopped(3) << qint64(0)
                               << QStringLiteral(
                                      "The invitation code was read only in part. Scan it again.");
    QTest::newRow("not a code") << QStringLiteral("Priya") << qint64(0)
                                << QStringLiteral("This is not the code of an invitation.");
}

void InvitationCodeTest::codesAreReadBackOrRefused()
{
    QFETCH(QString, scanned);
    QFETCH(qint64, visitId);
    QFETCH(QString, refusal);

    const InvitationCode::Reading reading = InvitationCode(kSecret).read(scanned);
    QCOMPARE(reading.refusal, refusal);
    // ok() holds exactly for the rows with a visit id; those also yield the day the code was made
    // for.
    QCOMPARE(reading.ok(), visitId > 0);
    if (visitId > 0) {
        QCOMPARE(*reading.visitId, visitId);
        QCOMPARE(reading.day, kToday);
    }
}

void InvitationCodeTest::passCodesAndInvitationsNeverPassForEachOther()
{
    const PassCode passes(kSecret);
    // The invitation key is taken from the pass-code key, and both are built on kSecret.
    const InvitationCode invitations = passes.invitationCode();
    // The same key: an invitation made through the pass code's key reads back.
    QVERIFY(InvitationCode(kSecret).read(invitations.payloadFor(5, kToday)).ok());
    // A pass code is no invitation, and an invitation no pass code.
    QVERIFY(!invitations.read(passes.payloadFor(5)).ok());
    QVERIFY(!passes.read(invitations.payloadFor(5, kToday)).ok());
    // Nor does a pass code's check value make an invitation of the same numbers: the keyed
    // messages differ in their prefix.
    const QString passCheck = passes.payloadFor(5).section(QLatin1Char('-'), -1);
    // A pass code's check value is joined to an invitation's prefix for the same visit 5 and
    // today, and the invitation key still refuses it; the next statement tries the reverse.
    QVERIFY(!invitations.read(QStringLiteral("KESTINV-5-20260302-") + passCheck).ok());
    QVERIFY(!passes
                 .read(QStringLiteral("KEST-5-")
                       + invitations.payloadFor(5, kToday).section(QLatin1Char('-'), -1))
                 .ok());
}

void InvitationCodeTest::onlyAVisitExpectedTodayIsWelcomed_data()
{
    QTest::addColumn<std::optional<ExpectedVisit>>("visit");
    QTest::addColumn<QDate>("codeDay");
    // An empty refusal means the visitor is welcomed; arrivalRefusal gets the visit (empty if none
    // was found), the day in the code and today.
    QTest::addColumn<std::optional<ArrivalRefusal>>("refused");

    using R = ArrivalRefusal;
    QTest::newRow("expected today")
        << std::optional(visitIn(ExpectedState::Expected)) << kToday << std::optional<R>();
    // No visit behind the code is refused as Unknown.
    QTest::newRow("unknown") << std::optional<ExpectedVisit>() << kToday
                             << std::optional<R>(R::Unknown);
    QTest::newRow("cancelled") << std::optional(visitIn(ExpectedState::Cancelled)) << kToday
                               << std::optional<R>(R::Cancelled);
    QTest::newRow("already arrived")
        << std::optional(visitIn(ExpectedState::Arrived)) << kToday << std::optional<R>(R::Arrived);
    // A no-show of yesterday, whose code is also yesterday's, is refused as NotToday.
    QTest::newRow("a no-show of yesterday")
        << std::optional(visitIn(ExpectedState::NoShow, kToday.addDays(-1))) << kToday.addDays(-1)
        << std::optional<R>(R::NotToday);
    QTest::newRow("invitation for tomorrow")
        << std::optional(visitIn(ExpectedState::Expected, kToday.addDays(1))) << kToday.addDays(1)
        << std::optional<R>(R::NotToday);
    // The visit is now expected today, but the code carries a day two days on; the code's own day
    // must match today too.
    QTest::newRow("visit moved to today, invitation of the old day")
        << std::optional(visitIn(ExpectedState::Expected)) << kToday.addDays(2)
        << std::optional<R>(R::NotToday);
}

void InvitationCodeTest::onlyAVisitExpectedTodayIsWelcomed()
{
    QFETCH(std::optional<ExpectedVisit>, visit);
    QFETCH(QDate, codeDay);
    QFETCH(std::optional<ArrivalRefusal>, refused);
    QCOMPARE(arrivalRefusal(visit, codeDay, kToday), refused);
}

// No QApplication is made, since these tests show no widgets.
QTEST_APPLESS_MAIN(InvitationCodeTest)
#include "tst_invitationcode.moc"
