#include "legacy/LegacyImport.h"

#include "audit/AuditTrail.h"
#include "data/Schema.h"
#include "data/Sql.h"
#include "data/SqliteHandle.h"
#include "data/Transaction.h"
#include "data/Values.h"
#include "legacy/ImportedRows.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace kest {

namespace {

constexpr qint64 kJetPageUnit = 2048;
const QString kVisits = QStringLiteral("visitor_information");
const QString kItems = QStringLiteral("itemdetail");

// Tables whose rows are told apart by a key: a key the desk already has is never overwritten.
const QHash<QString, QString> kKeys = {{QStringLiteral("dept_mast"), QStringLiteral("dept_code")},
                                       {QStringLiteral("empmast"), QStringLiteral("emp_id")},
                                       {QStringLiteral("login"), QStringLiteral("user_name")}};
// Tables that hold one row at most: the desk's own row is kept.
const QSet<QString> kSingleRow = {QStringLiteral("scanner_path"), QStringLiteral("web_cam_path")};

QString tr(const char *text) { return QCoreApplication::translate("kest::LegacyImport", text); }

QVariant nullOf(Schema::Type type)
{
    switch (type) {
    case Schema::Type::Integer:
    case Schema::Type::BigInt:
        return QVariant(QMetaType(QMetaType::LongLong));
    case Schema::Type::Text:
    case Schema::Type::Date:
    case Schema::Type::Time:
        break;
    }
    return QVariant(QMetaType(QMetaType::QString));
}

// A Double as the digits of its number: a whole number has no decimal part (telephone numbers
// were stored as Double), any other keeps every digit it has.
QString digitsOf(double number)
{
    if (std::trunc(number) == number)
        return QString::number(number, 'f', 0);
    return QString::number(number, 'g', 17);
}

// One value of the file as the desk's column stores it; an empty result with `problem` set
// when it cannot be stored without losing it.
QVariant convert(const QVariant &value, MdbTable::Type from, Schema::Type to, QString &problem)
{
    using From = MdbTable::Type;
    if (value.isNull())
        return nullOf(to);
    switch (to) {
    case Schema::Type::Text:
        switch (from) {
        case From::Double:
            return digitsOf(value.toDouble());
        case From::Integer:
            return QString::number(value.toLongLong());
        case From::DateTime:
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case From::Text:
        case From::Decimal:
        case From::Other:
            break;
        }
        if (const qsizetype at = refusedCharacterAt(value.toString()); at >= 0) {
            problem = tr("holds a control character (%1), which is not stored")
                          .arg(characterCode(value.toString().at(at)));
            return {};
        }
        return sqlText(value.toString()); // the empty text stays the empty text, never NULL
    case Schema::Type::Integer:
    case Schema::Type::BigInt: {
        if (from == From::Integer)
            return value.toLongLong();
        if (from == From::Double) {
            const double number = value.toDouble();
            if (std::trunc(number) == number && std::fabs(number) < 9.0e15)
                return qint64(number);
        } else if (from == From::Text || from == From::Decimal) {
            bool whole = false;
            const qint64 number = value.toString().trimmed().toLongLong(&whole);
            if (whole)
                return number;
        }
        problem = tr("\"%1\" is not a whole number").arg(value.toString());
        return {};
    }
    case Schema::Type::Date: {
        QDate date;
        if (from == From::DateTime)
            date = value.toDateTime().date();
        else if (from == From::Text) {
            const QString text = value.toString().trimmed();
            date = QDate::fromString(text, Qt::ISODate);
            if (!date.isValid())
                date = QDate::fromString(text, DateForm::MonthDayYearSlash);
        }
        if (!date.isValid()) {
            problem = tr("\"%1\" is not a date").arg(value.toString());
            return {};
        }
        return sqlDate(date);
    }
    case Schema::Type::Time: {
        // A time alone is stored on 30 December 1899: the time of day is the value.
        QTime time;
        if (from == From::DateTime)
            time = value.toDateTime().time();
        else if (from == From::Text)
            time = parseTime(value.toString());
        if (!time.isValid()) {
            problem = tr("\"%1\" is not a time").arg(value.toString());
            return {};
        }
        return sqlTime(time);
    }
    }
    return {};
}

QSqlError sqliteError(sqlite3 *db)
{
    return QSqlError(QStringLiteral("Unable to execute statement"),
                     QString::fromUtf8(sqlite3_errmsg(db)), QSqlError::StatementError,
                     QString::number(sqlite3_extended_errcode(db)));
}

QString selectAll(const Schema::Declaration &table)
{
    QStringList columns;
    for (const Schema::Column &column : table.columns)
        columns << column.name;
    return QStringLiteral("select %1 from %2").arg(columns.join(QLatin1String(", ")), table.name);
}

QString insertInto(const Schema::Declaration &table)
{
    QStringList columns;
    QStringList marks;
    for (const Schema::Column &column : table.columns) {
        columns << column.name;
        marks << QStringLiteral("?");
    }
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table.name, columns.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
}

// Every row of a desk table, its values in the declaration's order.
DbResult<QList<QVariantList>> storedRows(const QSqlDatabase &db, const Schema::Declaration &table,
                                         const QString &where = {}, const QVariantList &values = {})
{
    const int count = int(table.columns.size());
    return queryRows(db, selectAll(table) + where, values, [count](const QSqlQuery &query) {
        QVariantList row;
        for (int i = 0; i < count; ++i)
            row << query.value(i);
        return row;
    });
}

// A statement that writes one row at a time (an insert, or the update of a folded visit),
// prepared once and bound by position; on SQLite through its own interface, which binds without
// a QVariant's round trip.
class RowStatement
{
public:
    RowStatement(const QSqlDatabase &db, const QString &statement)
        : m_handle(sqliteHandle(db))
        , m_query(db)
    {
        if (m_handle) {
            const QByteArray text = statement.toUtf8();
            sqlite3_stmt *made = nullptr;
            if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &made, nullptr)
                != SQLITE_OK)
                m_error = sqliteError(m_handle);
            m_prepared.reset(made);
        } else {
            m_query.setForwardOnly(true);
            if (!m_query.prepare(statement))
                m_error = failureOf(m_query);
        }
    }

    // The same with the values packed (on the reading thread): SQLite binds their texts'
    // bytes as they lie there.
    bool run(const PackedValues &packed)
    {
        if (m_error.isValid())
            return false;
        if (!m_handle)
            return run(packed.unpacked());
        sqlite3_stmt *statement = m_prepared.get();
        int bound = SQLITE_OK;
        packed.forEach(
            [&](qsizetype i) {
                if (bound == SQLITE_OK)
                    bound = sqlite3_bind_null(statement, int(i) + 1);
            },
            [&](qsizetype i, qint64 number) {
                if (bound == SQLITE_OK)
                    bound = sqlite3_bind_int64(statement, int(i) + 1, number);
            },
            [&](qsizetype i, QByteArrayView text) {
                if (bound == SQLITE_OK)
                    bound = sqlite3_bind_text(statement, int(i) + 1, text.data(), int(text.size()),
                                              SQLITE_STATIC);
            });
        if (bound != SQLITE_OK) {
            m_error = sqliteError(m_handle);
            return false;
        }
        return step(statement);
    }

    // False, with error() set, when the row was not stored. The texts were checked for
    // control characters as they were converted.
    bool run(const QVariantList &values)
    {
        if (m_error.isValid())
            return false;
        if (!m_handle) {
            for (qsizetype i = 0; i < values.size(); ++i)
                m_query.bindValue(int(i), values.at(i));
            if (!m_query.exec()) {
                m_error = failureOf(m_query);
                return false;
            }
            return true;
        }
        sqlite3_stmt *statement = m_prepared.get();
        // Each text's bytes stay here until the row is stored, so SQLite need not copy them.
        m_utf8.resize(values.size());
        for (int i = 0; i < int(values.size()); ++i) {
            const QVariant &value = values.at(i);
            int bound = SQLITE_OK;
            if (value.isNull()) {
                bound = sqlite3_bind_null(statement, i + 1);
            } else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
                bound = sqlite3_bind_int64(statement, i + 1, value.toLongLong());
            } else {
                QByteArray &bytes = m_utf8[i];
                bytes = value.toString().toUtf8();
                bound = sqlite3_bind_text(statement, i + 1, bytes.constData(), int(bytes.size()),
                                          SQLITE_STATIC);
            }
            if (bound != SQLITE_OK) {
                m_error = sqliteError(m_handle);
                return false;
            }
        }
        return step(statement);
    }

    QSqlError error() const { return m_error; }

