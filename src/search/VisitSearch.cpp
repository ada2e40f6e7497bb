/*
 * Turns the desk's search form into one of four fixed SQL statements, runs it, and hands back the
 * first rows with a cursor for the rest. caseFor picks the case from the fields that are filled
 * in, and headings, statement, boundValues and the column kinds all follow from that case, so they
 * must match column for column. VisitCursor reads through SQLite's C API when the connection has a
 * SQLite handle, and otherwise through a server-side PostgreSQL cursor on the search connection;
 * either way each row goes into VisitRows cell by cell. start reads the first rows and keeps the
 * cursor in the result only while rows remain.
 */
#include "search/VisitSearch.h"

#include "data/Connection.h"

#include "data/Database.h"
#include "data/PostgresClient.h"
#include "data/SearchConnection.h"
#include "data/SqliteHandle.h"
#include "data/Values.h"

#include <QSqlQuery>
#include <array>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace kest {

namespace {

// Case 1 shows the company before the telephone number, the other cases after it.
const QString kColumnsCompanyFirst =
    QStringLiteral("select visitor_information.first_name, visitor_information.middle_name, "
                   "visitor_information.last_name, visitor_information.vist_company, "
                   "visitor_information.contact_no, visitor_information.address, ");
// The same columns with telephone and company swapped; the kinds tables below swap Number and Text
// to match.
const QString kColumnsTelephoneFirst =
    QStringLiteral("select visitor_information.first_name, visitor_information.middle_name, "
                   "visitor_information.last_name, visitor_information.contact_no, "
                   "visitor_information.vist_company, visitor_information.address, ");

// Inner joins: a visit is listed only when its employee and the employee's department are on
// record. Keys are compared without regard to letter case, as everywhere in the desk.
const QString kFromRange = QStringLiteral(
    "empmast.first_name, empmast.middle_name, empmast.last_name, dept_mast.dept_name, "
    "visitor_information.purpose, visitor_information.meeting_date, "
    "visitor_information.timein, visitor_information.timeout, visitor_information.gatepass_num "
    "from visitor_information "
    "join empmast on lower(empmast.emp_id) = lower(visitor_information.emp_id) "
    "join dept_mast on lower(dept_mast.dept_code) = lower(empmast.dept_code) "
    "where visitor_information.meeting_date between ? and ? ");

// Ties of date and time are ordered by pass number. A re-declared PostgreSQL cursor skips rows by
// count, so it depends on the rows coming out in the same order.
const QString kOrder =
    QStringLiteral("order by visitor_information.meeting_date, visitor_information.timein, "
                   "visitor_information.gatepass_num");

// Parameters in order: the two dates, then first name, last name and employee id, as boundValues
// lists them.
const QString kSearchByNameAndEmployee = kColumnsCompanyFirst + kFromRange
    + QStringLiteral("and lower(visitor_information.first_name) = lower(?) "
                     "and lower(visitor_information.last_name) = lower(?) "
                     "and lower(empmast.emp_id) = lower(?) ")
    + kOrder;
const QString kSearchByFirstName = kColumnsTelephoneFirst + kFromRange
    + QStringLiteral("and lower(visitor_information.first_name) = lower(?) ") + kOrder;
const QString kSearchByEmployeeId = kColumnsTelephoneFirst + kFromRange
    + QStringLiteral("and lower(visitor_information.emp_id) = lower(?) ") + kOrder;
// The telephone is compared exactly, not in lower case.
const QString kSearchByTelephone = kColumnsTelephoneFirst + kFromRange
    + QStringLiteral("and visitor_information.contact_no = ? ") + kOrder;

using Kind = CellKind;

// One kind per selected column in order: the telephone is at index 4 here and 3 in the other
// table, and the date and the two times are at 11 to 13. The pass number, column 14, is read
// separately.
constexpr VisitRows::Kinds kKindsCompanyFirst = {
    Kind::Text, Kind::Text, Kind::Text, Kind::Text, Kind::Number, Kind::Text, Kind::Text,
    Kind::Text, Kind::Text, Kind::Text, Kind::Text, Kind::Date,   Kind::Time, Kind::Time};
constexpr VisitRows::Kinds kKindsTelephoneFirst = {
    Kind::Text, Kind::Text, Kind::Text, Kind::Number, Kind::Text, Kind::Text, Kind::Text,
    Kind::Text, Kind::Text, Kind::Text, Kind::Text,   Kind::Date, Kind::Time, Kind::Time};

} // namespace

