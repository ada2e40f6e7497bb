#pragma once

#include "data/Connection.h"
#include "data/Sql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <utility>

namespace kest {

// Begins a transaction and rolls it back when it goes out of scope without a commit, so any
// early return or failure leaves the database as it was.
class Transaction
{
public:
    // `writeLock`: on SQLite, take the write lock at the start ("begin immediate"). A change
    // that reads before it writes (the next gate pass number) then cannot interleave with
    // another writer, and a busy database is waited for at the start instead of failing at
    // once half-way (which a deferred transaction does in WAL mode). PostgreSQL needs no such
    // hint.
    explicit Transaction(QSqlDatabase db, bool writeLock = true);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool begin();
    // A failed commit carries commitUnknownError()'s code: the connection may have gone after
    // the server stored the change.
    bool commit();
    void rollback();

    bool isActive() const { return m_active; }
    QSqlError error() const { return m_error; }

private:
    QSqlDatabase m_db;
    bool m_writeLock;
    bool m_active = false;
    QSqlError m_error;
};

// Runs `work(query)` in a transaction of its own and commits when it succeeds. A failure (of
// the begin, of `work` or of the commit) rolls everything back and is the result. `work`
// returns a DbResult; its query runs on `db`.
template<typename Work>
auto inTransaction(const QSqlDatabase &db, Work work) -> decltype(work(std::declval<QSqlQuery &>()))
{
    using Result = decltype(work(std::declval<QSqlQuery &>()));
    Transaction tx(db);
    if (!tx.begin())
        return Result(DbStatus(tx.error()));
    QSqlQuery query(db);
    Result result = work(query);
    if (!result.ok())
        return result;
    if (!tx.commit())
        return Result(DbStatus(tx.error()));
    return result;
}

// inTransaction, made once more on a reopened connection when the first was lost, as far as
// `rerun` allows (withReconnect).
template<typename Work>
auto changeWithReconnect(const QSqlDatabase &db, Rerun rerun, Work work)
{
    return withReconnect(db, rerun, [&] { return inTransaction(db, work); });
}

} // namespace kest