private:
    bool step(sqlite3_stmt *statement)
    {
        const int stepped = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (stepped != SQLITE_DONE) {
            m_error = sqliteError(m_handle);
            return false;
        }
        return true;
    }

    sqlite3 *m_handle = nullptr;
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> m_prepared{nullptr, sqlite3_finalize};
    QSqlQuery m_query;
    QList<QByteArray> m_utf8;
    QSqlError m_error;
};

// A row read and converted on the reading thread: the row, or why it stays out.
struct ConvertedRow
{
    ImportedRow row;
    QString problem;
    // A visit to be stored as it arrives: the first row of its number, into a desk without
    // visits.
    bool storeNow = false;
};

// Converted rows handed from the reading thread to the importing one a batch at a time. The
// reader waits while a few batches wait, so it never runs far ahead of the storing; once the
// taker gives up, the reader's further rows are dropped.
class ConvertedBatches
{
public:
    static constexpr size_t kRows = 512;

    void push(std::vector<ConvertedRow> &&batch)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_batches.size() < kWaiting || m_abandoned; });
        if (!m_abandoned)
            m_batches.push_back(std::move(batch));
        m_changed.notify_all();
    }
    void finish()
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }
    void abandon()
    {
        const std::lock_guard lock(m_mutex);
        m_abandoned = true;
        m_batches.clear();
        m_changed.notify_all();
    }
    // The next batch; false once the reader has finished and every batch was taken.
    bool pop(std::vector<ConvertedRow> &batch)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_batches.empty() || m_finished; });
        if (m_batches.empty())
            return false;
        batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_changed.notify_all();
        return true;
    }

