#pragma once

#include <QSqlDatabase>
#include <QSqlError>

namespace kest {

// Begins a transaction and rolls it back when it goes out of scope without a commit, so any
// early return or failure leaves the database as it was.
class Transaction
{
public:
    // `writeLock`: on SQLite, take the write lock at the start ("begin immediate") so that a
    // read followed by a write (the next gate pass number) cannot interleave with another
    // writer. PostgreSQL needs no such hint.
    explicit Transaction(QSqlDatabase db, bool writeLock = false);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool begin();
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
