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
    if (!m_db.commit()) {
        const QSqlError error = explainFailure(m_db, m_db.lastError());
        m_error = isBusy(error) ? error
                                : QSqlError(error.driverText(), error.databaseText(), error.type(),
                                            commitFailedCode());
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
