#pragma once

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kest {

// A list that can be filled: cleared, appended to, and read back. Panels pass their combo
// boxes through an adapter (ComboBoxList).
class ListControl
{
public:
    virtual ~ListControl() = default;
    virtual void clear() = 0;
    virtual void append(const QString &item) = 0;
    virtual QStringList items() const = 0;
};

// A plain list of strings, for code and tests without widgets.
class StringListControl final : public ListControl
{
public:
    void clear() override { m_items.clear(); }
    void append(const QString &item) override { m_items.append(item); }
    QStringList items() const override { return m_items; }

private:
    QStringList m_items;
};

// Fills drop-down lists from the database. Holds no state between calls.
class clsFillList
{
    Q_DECLARE_TR_FUNCTIONS(clsFillList)
public:
    explicit clsFillList(QSqlDatabase db);

    // Clears ctrl, then appends the distinct non-NULL values of one column, in the order the
    // database returns them. Table and column must be plain names; they are quoted as
    // identifiers, never taken as SQL.
    QSqlError FillControl(ListControl &ctrl, const QString &tablename,
                          const QString &FieldName) const;

    // Appends (without clearing) the non-NULL values of the statement's first column, in
    // order, duplicates kept. `values` are bound to the statement's ? placeholders.
    QSqlError FillControlWithSQL(ListControl &ctrl, const QString &ssql,
                                 const QVariantList &values = {}) const;

private:
    QSqlDatabase m_db;
};

} // namespace kest
