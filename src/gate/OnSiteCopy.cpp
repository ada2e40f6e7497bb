/*
 * Keeps one snapshot of the on-site pass list in a local SQLite file and reads it back. keep()
 * runs in one transaction: it deletes every stored pass, inserts each pass with its list position
 * as `seq`, and then writes the single read-time row. last() reads that time first and reads the
 * passes, ordered by `seq`, only when the time is there. Each instance takes its own connection
 * name from a process-wide counter, so several copies can be open at once. open() must come before
 * keep() or last(), and the destructor closes the connection.
 */
#include "gate/OnSiteCopy.h"

#include "data/DeskFile.h"
#include "data/Transaction.h"
#include "data/Values.h"
#include "visitors/ProvisionalJournal.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace kest {

namespace {

const QString kFileName = QStringLiteral("onsite-copy.sqlite");

// `seq` holds the position in the snapshot's list so that reading back keeps the order, and
// `items` holds all of a pass's items in one text.
const QString kCreatePass = QStringLiteral(R"(create table if not exists onsite_pass (
    seq integer primary key,
    gatepass_num integer not null,
    visitor text, company text, host text, department text,
    meeting_date text, timein text, items text, emp_id text))");
// The check on `id` allows one row at most, so the table holds only the time of the latest read.
const QString kCreateRead =
    QStringLiteral("create table if not exists onsite_read (id integer primary key check (id = "
                   "1), read_at text not null)");

const QString kDeletePasses = QStringLiteral("delete from onsite_pass");
const QString kInsertPass = QStringLiteral(
    "insert into onsite_pass (seq, gatepass_num, visitor, company, host, department, "
    "meeting_date, timein, items, emp_id) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// The first keep() inserts row 1, and every later keep() overwrites its `read_at`.
const QString kUpsertRead =
    QStringLiteral("insert into onsite_read (id, read_at) values (1, ?) "
                   "on conflict (id) do update set read_at = excluded.read_at");
const QString kSelectRead = QStringLiteral("select read_at from onsite_read where id = 1");
const QString kSelectPasses =
    QStringLiteral("select gatepass_num, visitor, company, host, department, meeting_date, "
                   "timein, items, emp_id from onsite_pass order by seq");

// The items of a pass are kept one a line.
const QChar kItemSeparator = QLatin1Char('\n');

} // namespace

OnSiteCopy::OnSiteCopy(QString path)
    : m_path(std::move(path))
{
    // The counter is shared by all instances and atomic, so concurrent constructions get different
    // names: the first copy is "kest-onsite-copy-0", the next "kest-onsite-copy-1".
    static QAtomicInteger<int> copies;
    m_connectionName = QStringLiteral("kest-onsite-copy-%1").arg(copies.fetchAndAddRelaxed(1));
}

OnSiteCopy::~OnSiteCopy() { DeskFile::close(m_db, m_connectionName); }

QString OnSiteCopy::defaultPath()
{
    // The journal's folder, made its owner's alone when it is made.
    return QFileInfo(ProvisionalJournal::defaultPath()).dir().filePath(kFileName);
}

QString OnSiteCopy::open()
{
    // Both create statements use "if not exists", so opening an existing file leaves its data as
    // it is.
    return DeskFile::open(m_db, m_connectionName, m_path, {kCreatePass, kCreateRead});
}

DbStatus OnSiteCopy::keep(const OnSiteSnapshot &snapshot)
{
    // The first statement that fails has its status returned at once, and no later statement runs.
    return inTransaction(m_db, [&](QSqlQuery &query) -> DbStatus {
        if (const DbStatus cleared = runStatement(query, kDeletePasses); !cleared.ok())
            return cleared;
        // The loop index becomes `seq`: a snapshot of three passes stores 0, 1 and 2.
        for (qsizetype i = 0; i < snapshot.passes.size(); ++i) {
            const OnSitePass &pass = snapshot.passes.at(i);
            if (const DbStatus stored = runStatement(
                    query, kInsertPass,
                    {qint64(i), pass.gatePassNumber, sqlText(pass.visitorName),
                     sqlText(pass.company), sqlText(pass.host), sqlText(pass.department),
                     sqlDate(pass.meetingDate), sqlTime(pass.timeIn),
                     sqlText(pass.items.join(kItemSeparator)), sqlText(pass.employeeId)});
                !stored.ok())
                return stored;
        }
        return runStatement(query, kUpsertRead, {snapshot.readAt.toString(Qt::ISODate)});
    });
}

DbResult<std::optional<OnSiteSnapshot>> OnSiteCopy::last() const
{
    const auto readAt = queryFirstRow(m_db, kSelectRead, {}, [](const QSqlQuery &query) {
        return QDateTime::fromString(query.value(0).toString(), Qt::ISODate);
    });
    if (!readAt.ok())
        return readAt.status();
    // The read-time row is written last in keep(), so if it is missing, no snapshot was ever kept.
    if (!readAt.value)
        return std::optional<OnSiteSnapshot>();
    auto passes = queryRows(m_db, kSelectPasses, {}, [](const QSqlQuery &query) {
        OnSitePass pass;
        pass.gatePassNumber = query.value(0).toLongLong();
        pass.visitorName = textFromSql(query.value(1));
        pass.company = textFromSql(query.value(2));
        pass.host = textFromSql(query.value(3));
        pass.department = textFromSql(query.value(4));
        pass.meetingDate = dateFromSql(query.value(5));
        pass.timeIn = timeFromSql(query.value(6));
        const QString items = textFromSql(query.value(7));
        // Splitting an empty text would give one empty item, so an empty column is read as no
        // items.
        if (!items.isEmpty())
            pass.items = items.split(kItemSeparator);
        pass.employeeId = textFromSql(query.value(8));
        return pass;
    });
    if (!passes.ok())
        return passes.status();
    return std::optional<OnSiteSnapshot>(OnSiteSnapshot{passes.value, *readAt.value});
}

} // namespace kest