private:
    static constexpr size_t kWaiting = 8;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<ConvertedRow>> m_batches;
    bool m_finished = false;
    bool m_abandoned = false;
};

// The rows read from one table of the file.
struct TableRows
{
    const Schema::Declaration *table = nullptr;
    QList<ImportedRow> rows;
    // The visits that keep their number were stored as they were read (into a desk without
    // visits): what is left to store is the folded copies' items and the renumbered visits.
    bool numberedStored = false;
};

// One import: the file read whole, then table by table what is merged and what is stored, in
// one transaction. Into a desk without visits, the visits that keep their number are stored
// while the file is still read, on a thread of its own that reads and converts. Each step that
// stops the import leaves its outcome in the result and answers false.
class ImportRun
{
public:
    using Outcome = LegacyImport::Outcome;

    ImportRun(const QSqlDatabase &db, const MdbTableReader &reader,
              const LegacyImport::Progress &progress, const QString &user)
        : m_db(db)
        , m_reader(reader)
        , m_progress(progress)
        , m_user(user)
    {
    }

    LegacyImport::Result run(const QString &file, bool merge);

private:
    static QString tr(const char *text) { return LegacyImport::tr(text); }

    bool read(const QString &file);
    bool readTable(const QString &file, const QString &name);
    std::optional<QList<ImportedRow>> mergeVisits(const TableRows &rows,
                                                  LegacyImport::TableCount &count,
                                                  const QVariant &largest);
    std::optional<QList<ImportedRow>> mergeRows(const TableRows &rows,
                                                LegacyImport::TableCount &count);
    bool store(const Schema::Declaration &table, const QList<ImportedRow> &rows,
               LegacyImport::TableCount &count);

    bool fail(Outcome outcome, const QString &message)
    {
        m_result.outcome = outcome;
        m_result.message = message;
        return false;
    }
    bool databaseFailure(const QSqlError &error)
    {
        return fail(Outcome::DatabaseError,
                    tr("The desk database failed; nothing was imported: %1").arg(error.text()));
    }
    bool cancelled()
    {
        return fail(Outcome::Cancelled, tr("The import was cancelled: nothing was imported."));
    }
    void skip(LegacyImport::TableCount &count, const QString &reason)
    {
        ++count.skipped;
        ++m_result.summary.skipped;
        m_result.summary.skipReasons << reason;
    }

