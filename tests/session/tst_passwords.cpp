// The old password scrambling (still needed to read old rows) and the password hashes.
#include "LegacyUsers.h"
#include "desk/Settings.h"
#include "session/PasswordHash.h"
#include "session/Scramble.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kest;
using namespace kest::test;

class PasswordsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scramblesToHandComputedCodeUnits_data();
    void scramblesToHandComputedCodeUnits();
    void scramblingTwiceGivesTheTextBack_data();
    void scramblingTwiceGivesTheTextBack();
    void keyStreamWrapsEverySixteenPositions();
    void keyComesFromTheSettings();
    void hashesAreArgon2idAndVerified();
};

// Each row gives a clear text, a key and the expected scrambled text written as exact code units.
void PasswordsTest::scramblesToHandComputedCodeUnits_data()
{
    QTest::addColumn<QString>("clear");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("scrambled");
    // The built-in key, used by every row except the one with a key of its own and the one with an
    // empty key.
    const QString usual = kDefaultScrambleKey;
    // For ASCII: low byte XOR (key letter - 38), high byte 0 XOR 38 = 0x26. With "BrightOak..."
    // the first letters give 'B'-38 = 0x1C, 'r'-38 = 0x4C, 'i'-38 = 0x43.
    QTest::newRow("empty text") << QString() << usual << QString();
    // The expected values come from the legacy fixtures, so the scramble must reproduce what old
    // rows hold exactly.
    QTest::newRow("CHIEF's password as stored")
        << QStringLiteral("chief1234") << usual << legacyChiefPassword();
    QTest::newRow("DESK's password as stored")
        << QStringLiteral("desk99") << usual << legacyDeskPassword();
    // The 16-character row uses each key letter once. The 17-character row expects the same
    // sixteen units followed by one made again from the first key letter.
    QTest::newRow("16 characters")
        << QStringLiteral("abcdefghijklmnop") << usual
        << fromCodeUnits({0x267D, 0x262E, 0x2620, 0x2625, 0x2627, 0x2628, 0x264E, 0x2653, 0x262C,
                          0x264C, 0x2650, 0x2624, 0x2623, 0x2651, 0x2623, 0x2638});
    QTest::newRow("17 characters: the 17th uses the first key letter again")
        << QStringLiteral("abcdefghijklmnopq") << usual
        << fromCodeUnits({0x267D, 0x262E, 0x2620, 0x2625, 0x2627, 0x2628, 0x264E, 0x2653, 0x262C,
                          0x264C, 0x2650, 0x2624, 0x2623, 0x2651, 0x2623, 0x2638, 0x266D});
    // Blanks are neither trimmed nor skipped: ten characters in give ten code units out, trailing
    // blank included.
    QTest::newRow("blanks are scrambled like any character")
        << QStringLiteral("pass word ") << usual
        << fromCodeUnits(
               {0x266C, 0x262D, 0x2630, 0x2632, 0x2662, 0x2639, 0x2646, 0x2649, 0x2621, 0x2606});
    // U+20AC: low 0xAC XOR 0x1C = 0xB0, high 0x20 XOR 0x26 = 0x06.
    QTest::newRow("a character beyond one byte")
        << QStringLiteral("\u20ac") << usual << fromCodeUnits({0x06B0});
    // A key given as the second argument replaces the built-in one.
    QTest::newRow("another key") << QStringLiteral("chief1234")
                                 << QStringLiteral("DifferentKeyText")
                                 << fromCodeUnits({0x267D, 0x262B, 0x2629, 0x2625, 0x2659, 0x267D,
                                                   0x260D, 0x267B, 0x267A});
    // An empty key falls back to the built-in key, so the result equals the stored CHIEF row.
    QTest::newRow("an empty key is the usual key")
        << QStringLiteral("chief1234") << QString() << legacyChiefPassword();
}

