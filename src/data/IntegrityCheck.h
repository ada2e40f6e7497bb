#pragma once

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace kest {

// The full check of an SQLite file's pages (`pragma quick_check`), which reads the whole file
// and so takes seconds on a large database. Opening the database checks only what is cheap
// (its header, its schema, a write); this check runs afterwards on a connection and a thread of
// its own, so nobody waits for it, and reports damage when it finds some. A clean check is
// recorded in the database with the time it began (`lastClean`).
class IntegrityCheck : public QObject
{
    Q_OBJECT
public:
    struct Outcome
    {
        enum class State { Clean, Damaged, Failed, Stopped };
        State state = State::Stopped;
        QString file; // the database file, as shown to the user
        QString details; // what the check found, or why it could not run
        bool clean() const { return state == State::Clean; }
        // The sentence the desk shows for damage or a check that could not run; empty when
        // clean or stopped.
        QString message() const;
    };

    explicit IntegrityCheck(QObject *parent = nullptr);
    // Stops a check still running and waits for its thread.
    ~IntegrityCheck() override;

    // Whether `db` is a database this check reads (an SQLite file).
    static bool applies(const QSqlDatabase &db);
    // Starts the check of the file `db` has open, to be recorded as clean as of `startedAt`.
    // False when it does not apply or a check is running already.
    bool start(const QSqlDatabase &db, const QDateTime &startedAt);
    bool isRunning() const;

    // The check itself, on the caller's thread.
    static Outcome run(const QString &path, const QDateTime &startedAt);
    // When the last clean check began (UTC); invalid when none is recorded.
    static QDateTime lastClean(const QSqlDatabase &db);

Q_SIGNALS:
    void finished(const kest::IntegrityCheck::Outcome &outcome);

private:
    struct Worker;
    static Outcome runOn(const QString &path, const QDateTime &startedAt, Worker *worker);
    std::shared_ptr<Worker> m_worker;
};

} // namespace kest
