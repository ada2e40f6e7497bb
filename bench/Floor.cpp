/*
 * Runs SQL straight through the sqlite3 C API on an existing database file, as the baseline the
 * program's own code is timed against. prepare() compiles one statement and binds positional
 * values through bind(); readRows, writeCsv and issuePass each step such a statement and finalize
 * it before they return. Every method shares the one connection m_db that the constructor opens.
 * When the open fails, m_db stays null and ok() is false, so callers check ok() before anything
 * else. writeCsv builds rows in a memory buffer, writes it out in chunks to a ".part" file, and
 * renames that file over the target only after it has been synced.
 */
#include "Floor.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

namespace bench {

namespace {

// The gate pass statements of the program, as text.
const char *const kMaxPass = "select max(gatepass_num) from visitor_information";
// Eleven placeholders, the gate pass number first and then ten visit fields in this column order;
// timeout is always stored as null. issuePass prepends the number to the caller's ten values, so a
// caller's list must follow this order exactly.
const char *const kInsertVisit =
    "insert into visitor_information (gatepass_num, first_name, middle_name, last_name, "
    "address, vist_company, contact_no, emp_id, purpose, meeting_date, timein, timeout) "
    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, null)";

// Binds value i to parameter i + 1, because SQLite parameters count from 1. Null becomes NULL and
// Int or LongLong becomes a 64-bit integer. Any other type is bound as the UTF-8 text of
// toString(), so a double 2.5 is bound as "2.5". Returns false at the first bind that fails, for
// example SQLITE_RANGE when there are more values than placeholders.
bool bind(sqlite3_stmt *statement, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(statement, i + 1);
        } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
            rc = sqlite3_bind_int64(statement, i + 1, value.toLongLong());
        } else {
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once, because `text` is destroyed at
            // the end of this loop iteration.
            rc = sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()),
                                   SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

// Returns a statement the caller owns and must pass to sqlite3_finalize, or null when compiling or
// binding fails. A statement that compiled but could not be bound is finalized here first. Only
// the first statement in `sql` is compiled; any text after it is ignored.
sqlite3_stmt *prepare(sqlite3 *db, const QString &sql, const QVariantList &values)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr)
        != SQLITE_OK)
        return nullptr;
    if (!bind(statement, values)) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

// Appends one CSV field, quoted when it holds a comma, quote or line break or has blanks at
// either end, as the program's export does.
void csvField(QByteArray &out, const char *text, int size)
{
    // Leading or trailing blanks or tabs force quotes, so " a" is written as "\" a\"". The scan
    // below stops as soon as any reason to quote has been found.
    bool quote = size > 0
        && (text[0] == ' ' || text[size - 1] == ' ' || text[0] == '\t' || text[size - 1] == '\t');
    for (int i = 0; i < size && !quote; ++i) {
        const char c = text[i];
        quote = c == ',' || c == '"' || c == '\n' || c == '\r';
    }
    if (!quote) {
        out.append(text, size);
        return;
    }
    // Each quote inside is doubled within the surrounding quotes, so a"b is written as "a""b".
    out.append('"');
    for (int i = 0; i < size; ++i) {
        if (text[i] == '"')
            out.append('"');
        out.append(text[i]);
    }
    out.append('"');
}

} // namespace

FloorDatabase::FloorDatabase(const QString &path)
{
    // SQLITE_OPEN_READWRITE without SQLITE_OPEN_CREATE, so the file must already exist. A failed
    // open can still leave SQLite with an allocated handle, which is closed here. Setting m_db to
    // null makes ok() false.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    // As the program waits for another desk.
    sqlite3_busy_timeout(m_db, 5000);
}

// sqlite3_close accepts a null handle, so this also covers a connection that never opened.
FloorDatabase::~FloorDatabase() { sqlite3_close(m_db); }

bool FloorDatabase::exec(const char *sql) const
{
    // sqlite3_exec runs every statement in `sql` in turn and reads no results. Any error message
    // is dropped; only the success flag is returned.
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Returns -1 when the statement cannot be prepared, and otherwise the number of rows stepped. The
// loop stops at maxRows, at the end of the data, or at a step error, and treats an error like the
// end of the data. maxRows 0 reads no rows; a negative value reads all of them.
qint64 FloorDatabase::readRows(const QString &sql, const QVariantList &values, qint64 maxRows,
                               qint64 *textBytes) const
{
    sqlite3_stmt *statement = prepare(m_db, sql, values);
    if (!statement)
        return -1;
    qint64 rows = 0;
    qint64 bytes = 0;
    const int columns = sqlite3_column_count(statement);
    while ((maxRows < 0 || rows < maxRows) && sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < columns; ++column) {
            switch (sqlite3_column_type(statement, column)) {
            case SQLITE_INTEGER:
                // Integers add their low bit and floats add 1 when positive, so each such cell is
                // read but adds at most 1. The total passed out as textBytes is therefore almost
                // entirely the bytes of text and blob cells.
                bytes += sqlite3_column_int64(statement, column) & 1;
                break;
            case SQLITE_FLOAT:
                bytes += sqlite3_column_double(statement, column) > 0;
                break;
            case SQLITE_NULL:
                break;
            default:
                // Asking for the text first turns the value into UTF-8, so sqlite3_column_bytes
                // then reports the length of that text.
                sqlite3_column_text(statement, column);
                bytes += sqlite3_column_bytes(statement, column);
                break;
            }
        }
        ++rows;
    }
    sqlite3_finalize(statement);
    if (textBytes)
        *textBytes = bytes;
    return rows;
}

