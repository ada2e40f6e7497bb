#include "data/FillList.h"

#include "data/Sql.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>

namespace kest {

namespace {

bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

QSqlError appendFirstColumn(QSqlQuery &query, ListControl &ctrl)
{
    while (query.next()) {
        const QVariant value = query.value(0);
        if (!value.isNull())
            ctrl.append(value.toString());
    }
    return query.lastError().isValid() ? failureOf(query) : QSqlError();
}

} // namespace

clsFillList::clsFillList(QSqlDatabase db)
    : m_db(std::move(db))
{
}

QSqlError clsFillList::FillControl(ListControl &ctrl, const QString &tablename,
                                   const QString &FieldName) const
{
    ctrl.clear();
    if (!isPlainName(tablename) || !isPlainName(FieldName))
        return makeError(tr("\"%1\" of \"%2\" is not a column of the database")
                             .arg(FieldName, tablename));
    const QSqlDriver *driver = m_db.driver();
    const QString sql = QStringLiteral("select distinct %1 from %2")
                            .arg(driver->escapeIdentifier(FieldName.toLower(), QSqlDriver::FieldName),
                                 driver->escapeIdentifier(tablename.toLower(), QSqlDriver::TableName));
    QSqlQuery query(m_db);
    if (!execBound(query, sql))
        return failureOf(query);
    return appendFirstColumn(query, ctrl);
}

QSqlError clsFillList::FillControlWithSQL(ListControl &ctrl, const QString &ssql,
                                          const QVariantList &values) const
{
    QSqlQuery query(m_db);
    if (!execBound(query, ssql, values))
        return failureOf(query);
    return appendFirstColumn(query, ctrl);
}

} // namespace kest
