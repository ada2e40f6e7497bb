#pragma once

#include <QSqlDatabase>
#include <QSqlError>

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

} // namespace kest
