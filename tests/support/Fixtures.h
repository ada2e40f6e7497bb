#pragma once

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QtTest>

namespace kest::test {

// The old desk's database files kept with the tests (tests/fixtures, README.md there says
// what each one holds).
inline QString fixturePath(const QString &name)
{
    return QDir(QStringLiteral(KEST_FIXTURES_DIR)).filePath(name);
}

// The fixtures of `names` that cannot be read, each with its full path; empty when all can.
inline QStringList missingFixtures(const QStringList &names)
{
    QStringList missing;
    for (const QString &name : names) {
        const QFileInfo file(fixturePath(name));
        if (!file.isFile() || !file.isReadable() || file.size() == 0)
            missing.append(file.filePath());
    }
    return missing;
}

} // namespace kest::test

// In initTestCase: a missing fixture fails the test at once, naming the file, before a data
// table is built from it.
#define KEST_REQUIRE_FIXTURES(...)                                                                 \
    do {                                                                                           \
        const QStringList missing_ = ::kest::test::missingFixtures({__VA_ARGS__});                 \
        QVERIFY2(missing_.isEmpty(),                                                               \
                 qPrintable(QStringLiteral("fixture missing or empty: ")                           \
                            + missing_.join(QStringLiteral(", "))));                               \
    } while (false)