void PasswordsTest::scramblesToHandComputedCodeUnits()
{
    QFETCH(QString, clear);
    QFETCH(QString, key);
    QFETCH(QString, scrambled);
    const QString result = scramble(clear, key);
    // Each code unit in gives exactly one code unit out, whatever the key.
    QCOMPARE(result.size(), clear.size());
    QCOMPARE(result, scrambled);
}

// A round trip with the same key must restore the text, including text longer than the key,
// characters beyond one byte and text that is already scrambled.
void PasswordsTest::scramblingTwiceGivesTheTextBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("letters and digits") << QStringLiteral("desk99");
    QTest::newRow("longer than the key") << QStringLiteral("a rather long password, 33 chars");
    QTest::newRow("beyond one byte") << QStringLiteral("Z\u00fcrich \u20ac \u4e2d");
    QTest::newRow("a scrambled text") << legacyChiefPassword();
}

void PasswordsTest::scramblingTwiceGivesTheTextBack()
{
    QFETCH(QString, text);
    // With the key left out the built-in key is used; the second check repeats the round trip with
    // a one-letter key.
    QCOMPARE(scramble(scramble(text)), text);
    QCOMPARE(scramble(scramble(text, QStringLiteral("k")), QStringLiteral("k")), text);
}

void PasswordsTest::keyStreamWrapsEverySixteenPositions()
{
    // Thirty-three identical letters mean any difference between positions can only come from the
    // key stream.
    const QString scrambled = scramble(QString(33, QLatin1Char('a')));
    // Positions 16 and 32 reuse key position 0, and 17 reuses position 1.
    QCOMPARE(scrambled.at(16), scrambled.at(0));
    QCOMPARE(scrambled.at(32), scrambled.at(16));
    QCOMPARE(scrambled.at(17), scrambled.at(1));
    // Positions closer than 16 use different key letters ("B", "r").
    QVERIFY(scrambled.at(1) != scrambled.at(0));
}

void PasswordsTest::keyComesFromTheSettings()
{
    // A fresh settings file in an empty temporary folder, so nothing set earlier can be read.
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("kest.ini")));
    // An unset key gives the built-in key.
    QCOMPARE(scrambleKey(settings), QStringLiteral("BrightOakLantern"));
    settings.setValue(QStringLiteral("security/scrambleKey"), QStringLiteral("DifferentKeyText"));
    QCOMPARE(scrambleKey(settings), QStringLiteral("DifferentKeyText"));
    // Storing an empty value does not leave an empty key; the built-in key comes back.
    settings.setValue(QStringLiteral("security/scrambleKey"), QString());
    QCOMPARE(scrambleKey(settings), QStringLiteral("BrightOakLantern"));
}

void PasswordsTest::hashesAreArgon2idAndVerified()
{
    const QString password = QStringLiteral("chief1234");
    const QString hash = PasswordHash::make(password);
    // The hash is text with the argon2id prefix, and the clear password must not appear in it.
    QVERIFY2(hash.startsWith(QLatin1String("$argon2id$")), qPrintable(hash));
    QVERIFY(!hash.contains(password));
    QVERIFY(PasswordHash::isHash(hash));
    QVERIFY(PasswordHash::verify(hash, password));
    // Verification is exact: a trailing blank or a change of case fails.
    QVERIFY(!PasswordHash::verify(hash, QStringLiteral("chief1234 ")));
    QVERIFY(!PasswordHash::verify(hash, QStringLiteral("CHIEF1234")));
    // Each hash has its own salt.
    const QString again = PasswordHash::make(password);
    QVERIFY(again != hash);
    QVERIFY(PasswordHash::verify(again, password));

    // An old scrambled value is neither taken for a hash nor accepted by verify, even with its
    // matching password, and an empty hash never verifies.
    QVERIFY(!PasswordHash::isHash(legacyChiefPassword()));
    QVERIFY(!PasswordHash::verify(legacyChiefPassword(), QStringLiteral("chief1234")));
    QVERIFY(!PasswordHash::verify(QString(), QString()));
}

// Runs without an application object, since nothing here needs one.
QTEST_APPLESS_MAIN(PasswordsTest)
#include "tst_passwords.moc"
