#include "data/Transaction.h"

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
    if (m_writeLock && Database::backendOf(m_db) == Backend::SQLite) {
        QSqlQuery query(m_db);
        if (!query.exec(QStringLiteral("begin immediate"))) {
            m_error = query.lastError();
            return false;
        }
    } else if (!m_db.transaction()) {
        m_error = m_db.lastError();
        return false;
    }
    m_active = true;
    return true;
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    if (!m_db.commit()) {
        m_error = m_db.lastError();
        rollback();
        return false;
    }
    m_active = false;
    return true;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_db.rollback();
    m_active = false;
}

} // namespace kest
