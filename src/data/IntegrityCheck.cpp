#include "data/IntegrityCheck.h"

#include "data/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace kest {

namespace {

const QString kCleanSetting = QStringLiteral("database_checked_clean");
const char *const kRecordClean = "insert into kest_site_setting (name, value) values (?, ?) "
                                 "on conflict (name) do update set value = excluded.value";
constexpr int kBusyWaitMs = 30000;
constexpr int kRecordWaitMs = 2000;
// More than this many findings say nothing more to the user.
constexpr int kFindingsShown = 3;

} // namespace

struct IntegrityCheck::Worker
{
    std::mutex mutex;
    sqlite3 *handle = nullptr; // the check's connection while it runs
    bool stopped = false;
    bool done = false;
    std::thread thread;

    void stop()
    {
        const std::lock_guard lock(mutex);
        stopped = true;
        if (handle)
            sqlite3_interrupt(handle);
    }
};

QString IntegrityCheck::Outcome::message() const
{
    switch (state) {
    case State::Damaged:
        return QStringLiteral("The database %1 is damaged (%2). Restore it from a backup.")
            .arg(file, details);
    case State::Failed:
        return QStringLiteral("The database %1 could not be checked for damage: %2.")
            .arg(file, details);
    case State::Clean:
    case State::Stopped:
        break;
    }
    return {};
}

IntegrityCheck::IntegrityCheck(QObject *parent)
    : QObject(parent)
{
}

IntegrityCheck::~IntegrityCheck()
{
    if (m_worker && m_worker->thread.joinable()) {
        m_worker->stop();
        m_worker->thread.join();
    }
}

bool IntegrityCheck::applies(const QSqlDatabase &db)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return false;
    const QString path = db.databaseName();
    return !path.isEmpty() && path != QLatin1String(":memory:") && QFileInfo::exists(path);
}

bool IntegrityCheck::start(const QSqlDatabase &db, const QDateTime &startedAt)
{
    if (!applies(db) || isRunning())
        return false;
    if (m_worker && m_worker->thread.joinable())
        m_worker->thread.join();
    m_worker = std::make_shared<Worker>();
    const QString path = db.databaseName();
    Worker *worker = m_worker.get();
    worker->thread = std::thread([this, worker, path, startedAt] {
        const Outcome outcome = runOn(path, startedAt, worker);
        {
            const std::lock_guard lock(worker->mutex);
            worker->done = true;
            if (worker->stopped)
                return;
        }
        // Delivered on the owner's thread; dropped when the owner is gone by then.
        QMetaObject::invokeMethod(
            this, [this, outcome] { Q_EMIT finished(outcome); }, Qt::QueuedConnection);
    });
    return true;
}

bool IntegrityCheck::isRunning() const
{
    if (!m_worker || !m_worker->thread.joinable())
        return false;
    const std::lock_guard lock(m_worker->mutex);
    return !m_worker->done;
}

IntegrityCheck::Outcome IntegrityCheck::run(const QString &path, const QDateTime &startedAt)
{
    return runOn(path, startedAt, nullptr);
}

QDateTime IntegrityCheck::lastClean(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select value from kest_site_setting where name = ?"));
    query.addBindValue(kCleanSetting);
    if (!query.exec() || !query.next())
        return {};
    return QDateTime::fromString(query.value(0).toString(), Qt::ISODate);
}

IntegrityCheck::Outcome IntegrityCheck::runOn(const QString &path, const QDateTime &startedAt,
                                              Worker *worker)
{
    using State = IntegrityCheck::Outcome::State;
    IntegrityCheck::Outcome outcome;
    outcome.file = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    sqlite3 *db = nullptr;
    // The file the desk has open, through SQLite as always: never created here.
    int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const auto finish = [&](State state, const QString &details) {
        if (worker) {
            const std::lock_guard lock(worker->mutex);
            worker->handle = nullptr;
        }
        sqlite3_close(db);
        outcome.state = state;
        outcome.details = details;
        return outcome;
    };
    const auto error = [&] { return QString::fromUtf8(sqlite3_errmsg(db)); };
    if (rc != SQLITE_OK)
        return finish(State::Failed, error());
    if (worker) {
        const std::lock_guard lock(worker->mutex);
        if (worker->stopped)
            return finish(State::Stopped, {});
        worker->handle = db;
    }
    sqlite3_busy_timeout(db, kBusyWaitMs);

    sqlite3_stmt *check = nullptr;
    rc = sqlite3_prepare_v2(db, "pragma quick_check", -1, &check, nullptr);
    QStringList findings;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        if ((rc = sqlite3_step(check)) != SQLITE_ROW)
            break;
        if (findings.size() < kFindingsShown)
            findings << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
    }
    sqlite3_finalize(check);
    const int code = rc & 0xff;
    if (code == SQLITE_INTERRUPT)
        return finish(State::Stopped, {});
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        return finish(State::Damaged, error());
    if (rc != SQLITE_DONE)
        return finish(State::Failed, error());
    if (findings != QStringList{QStringLiteral("ok")})
        return finish(State::Damaged, findings.join(QLatin1String("; ")));

    // Recorded on the check's own connection: the desk's thread never waits for it. A desk that
    // holds the file longer leaves it to the next check (and a closing desk never waits long).
    sqlite3_busy_timeout(db, kRecordWaitMs);
    sqlite3_stmt *record = nullptr;
    const QByteArray name = kCleanSetting.toUtf8();
    const QByteArray when = startedAt.toUTC().toString(Qt::ISODate).toUtf8();
    if (sqlite3_prepare_v2(db, kRecordClean, -1, &record, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(record, 1, name.constData(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_text(record, 2, when.constData(), int(when.size()), SQLITE_STATIC);
        if (sqlite3_step(record) != SQLITE_DONE)
            qCWarning(lcDb).noquote()
                << "The clean check of" << outcome.file << "could not be recorded:" << error();
    }
    sqlite3_finalize(record);
    return finish(State::Clean, {});
}

} // namespace kest
