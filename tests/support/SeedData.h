#pragma once

#include "support/TestDatabase.h"

#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace kest::test {

// Rows put straight into a test database, the way the desk stores them: departments,
// employees and visits, each given by the columns it sets. Every insert is bound, so names
// with quotes go in as typed. The first failure stops the rest and is kept in ok().
class SeedData
{
public:
    explicit SeedData(const TestDatabase &db)
        : m_db(db)
    {
    }

    // A NULL text, for columns the desk leaves unset.
    static QVariant null() { return QVariant(QMetaType(QMetaType::QString)); }

    SeedData &department(const QString &code, const QString &name)
    {
        return row(QStringLiteral("dept_mast"),
                   {QStringLiteral("dept_code"), QStringLiteral("dept_name")}, {code, name});
    }

    SeedData &employee(const QString &id, const QVariant &first, const QVariant &middle,
                       const QVariant &last, const QString &departmentCode)
    {
        return row(QStringLiteral("empmast"),
                   {QStringLiteral("emp_id"), QStringLiteral("first_name"),
                    QStringLiteral("middle_name"), QStringLiteral("last_name"),
                    QStringLiteral("dept_code")},
                   {id, first, middle, last, departmentCode});
    }

    // One row of `table`: the columns named and their values, in the same order.
    SeedData &row(const QString &table, const QStringList &columns, const QVariantList &values)
    {
        if (!m_ok)
            return *this;
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        m_ok = columns.size() == values.size()
            && m_db.exec(QStringLiteral("insert into %1 (%2) values (%3)")
                             .arg(table, columns.join(QStringLiteral(", ")),
                                  marks.join(QStringLiteral(", "))),
                         values);
        return *this;
    }

    bool ok() const { return m_ok; }

private:
    const TestDatabase &m_db;
    bool m_ok = true;
};

} // namespace kest::test
