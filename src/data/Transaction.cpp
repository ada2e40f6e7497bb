#include "data/Transaction.h"

#include "data/Connection.h"
#include "data/Database.h"

#include <QSqlQuery>

namespace kest {

Transaction::Transaction(QSqlDatabase db, bool writeLock)
    : m_db(std::move(db))
    , m_writeLock(writeLock)
{
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

bool Transaction::begin()
{
    if (const QSqlError vanished = vanishedFileError(m_db); vanished.isValid()) {
        m_error = vanished;
        return false;
    }
    if (m_writeLock && Database::backendOf(m_db) == Backend::SQLite) {
        QSqlQuery query(m_db);
        if (!query.exec(QStringLiteral("begin immediate"))) {
            m_error = failureOf(query);
            return false;
        }
    } else if (!m_db.transaction()) {
        m_error = explainFailure(m_db, m_db.lastError());
        return false;
    }
    m_active = true;
    markTransaction(m_db, true);
    return true;
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    QSqlError error;
    if (Database::backendOf(m_db) == Backend::SQLite) {
        // Committed as it was begun, by a statement: its failure keeps SQLite's own code,
        // which tells a full disk or a busy file (the driver's commit drops the code).
        QSqlQuery query(m_db);
        if (!query.exec(QStringLiteral("commit")))
            error = failureOf(query);
    } else if (!m_db.commit()) {
        error = explainFailure(m_db, m_db.lastError());
    }
    if (error.isValid()) {
        // A busy or full file is sure not to have stored anything; any other failed commit
        // may have been stored by a server whose answer was lost.
        m_error = isBusy(error) || isFileFailure(error)
            ? error
            : QSqlError(error.driverText(), error.databaseText(), error.type(), commitFailedCode());
        rollback();
        return false;
    }
    m_active = false;
    markTransaction(m_db, false);
    return true;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_db.rollback();
    m_active = false;
    markTransaction(m_db, false);
}

} // namespace kest