VisitSearch::VisitSearch(QSqlDatabase db)
    : m_db(std::move(db))
{
}

// Precedence: first name, last name and employee id together; then first name alone, even with
// other fields filled; then employee id; then telephone. Example: first name and telephone filled
// gives FirstName, and the telephone is ignored.
SearchCase VisitSearch::caseFor(const SearchCriteria &criteria)
{
    const bool first = !criteria.firstName.isEmpty();
    if (first && !criteria.lastName.isEmpty() && !criteria.employeeId.isEmpty())
        return SearchCase::NameAndEmployee;
    if (first)
        return SearchCase::FirstName;
    if (!criteria.employeeId.isEmpty())
        return SearchCase::EmployeeId;
    if (!criteria.telephone.isEmpty())
        return SearchCase::Telephone;
    return SearchCase::None;
}

QStringList VisitSearch::headings(SearchCase searchCase)
{
    const QStringList start = {tr("Visitor First Name"), tr("Visitor Middle Name"),
                               tr("Visitor Last Name")};
    const QStringList rest = {tr("Address"),       tr("Emp First Name"), tr("Emp Middle Name"),
                              tr("Emp Last Name"), tr("Department"),     tr("Purpose"),
                              tr("Date"),          tr("Time In"),        tr("Time Out")};
    switch (searchCase) {
    case SearchCase::None:
        return {};
    case SearchCase::NameAndEmployee:
        // The heading order matches the column order of the case's statement.
        return start + QStringList{tr("company"), tr("Tel.No.")} + rest;
    case SearchCase::FirstName:
    case SearchCase::EmployeeId:
    case SearchCase::Telephone:
        break;
    }
    return start + QStringList{tr("Tel.No."), tr("Company")} + rest;
}

// Every cell of one row as text.
QStringList SearchResult::row(int row) const
{
    QStringList cells;
    for (int column = 0; column < columnCount(); ++column)
        cells << cell(row, column);
    return cells;
}

namespace {

QSqlError sqliteError(sqlite3 *db)
{
    // SQLite's extended error code is carried as the native error code.
    return QSqlError(QStringLiteral("Unable to fetch row"), QString::fromUtf8(sqlite3_errmsg(db)),
                     QSqlError::StatementError, QString::number(sqlite3_extended_errcode(db)));
}

// UTF-8 from SQLite as UTF-16 for the rows; plain ASCII, nearly every cell, is widened in place.
QStringView utf16(const unsigned char *text, int size, std::u16string &buffer)
{
    // Sized by the byte count, which equals the character count while every byte is ASCII.
    buffer.resize(size_t(size));
    for (int i = 0; i < size; ++i) {
        // At the first non-ASCII byte the whole text is decoded again from the start, and the
        // characters widened so far are discarded.
        if (text[i] >= 0x80) {
            const QString decoded = QString::fromUtf8(reinterpret_cast<const char *>(text), size);
            buffer.assign(reinterpret_cast<const char16_t *>(decoded.constData()),
                          size_t(decoded.size()));
            return QStringView(buffer.data(), qsizetype(buffer.size()));
        }
        buffer[size_t(i)] = char16_t(text[i]);
    }
    return QStringView(buffer.data(), size);
}

// The type libpq names a "time" column by (the server's catalogue: pg_type "time").
constexpr Oid kPostgresTime = 1083;

// A statement's "?" as PostgreSQL numbers its parameters, "$1", "$2" ... in order; a "?" inside
// a quoted text stays.
QByteArray numberedParameters(const QString &sql)
{
    QByteArray numbered;
    numbered.reserve(sql.size() + 16);
    int parameter = 0;
    bool quoted = false;
    // Example: "a = ? and b = '?'" becomes "a = $1 and b = '?'".
    for (const char c : sql.toUtf8()) {
        // Each single quote flips the quoted state.
        if (c == '\'')
            quoted = !quoted;
        if (c == '?' && !quoted)
            numbered += '$' + QByteArray::number(++parameter);
        else
            numbered += c;
    }
    return numbered;
}

QSqlError postgresError(pg_conn *conn, const PGresult *result)
{
    // With no result, the connection's message is used and there is no SQLSTATE.
    const char *message = result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return QSqlError(QStringLiteral("Unable to fetch row"), QString::fromUtf8(message).trimmed(),
                     QSqlError::StatementError, state ? QString::fromLatin1(state) : QString());
}

// Each search's cursor has a name of its own on the connection.
QByteArray newCursorName()
{
    // Atomic, so cursors started on different threads get distinct names; the counter is shared by
    // the whole process.
    static std::atomic<quint64> cursors{0};
    return QByteArrayLiteral("kest_search_") + QByteArray::number(++cursors);
}

} // namespace