// Returns the bytes written, headings included, or -1 when the statement cannot be prepared, the
// file cannot be created, or the final flush, sync, close or rename fails. Each line ends with
// CRLF.
qint64 FloorDatabase::writeCsv(const QString &sql, const QVariantList &values,
                               const QStringList &headings, int dateColumn,
                               const QString &path) const
{
    sqlite3_stmt *statement = prepare(m_db, sql, values);
    if (!statement)
        return -1;
    // A new file that replaces the old one once it is complete and on the disk, as a program
    // that must never leave half a file does.
    const QByteArray part = path.toLocal8Bit() + ".part";
    FILE *file = std::fopen(part.constData(), "wb");
    if (!file) {
        sqlite3_finalize(statement);
        return -1;
    }
    QByteArray out;
    out.reserve(1 << 17);
    out = headings.join(QLatin1Char(',')).toUtf8() + "\r\n";
    qint64 written = 0;
    // The columns shown, not the gate pass number the statement reads after them.
    const int columns = std::min(sqlite3_column_count(statement), int(headings.size()));
    char number[32];
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                out.append(',');
            const int type = sqlite3_column_type(statement, column);
            // The comma was already added, so a NULL becomes an empty field.
            if (type == SQLITE_NULL)
                continue;
            if (type == SQLITE_INTEGER) {
                // 32 bytes hold any 64-bit integer: at most 20 characters, a sign and the
                // terminator.
                const int size = std::snprintf(number, sizeof number, "%lld",
                                               sqlite3_column_int64(statement, column));
                out.append(number, size);
                continue;
            }
            const char *text =
                reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
            const int size = sqlite3_column_bytes(statement, column);
            // Only a 10-byte text in dateColumn is rearranged, so "2025-03-07" becomes
            // "07-03-2025". Texts of any other length go through csvField unchanged.
            if (column == dateColumn && size == 10) {
                // yyyy-MM-dd shown as dd-MM-yyyy
                const char shown[10] = {text[8], text[9], '-',     text[5], text[6],
                                        '-',     text[0], text[1], text[2], text[3]};
                out.append(shown, 10);
                continue;
            }
            csvField(out, text, size);
        }
        out.append("\r\n", 2);
        // The buffer is written out each time it passes 64 KiB, so memory use stays bounded
        // however many rows there are.
        if (out.size() >= (1 << 16)) {
            written += qint64(std::fwrite(out.constData(), 1, size_t(out.size()), file));
            out.clear();
        }
    }
    written += qint64(std::fwrite(out.constData(), 1, size_t(out.size()), file));
    sqlite3_finalize(statement);
    // fflush moves stdio's buffer into the file, and fdatasync moves the file to the disk, before
    // the rename makes it visible under `path`. On any failure the function returns -1 and the
    // ".part" file stays where it is.
    const bool synced = std::fflush(file) == 0 && ::fdatasync(fileno(file)) == 0;
    if (std::fclose(file) != 0 || !synced
        || std::rename(part.constData(), path.toLocal8Bit().constData()) != 0)
        return -1;
    return written;
}

// The caller's list holds the ten fields of kInsertVisit that follow the gate pass number. Returns
// true only when the insert and the commit both succeed.
bool FloorDatabase::issuePass(const QVariantList &visit) const
{
    // "begin immediate" takes the write lock before the maximum is read, so two connections cannot
    // read the same maximum and issue the same number. A busy lock is waited on up to the
    // constructor's 5000 ms timeout.
    if (!exec("begin immediate"))
        return false;
    sqlite3_stmt *max = prepare(m_db, QString::fromLatin1(kMaxPass), {});
    qint64 next = 1;
    // max() of an empty table is NULL, so the first pass gets 1; with a maximum of 41 the next
    // pass gets 42.
    if (max && sqlite3_step(max) == SQLITE_ROW && sqlite3_column_type(max, 0) != SQLITE_NULL)
        next = sqlite3_column_int64(max, 0) + 1;
    // sqlite3_finalize accepts null, so a failed prepare needs no separate branch here.
    sqlite3_finalize(max);
    QVariantList values = visit;
    // The number becomes parameter 1, ahead of the caller's ten fields.
    values.prepend(next);
    sqlite3_stmt *insert = prepare(m_db, QString::fromLatin1(kInsertVisit), values);
    const bool inserted = insert && sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_finalize(insert);
    // Rolling back releases the write lock taken by "begin immediate".
    if (!inserted) {
        exec("rollback");
        return false;
    }
    return exec("commit");
}

} // namespace bench