    QSqlDatabase m_db;
    const MdbTableReader &m_reader;
    const LegacyImport::Progress &m_progress;
    const QString &m_user;
    LegacyImport::Result m_result;
    QList<TableRows> m_tables;
    bool m_deskHasVisits = false;
    int m_storedAsRead = 0; // visits stored as they were read
    QSet<qint64> m_leftOutPasses; // passes whose visit was not imported: their items stay out too
    // Visits stored under a new number: the new number and the file's own (empty: none).
    QList<std::pair<qint64, QString>> m_renumbered;
    // Keeps each renumbered visit's old number beside its new one, in the import's transaction.
    bool storeRenumbered();
    // The visits stored as they were read that took a copy's items: the items written now.
    bool storeFoldedItems(const Schema::Declaration &table, const QList<ImportedRow> &numbered);
    int m_done = 0; // rows stored or looked at
    int m_total = 0;
};

// Reads and converts every table first (storing only the numbered visits of a desk without
// visits meanwhile, in the import's transaction): a file that cannot be read leaves the database
// as it was.
bool ImportRun::read(const QString &file)
{
    // A Jet file is made of whole pages (2048 or 4096 bytes): anything else was cut short,
    // and the reader would only miss the rows of the lost pages.
    const QFileInfo info(file);
    if (info.isFile() && (info.size() == 0 || info.size() % kJetPageUnit != 0))
        return fail(Outcome::Unreadable,
                    tr("%1 cannot be read: it is damaged or not a Jet database.").arg(file));
    for (const QString &name : LegacyImport::importedTables()) {
        if (!readTable(file, name))
            return false;
    }
    return true;
}