VisitCursor::VisitCursor(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
    : m_db(db)
{
    // When sqliteHandle gives no handle, the PostgreSQL path below is taken.
    if (sqlite3 *handle = sqliteHandle(db)) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &m_statement, nullptr)
            != SQLITE_OK) {
            m_error = sqliteError(handle);
            finishSqlite();
            return;
        }
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &value = values.at(i);
            int bound = SQLITE_OK;
            // Integers bind as integers; everything else, dates included, binds as UTF-8 text.
            if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
                bound = sqlite3_bind_int64(m_statement, i + 1, value.toLongLong());
            } else {
                const QByteArray utf8 = value.toString().toUtf8();
                bound = sqlite3_bind_text(m_statement, i + 1, utf8.constData(), int(utf8.size()),
                                          SQLITE_TRANSIENT);
            }
            if (bound != SQLITE_OK) {
                m_error = sqliteError(handle);
                finishSqlite();
                return;
            }
        }
        // Nothing has been stepped yet; the first fetch runs the statement.
        return;
    }
    // PostgreSQL: the values go to libpq as texts beside the statement, never into it.
    m_sql = numberedParameters(sql);
    for (const QVariant &value : values)
        m_values << (value.isNull() ? QByteArray() : value.toString().toUtf8());
    m_cursorName = newCursorName();
    // maxRows 0 only declares the cursor, so a failing statement is known at once; its error is
    // kept in m_error.
    fetchPostgres(0, nullptr);
}

VisitCursor::~VisitCursor()
{
    finishSqlite();
    closePostgres();
}

