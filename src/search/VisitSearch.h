#pragma once

#include "data/Sql.h"
#include "search/VisitRows.h"

#include <QCoreApplication>
#include <QDate>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

struct sqlite3_stmt;
struct pg_result;

namespace kest {

// What the search panel asks for: the texts of its fields as typed and the date range.
struct SearchCriteria
{
    QString firstName;
    QString lastName;
    QString employeeId;
    QString telephone;
    QDate from;
    QDate to;
};

// Which restriction a search adds to the date range; the first that applies is used.
enum class SearchCase {
    None, // nothing to search by: no statement runs
    NameAndEmployee, // first name, last name and employee id
    FirstName, // first name alone (last name and employee id ignored)
    EmployeeId, // the visited employee
    Telephone, // the visitor's telephone number
};

class SearchConnection;
class VisitCursor;

// The rows of a search: those read so far, and the open statement for the rest.
struct SearchResult
{
    SearchCase searchCase = SearchCase::None;
    QStringList headings;
    VisitRows rows;
    // The rows not read yet; null once every row is read.
    std::shared_ptr<VisitCursor> rest;

    int columnCount() const { return int(headings.size()); }
    int rowCount() const { return rows.rowCount(); }
    // A cell as the grid shows it: NULL as the empty text.
    QString cell(int row, int column) const { return rows.text(row, column); }
    QStringList row(int row) const;
};

// The rows of a search still to be read, in the order the search gives them. In SQLite the
// statement stays open and is stepped as rows are asked for, straight through SQLite's own
// interface so a cell costs no more than SQLite takes to hand it over; other statements on the
// same connection do not disturb it. In PostgreSQL the rows come a window at a time through
// libpq from a cursor on the search's own connection (SearchConnection), read while the server
// runs the query: the desk holds only the rows read so far, and its own connection is free
// between two windows. A cursor whose transaction ended (idle too long, its connection dropped
// or ended) is declared again when more rows are wanted, and the rows already read are passed
// over.
class VisitCursor
{
public:
    // Prepares and runs `sql` with `values` bound in order; error() tells when it failed.
    VisitCursor(const QSqlDatabase &db, const QString &sql, const QVariantList &values);
    ~VisitCursor();
    VisitCursor(const VisitCursor &) = delete;
    VisitCursor &operator=(const VisitCursor &) = delete;

    // Reads up to `maxRows` more rows into `rows` (every row left when negative). False when
    // reading failed: error() says why, and no more rows come.
    bool fetch(int maxRows, VisitRows &rows);
    bool atEnd() const { return m_atEnd; }
    QSqlError error() const { return m_error; }

private:
    bool fetchSqlite(int maxRows, VisitRows &rows);
    void finishSqlite();
    bool declarePostgres();
    bool fetchPostgres(int maxRows, VisitRows *rows);
    void readPostgres(const pg_result *result, VisitRows &rows);
    void closePostgres();

    // PostgreSQL: the desk's connection, the statement with its values, and the server's
    // cursor: its name (empty once every row is read) and where it is declared.
    QSqlDatabase m_db;
    QByteArray m_sql;
    QList<QByteArray> m_values;
    QByteArray m_cursorName;
    QPointer<SearchConnection> m_connection;
    quint64 m_transaction = 0;
    qint64 m_rowsRead = 0;
    sqlite3_stmt *m_statement = nullptr; // SQLite
    std::u16string m_text; // a text cell, made UTF-16
    bool m_atEnd = false;
    QSqlError m_error;
};

// Finds stored visits: always inside the meeting-date range (both ends included), and only
// visits whose employee and that employee's department are both on record.
class VisitSearch
{
    Q_DECLARE_TR_FUNCTIONS(VisitSearch)
public:
    static constexpr int kColumnCount = 14;

    explicit VisitSearch(QSqlDatabase db);

    // A field counts as filled when it is not the empty text; a lone blank counts.
    static SearchCase caseFor(const SearchCriteria &criteria);
    // The grid's fourteen headings for a case (empty for None).
    static QStringList headings(SearchCase searchCase);

    // Runs the search and reads every row. With SearchCase::None nothing is asked and the
    // result has no headings.
    DbResult<SearchResult> run(const SearchCriteria &criteria) const;
    // Runs the search and reads its first `firstRows` rows; the rest are read from
    // SearchResult::rest when they are wanted.
    DbResult<SearchResult> start(const SearchCriteria &criteria, int firstRows) const;
    // The statement of a case and the values bound to it, for checking how the database runs
    // it. No values when no statement runs (no case).
    static QString statement(SearchCase searchCase);
    static QVariantList boundValues(const SearchCriteria &criteria);

private:
    QSqlDatabase m_db;
};

} // namespace kest