// One table's rows, each converted to what the desk's columns store; a row with a value that
// cannot be stored whole is left out. The reading and converting run on a thread of their own
// while this one takes the rows, and stores the visits that keep their number at once when the
// desk has no visits yet (the transaction is open): the two go side by side.
bool ImportRun::readTable(const QString &file, const QString &name)
{
    LegacyImport::Summary &summary = m_result.summary;
    TableRows rows;
    rows.table = &deskTable(name);
    LegacyImport::TableCount count{name};
    ConvertedBatches batches;
    MdbTableReader::Result read;
    const Schema::Declaration &table = *rows.table;
    const bool visits = name == kVisits;
    // Visits that keep their number (the first row of each number in the file) are stored as
    // they arrive when the desk has no visits yet.
    const bool storeNumbered = visits && !m_deskHasVisits;
    const int number = storeNumbered ? columnOf(table, QStringLiteral("gatepass_num")) : -1;
    const std::unique_ptr<QThread> reading(QThread::create([&] {
        // Each row is converted as it is read: the file's own values are never held.
        QList<int> sourceColumns;
        QSet<qint64> numbersSeen;
        int fileRow = 0;
        std::vector<ConvertedRow> batch;
        batch.reserve(ConvertedBatches::kRows);
        const auto take = [&](const MdbTable &source, QVariantList &values) {
            if (sourceColumns.isEmpty()) {
                // Columns are taken by name; one the file lacks is NULL.
                for (const Schema::Column &column : table.columns)
                    sourceColumns << source.columnIndex(column.name);
            }
            ++fileRow;
            ConvertedRow converted;
            ImportedRow &row = converted.row;
            row.fileRow = fileRow;
            row.values.reserve(table.columns.size());
            QString &problem = converted.problem;
            for (int i = 0; i < table.columns.size() && problem.isEmpty(); ++i) {
                const Schema::Column &column = table.columns.at(i);
                const int at = sourceColumns.at(i);
                row.values << (at < 0 ? nullOf(column.type)
                                      : convert(values.at(at), source.columns.at(at).type,
                                                column.type, problem));
                if (!problem.isEmpty())
                    problem =
                        tr("%1 row %2: %3 %4").arg(name).arg(fileRow).arg(column.name, problem);
            }
            // The visits' fold keys, and the bytes SQLite stores, are made here, beside the
            // storing.
            if (visits && problem.isEmpty())
                row.copiedHash = copiedHash(table, row.values);
            // A visit stored as it arrives is kept packed from here on; its values are let go
            // on this thread, which made them.
            if (storeNumbered && problem.isEmpty()) {
                const QVariant &pass = row.values.at(number);
                if (!pass.isNull() && !numbersSeen.contains(pass.toLongLong())) {
                    numbersSeen.insert(pass.toLongLong());
                    converted.storeNow = true;
                    if (std::optional<PackedValues> packed = PackedValues::of(row.values)) {
                        row.packed = std::move(*packed);
                        row.values = QVariantList();
                    }
                }
            }
            batch.push_back(std::move(converted));
            if (batch.size() == ConvertedBatches::kRows) {
                batches.push(std::move(batch));
                batch = {};
                batch.reserve(ConvertedBatches::kRows);
            }
        };
        read = m_reader.read(file, {name}, MdbTableReader::Limits{}, take);
        if (!batch.empty())
            batches.push(std::move(batch));
        batches.finish();
    }));
    reading->start();
    std::optional<RowStatement> inserter;
    if (storeNumbered)
        inserter.emplace(m_db, insertInto(table));
    bool stored = true;
    std::vector<ConvertedRow> batch;
    while (batches.pop(batch)) {
        for (ConvertedRow &converted : batch) {
            ++count.read;
            if (!converted.problem.isEmpty()) {
                skip(count, converted.problem);
                continue;
            }
            const ImportedRow &row = converted.row;
            if (converted.storeNow && stored) {
                stored = row.isPacked() ? inserter->run(row.packed) : inserter->run(row.values);
                if (!stored) {
                    databaseFailure(inserter->error());
                    batches.abandon(); // the rest of the file is read and dropped
                    break;
                }
                ++m_storedAsRead;
                ++count.imported;
                ++summary.imported;
                // How many rows there are is known once the file is read: until then the
                // progress has no total.
                if (m_progress && !m_progress(++m_done, 0)) {
                    cancelled();
                    batches.abandon();
                    stored = false;
                    break;
                }
            }
            rows.rows << std::move(converted.row);
        }
    }
    reading->wait();
    if (!stored)
        return false;
    rows.numberedStored = storeNumbered;

    switch (read.failure) {
    case MdbTableReader::Failure::None:
        break;
    case MdbTableReader::Failure::TableMissing:
        // The old desk's file always holds every table: one missing is another file,
        // or one cut short.
        return fail(Outcome::Unreadable,
                    tr("%1 is not the old desk's database, or it is damaged: it has no "
                       "table %2.")
                        .arg(file, name));
    case MdbTableReader::Failure::FileMissing:
        return fail(Outcome::Unreadable, tr("There is no file %1.").arg(file));
    case MdbTableReader::Failure::RowsMissing:
        return fail(Outcome::Unreadable,
                    tr("%1 is damaged: not every row of its table %2 could be read, so "
                       "nothing was imported.")
                        .arg(file, read.table));
    case MdbTableReader::Failure::TimedOut:
    case MdbTableReader::Failure::TooLarge:
    case MdbTableReader::Failure::NotReadable:
        return fail(Outcome::Unreadable,
                    tr("%1 cannot be read: it is damaged or not a Jet database.").arg(file));
    case MdbTableReader::Failure::ReaderMissing:
        return fail(Outcome::Unreadable,
                    tr("kest-mdb-dump, which reads Jet databases, could not be started."));
    }
    const MdbTable &source = read.tables.constFirst();
    if (source.cutTexts > 0)
        return fail(
            Outcome::Unreadable,
            tr("Table %1 of %2 holds texts longer than can be read whole.").arg(name, file));
    summary.read += count.read;
    summary.tables << count;
    m_tables << rows;
    return true;
}