bool VisitCursor::declarePostgres()
{
    // Cleared first so that a failure leaves the cursor marked as open in no transaction.
    m_transaction = 0;
    SearchConnection *connection = SearchConnection::of(m_db, m_error);
    m_connection = connection;
    if (!connection || !connection->begin(m_error))
        return false;
    pg_conn *conn = connection->handle();
    // No hold: the cursor lives in the search connection's transaction, and the server runs
    // the query only as far as the rows fetched so far.
    const QByteArray declare = "declare " + m_cursorName + " no scroll cursor for " + m_sql;
    std::vector<const char *> values;
    values.reserve(size_t(m_values.size()));
    for (const QByteArray &value : std::as_const(m_values))
        values.push_back(value.isNull() ? nullptr : value.constData());
    // The values go as text parameters, and the server infers their types.
    PGresult *result = PQexecParams(conn, declare.constData(), int(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0);
    bool declared = PQresultStatus(result) == PGRES_COMMAND_OK;
    // Example: after 2100 rows and a lost connection, the new cursor moves forward 2100 rows, so
    // the next fetch continues with row 2101.
    if (declared && m_rowsRead > 0) {
        // Declared again: the rows already read are passed over.
        PQclear(result);
        const QByteArray skip =
            "move forward " + QByteArray::number(m_rowsRead) + " in " + m_cursorName;
        result = PQexec(conn, skip.constData());
        declared = PQresultStatus(result) == PGRES_COMMAND_OK;
    }
    if (!declared)
        m_error = postgresError(conn, result);
    PQclear(result);
    if (!declared)
        return false;
    // The transaction is recorded so fetchPostgres can tell whether the cursor is still open.
    m_transaction = connection->transaction();
    connection->cursorDeclared();
    return true;
}

void VisitCursor::closePostgres()
{
    if (m_connection)
        m_connection->endCursor(m_transaction, m_cursorName);
    m_transaction = 0;
    m_cursorName.clear();
    // Set also after a failure, so the cursor counts as finished.
    m_atEnd = true;
}

void VisitCursor::finishSqlite()
{
    if (m_statement)
        sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_atEnd = true;
}

bool VisitCursor::fetch(int maxRows, VisitRows &rows)
{
    if (m_statement)
        return fetchSqlite(maxRows, rows);
    if (!m_cursorName.isEmpty())
        return fetchPostgres(maxRows, &rows);
    // With neither side open, the result depends on the error left by the constructor or the last
    // read: true when there is none.
    return m_error.type() == QSqlError::NoError;
}

bool VisitCursor::fetchPostgres(int maxRows, VisitRows *rows)
{
    // A negative maxRows fetches every row left.
    const QByteArray fetch = "fetch forward "
        + (maxRows < 0 ? QByteArrayLiteral("all") : QByteArray::number(maxRows)) + " from "
        + m_cursorName;
    for (int attempt = 0;; ++attempt) {
        // The cursor is declared (again) unless it is open in the current transaction: the
        // first time, after an idle transaction was ended, after its connection was reopened.
        const bool open =
            m_connection && m_transaction != 0 && m_connection->transaction() == m_transaction;
        if (open || declarePostgres()) {
            // The constructor's call: declaring is all it asks for.
            if (maxRows == 0)
                return true;
            PGresult *result = PQexec(m_connection->handle(), fetch.constData());
            if (PQresultStatus(result) == PGRES_TUPLES_OK) {
                m_connection->touched();
                const int count = PQntuples(result);
                readPostgres(result, *rows);
                PQclear(result);
                m_rowsRead += count;
                // Fewer rows than asked means the cursor is exhausted. Example: asking for 2000
                // and getting 350 closes it, while exactly 2000 keeps it open for one more fetch,
                // which may be empty.
                if (maxRows < 0 || count < maxRows)
                    closePostgres();
                return true;
            }
            m_error = postgresError(m_connection->handle(), result);
            PQclear(result);
        }
        // The server dropped the connection, the cursor with it: on the reopened connection
        // the search runs again, and the rows already read are passed over. A failure of the
        // statement itself ends its transaction.
        m_transaction = 0;
        const Link link = m_connection ? m_connection->restore() : Link::Down;
        // Only one retry: a reopened connection gets one new declare and fetch, and a second loss
        // ends the read.
        if (link == Link::Reopened && attempt == 0) {
            m_error = QSqlError();
            continue;
        }
        // Lost again on the reopened connection, or no server answers.
        if (link != Link::Alive)
            m_error = connectionLostError();
        closePostgres();
        return false;
    }
}

void VisitCursor::readPostgres(const PGresult *result, VisitRows &rows)
{
    // libpq gives every value as text, and appendText parses numbers, dates and times according to
    // the column's kind.
    const int count = PQntuples(result);
    for (int row = 0; row < count; ++row) {
        rows.startRow();
        for (int column = 0; column < VisitRows::kColumns; ++column) {
            if (PQgetisnull(result, row, column)) {
                rows.appendNull(column);
                continue;
            }
            const auto *text =
                reinterpret_cast<const unsigned char *>(PQgetvalue(result, row, column));
            // Example: "09:15:00.250" is cut to "09:15:00".
            int size = PQgetlength(result, row, column);
            // A time stored with a fraction of a second is shown to the second.
            if (PQftype(result, column) == kPostgresTime && size > 8 && text[8] == '.')
                size = 8;
            // m_text is reused as the buffer for every cell; appendText copies whatever it keeps
            // before the next cell overwrites it.
            rows.appendText(column, utf16(text, size, m_text));
        }
        // The pass number arrives as text; strtoll gives 0 for a text with no leading digits.
        rows.setPassNumber(
            PQgetisnull(result, row, VisitRows::kColumns)
                ? 0
                : std::strtoll(PQgetvalue(result, row, VisitRows::kColumns), nullptr, 10));
    }
}

bool VisitCursor::fetchSqlite(int maxRows, VisitRows &rows)
{
    // A negative maxRows reads to the end.
    for (int read = 0; maxRows < 0 || read < maxRows; ++read) {
        const int stepped = sqlite3_step(m_statement);
        if (stepped != SQLITE_ROW) {
            // SQLITE_DONE is the normal end; any other code is kept as the error.
            if (stepped != SQLITE_DONE)
                m_error = sqliteError(sqlite3_db_handle(m_statement));
            // Done: the statement lets go of the database.
            finishSqlite();
            break;
        }
        rows.startRow();
        for (int column = 0; column < VisitRows::kColumns; ++column) {
            // The stored type of each value decides which append is used, so an integer in a
            // number column skips text parsing.
            switch (sqlite3_column_type(m_statement, column)) {
            case SQLITE_NULL:
                rows.appendNull(column);
                break;
            case SQLITE_INTEGER:
                rows.appendInteger(column, sqlite3_column_int64(m_statement, column));
                break;
            case SQLITE_FLOAT:
                rows.appendReal(column, sqlite3_column_double(m_statement, column));
                break;
            default: {
                const unsigned char *text = sqlite3_column_text(m_statement, column);
                const int size = sqlite3_column_bytes(m_statement, column);
                rows.appendText(column, utf16(text, size, m_text));
                break;
            }
            }
        }
        // Column 14 holds the pass number; SQLite gives 0 for NULL there.
        rows.setPassNumber(sqlite3_column_int64(m_statement, VisitRows::kColumns));
    }
    return m_error.type() == QSqlError::NoError;
}

QString VisitSearch::statement(SearchCase searchCase)
{
    switch (searchCase) {
    case SearchCase::None:
        break;
    case SearchCase::NameAndEmployee:
        return kSearchByNameAndEmployee;
    case SearchCase::FirstName:
        return kSearchByFirstName;
    case SearchCase::EmployeeId:
        return kSearchByEmployeeId;
    case SearchCase::Telephone:
        return kSearchByTelephone;
    }
    return {};
}

QVariantList VisitSearch::boundValues(const SearchCriteria &criteria)
{
    // Both dates come first, in the order the between takes them.
    QVariantList values = {sqlDate(criteria.from), sqlDate(criteria.to)};
    switch (caseFor(criteria)) {
    case SearchCase::None:
        return {};
    case SearchCase::NameAndEmployee:
        values << criteria.firstName << criteria.lastName << criteria.employeeId;
        break;
    case SearchCase::FirstName:
        values << criteria.firstName;
        break;
    case SearchCase::EmployeeId:
        values << criteria.employeeId;
        break;
    case SearchCase::Telephone:
        // Telephone numbers are stored as digit texts: "02025550143" keeps its zero.
        values << criteria.telephone.trimmed();
        break;
    }
    return values;
}

DbResult<SearchResult> VisitSearch::run(const SearchCriteria &criteria) const
{
    // -1 reads every row at once, so no cursor is kept.
    return start(criteria, -1);
}

DbResult<SearchResult> VisitSearch::start(const SearchCriteria &criteria, int firstRows) const
{
    DbResult<SearchResult> result;
    SearchResult &found = result.value;
    found.searchCase = caseFor(criteria);
    found.headings = headings(found.searchCase);

    if (found.searchCase == SearchCase::None)
        return result;
    const QVariantList values = boundValues(criteria);
    if (values.isEmpty())
        return result; // the headings of the case, no rows
    // Only NameAndEmployee puts the company before the telephone, so only it uses the other kinds
    // table.
    found.rows = VisitRows(found.searchCase == SearchCase::NameAndEmployee ? kKindsCompanyFirst
                                                                           : kKindsTelephoneFirst);

    auto cursor = std::make_shared<VisitCursor>(m_db, statement(found.searchCase), values);
    // With firstRows 100, at most 100 rows are read here.
    if (!cursor->fetch(firstRows, found.rows)) {
        result.error = cursor->error();
        // On failure no partial rows are handed back.
        found.rows = VisitRows();
        return result;
    }
    // A cursor that has reached the end is not kept, and it is destroyed when this call returns.
    if (!cursor->atEnd())
        found.rest = std::move(cursor);
    return result;
}

} // namespace kest
