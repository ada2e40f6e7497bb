#pragma once

#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Settings.h"
#include "support/RecordingMessenger.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>

namespace kest::test {

// Everything a panel needs, made for one test: a fresh database, a clock standing at
// 2 March 2026 09:15:00, recorded message boxes and a settings file of its own.
struct TestDesk
{
    TestDatabase database;
    ManualClock clock;
    RecordingMessenger messenger;
    QTemporaryDir settingsDir;
    Settings settings{settingsDir.filePath(QStringLiteral("kest.ini"))};
    DeskContext ctx{database.db(), clock, messenger, settings, Session{}, nullptr};
};

// Checks a statement's success and prints the driver's error when it fails.
#define KEST_VERIFY_SQL(db, sql, ...)                                                              \
    QVERIFY2((db).exec((sql)__VA_OPT__(, ) __VA_ARGS__),                                           \
             qPrintable(QStringLiteral("failed: ") + (sql)))

} // namespace kest::test