// The visits to store. When merging, a visit the desk already holds is skipped, and one whose
// number the desk holds for another visit is a conflict that stays out with its items. The
// unnumbered visits get new numbers after the largest, in file order.
std::optional<QList<ImportedRow>> ImportRun::mergeVisits(const TableRows &rows,
                                                         LegacyImport::TableCount &count,
                                                         const QVariant &largest)
{
    LegacyImport::Summary &summary = m_result.summary;
    const Schema::Declaration &table = *rows.table;
    const int number = columnOf(table, QStringLiteral("gatepass_num"));
    // The desk's own visits, when merging: by number, and every visit's values.
    QHash<qint64, QString> deskVisitByNumber;
    QHash<QString, qint64> deskVisitByValues;
    if (m_deskHasVisits) {
        const auto stored = storedRows(m_db, table);
        if (!stored.ok()) {
            databaseFailure(stored.error);
            return std::nullopt;
        }
        for (const QVariantList &row : stored.value) {
            deskVisitByNumber.insert(row.at(number).toLongLong(), copiedKey(table, row));
            deskVisitByValues.insert(rowKey(table, row), row.at(number).toLongLong());
        }
    }
    const VisitNumbering numbering = numberVisits(rows.rows, largest);
    summary.folded += numbering.folded;
    QList<ImportedRow> toStore;
    if (rows.numberedStored) {
        if (!storeFoldedItems(table, numbering.numbered))
            return std::nullopt;
    } else {
        for (const ImportedRow &visit : numbering.numbered) {
            const qint64 pass = visit.values.at(number).toLongLong();
            const auto desk = deskVisitByNumber.constFind(pass);
            if (desk == deskVisitByNumber.cend()) {
                toStore << visit;
            } else if (*desk == copiedKey(table, visit.values)) {
                skip(count, tr("gate pass %1: already present").arg(pass));
            } else {
                skip(count,
                     tr("gate pass %1: conflict, the number is held by another visit").arg(pass));
                m_leftOutPasses.insert(pass);
            }
        }
    }
    qint64 next = numbering.firstNewNumber;
    for (ImportedRow visit : numbering.unnumbered) {
        const auto desk = deskVisitByValues.constFind(rowKey(table, visit.values));
        if (desk != deskVisitByValues.cend()) {
            skip(count,
                 tr("%1 row %2: already present as gate pass %3")
                     .arg(table.name)
                     .arg(visit.fileRow)
                     .arg(*desk));
            continue;
        }
        const QVariant was = visit.values.at(number);
        visit.values[number] = next;
        summary.renumberings << (was.isNull()
                                     ? tr("%1 row %2 (no gate pass number): gate pass %3")
                                           .arg(table.name)
                                           .arg(visit.fileRow)
                                           .arg(next)
                                     : tr("%1 row %2 (gate pass %3 once more): gate pass %4")
                                           .arg(table.name)
                                           .arg(visit.fileRow)
                                           .arg(was.toLongLong())
                                           .arg(next));
        ++summary.renumbered;
        m_renumbered.append({next, was.isNull() ? QString() : QString::number(was.toLongLong())});
        ++next;
        toStore << visit;
    }
    return toStore;
}

bool ImportRun::storeFoldedItems(const Schema::Declaration &table,
                                 const QList<ImportedRow> &numbered)
{
    // Only the item columns are set: no index holds them, so the update is cheap.
    const int number = columnOf(table, QStringLiteral("gatepass_num"));
    QStringList columns;
    QList<int> folded;
    for (const QString &column : foldedColumns()) {
        columns << column + QStringLiteral(" = ?");
        folded << columnOf(table, column);
    }
    RowStatement update(m_db,
                        QStringLiteral("update %1 set %2 where gatepass_num = ?")
                            .arg(table.name, columns.join(QLatin1String(", "))));
    QVariantList values;
    for (const ImportedRow &visit : numbered) {
        if (!visit.folded)
            continue;
        values.clear();
        for (const int column : std::as_const(folded))
            values << visit.values.at(column);
        values << visit.values.at(number);
        if (!update.run(values))
            return databaseFailure(update.error());
    }
    return true;
}

bool ImportRun::storeRenumbered()
{
    QSqlQuery query(m_db);
    const QDate today = QDate::currentDate();
    for (const auto &[number, was] : std::as_const(m_renumbered)) {
        if (const DbStatus stored = runStatement(
                query,
                QStringLiteral("insert into kest_pass_imported (gatepass_num, legacy_number, "
                               "imported_on) values (?, ?, ?)"),
                {number, sqlText(was), sqlDate(today)});
            !stored.ok()) {
            databaseFailure(stored.error);
            return false;
        }
    }
    return true;
}

// The rows of any other table to store. A keyed row whose key is empty, repeated in the file or
// held by the desk stays out; an unkeyed row the desk already has is skipped once for each copy
// the desk has; a one-row table keeps the desk's own row; items of a visit left out stay out.
std::optional<QList<ImportedRow>> ImportRun::mergeRows(const TableRows &rows,
                                                       LegacyImport::TableCount &count)
{
    const Schema::Declaration &table = *rows.table;
    const QString key = kKeys.value(table.name);
    const int keyColumn = key.isEmpty() ? -1 : columnOf(table, key);
    // The desk's rows of an unkeyed table, counted by their values, so that each row
    // already present is skipped once.
    QHash<QString, int> deskRows;
    const bool single = kSingleRow.contains(table.name);
    if (keyColumn < 0) {
        const auto stored = storedRows(m_db, table);
        if (!stored.ok()) {
            databaseFailure(stored.error);
            return std::nullopt;
        }
        for (const QVariantList &row : stored.value)
            ++deskRows[rowKey(table, row)];
    }
    int singleRows = single ? int(deskRows.size()) : 0;
    QSet<QString> keysSeen;
    const int itemPass = table.name == kItems ? columnOf(table, QStringLiteral("gatepass_no")) : -1;
    QList<ImportedRow> toStore;
    for (const ImportedRow &row : rows.rows) {
        const QString values = rowKey(table, row.values);
        if (itemPass >= 0 && !row.values.at(itemPass).isNull()
            && m_leftOutPasses.contains(row.values.at(itemPass).toLongLong())) {
            skip(count,
                 tr("%1 row %2: its gate pass %3 was not imported")
                     .arg(table.name)
                     .arg(row.fileRow)
                     .arg(row.values.at(itemPass).toLongLong()));
            continue;
        }
        if (keyColumn >= 0) {
            const QString keyValue = row.values.at(keyColumn).toString();
            const QString lowered = keyValue.trimmed().toLower();
            if (lowered.isEmpty()) {
                skip(count, tr("%1 row %2: no %3").arg(table.name).arg(row.fileRow).arg(key));
                continue;
            }
            if (keysSeen.contains(lowered)) {
                skip(count, tr("%1 %2: once more in the file").arg(table.name, keyValue));
                continue;
            }
            keysSeen.insert(lowered);
            const auto desk =
                storedRows(m_db, table, QStringLiteral(" where lower(%1) = lower(?)").arg(key),
                           {keyValue.trimmed()});
            if (!desk.ok()) {
                databaseFailure(desk.error);
                return std::nullopt;
            }
            if (!desk.value.isEmpty()) {
                skip(count,
                     rowKey(table, desk.value.constFirst()) == values
                         ? tr("%1 %2: already present").arg(table.name, keyValue)
                         : tr("%1 %2: conflict, the desk's own row is kept")
                               .arg(table.name, keyValue));
                continue;
            }
        } else if (auto present = deskRows.find(values);
                   present != deskRows.end() && *present > 0) {
            --*present;
            skip(count, tr("%1 row %2: already present").arg(table.name).arg(row.fileRow));
            continue;
        } else if (single && singleRows > 0) {
            skip(count,
                 tr("%1 row %2: conflict, the desk's own path is kept")
                     .arg(table.name)
                     .arg(row.fileRow));
            continue;
        }
        ++singleRows;
        toStore << row;
    }
    return toStore;
}

// Stores the rows of one table, telling the progress after each row. The import's transaction
// checked the file when it began; a file that goes away meanwhile fails the statement or the
// commit.
bool ImportRun::store(const Schema::Declaration &table, const QList<ImportedRow> &rows,
                      LegacyImport::TableCount &count)
{
    RowStatement inserter(m_db, insertInto(table));
    for (const ImportedRow &row : rows) {
        if (!inserter.run(row.values))
            return databaseFailure(inserter.error());
        ++count.imported;
        ++m_result.summary.imported;
        ++m_done;
        if (m_progress && !m_progress(m_done, m_total))
            return cancelled();
    }
    return true;
}

LegacyImport::Result ImportRun::run(const QString &file, bool merge)
{
    // The transaction is open while the file is read: visits are stored as they come. A file
    // that cannot be read is still told before a desk that holds visits is refused.
    Transaction tx(m_db);
    if (!tx.begin()) {
        fail(Outcome::DatabaseError, tx.error().text());
        return m_result;
    }
    const auto held = queryValue(m_db, QStringLiteral("select count(*) from visitor_information"));
    if (!held.ok()) {
        databaseFailure(held.error);
        return m_result;
    }
    m_deskHasVisits = held.value.toLongLong() > 0;
    const auto largest =
        queryValue(m_db, QStringLiteral("select max(gatepass_num) from visitor_information"));
    if (!largest.ok()) {
        databaseFailure(largest.error);
        return m_result;
    }
    if (!read(file))
        return m_result;
    if (m_deskHasVisits && !merge) {
        fail(Outcome::Refused,
             tr("The desk database already holds visits: nothing was imported. Import "
                "with merging to add the old visits to them."));
        return m_result;
    }

    for (const TableRows &rows : std::as_const(m_tables))
        m_total += int(rows.rows.size());
    for (qsizetype t = 0; t < m_tables.size(); ++t) {
        const TableRows &rows = m_tables.at(t);
        LegacyImport::TableCount &count = m_result.summary.tables[t];
        const std::optional<QList<ImportedRow>> toStore = rows.table->name == kVisits
            ? mergeVisits(rows, count, largest.value)
            : mergeRows(rows, count);
        if (!toStore)
            return m_result;
        // Rows looked at and not stored now; the visits stored as they were read were told.
        m_done +=
            int(rows.rows.size() - toStore->size()) - (rows.numberedStored ? m_storedAsRead : 0);
        if (!store(*rows.table, *toStore, count))
            return m_result;
    }
    if (!storeRenumbered())
        return m_result;
    if (m_progress && !m_progress(m_total, m_total)) {
        cancelled();
        return m_result;
    }
    if (m_result.summary.imported == 0) {
        m_result.outcome = Outcome::NothingImported;
        return m_result; // the transaction rolls back: there is nothing to keep
    }
    const LegacyImport::Summary &summary = m_result.summary;
    QSqlQuery query(m_db);
    if (const DbStatus recorded = AuditTrail(m_db).append(
            query,
            {m_user, AuditAction::Imported, QFileInfo(file).fileName(),
             QStringLiteral("read %1, imported %2, folded %3, renumbered %4, skipped %5")
                 .arg(summary.read)
                 .arg(summary.imported)
                 .arg(summary.folded)
                 .arg(summary.renumbered)
                 .arg(summary.skipped)});
        !recorded.ok()) {
        databaseFailure(recorded.error);
        return m_result;
    }
    if (!tx.commit()) {
        databaseFailure(tx.error());
        return m_result;
    }
    m_result.outcome = Outcome::Done;
    return m_result;
}

} // namespace

int LegacyImport::Result::exitCode() const
{
    switch (outcome) {
    case Outcome::Done:
        return 0;
    case Outcome::NothingImported:
    case Outcome::Refused:
    case Outcome::Cancelled:
        return 1;
    case Outcome::Unreadable:
    case Outcome::DatabaseError:
        break;
    }
    return 2;
}

QString LegacyImport::Result::text() const
{
    QStringList lines;
    if (!message.isEmpty())
        lines << message;
    if (outcome != Outcome::Done && outcome != Outcome::NothingImported)
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    for (const TableCount &count : summary.tables)
        lines << tr("%1: %2 read, %3 imported, %4 skipped")
                     .arg(count.table)
                     .arg(count.read)
                     .arg(count.imported)
                     .arg(count.skipped);
    lines << tr("Rows read: %1, imported: %2, folded: %3, renumbered: %4, skipped: %5")
                 .arg(summary.read)
                 .arg(summary.imported)
                 .arg(summary.folded)
                 .arg(summary.renumbered)
                 .arg(summary.skipped);
    for (const QString &line : summary.renumberings)
        lines << tr("Renumbered: %1").arg(line);
    for (const QString &line : summary.skipReasons)
        lines << tr("Skipped: %1").arg(line);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

LegacyImport::LegacyImport(QSqlDatabase db, MdbTableReader reader, QString user)
    : m_db(std::move(db))
    , m_reader(std::move(reader))
    , m_user(std::move(user))
{
}

const QStringList &LegacyImport::importedTables()
{
    // Masters first, the visits, their items, then the program and picture paths.
    static const QStringList tables = {QStringLiteral("dept_mast"),
                                       QStringLiteral("empmast"),
                                       QStringLiteral("login"),
                                       kVisits,
                                       kItems,
                                       QStringLiteral("scanner_path"),
                                       QStringLiteral("web_cam_path"),
                                       QStringLiteral("imagelibrary")};
    return tables;
}

LegacyImport::Result LegacyImport::run(const QString &file, bool merge,
                                       const Progress &progress) const
{
    return ImportRun(m_db, m_reader, progress, m_user).run(file, merge);
}

} // namespace kest
