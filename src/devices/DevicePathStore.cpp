/*
 * Keeps each device program's path in its own one-column table. A path is replaced by a delete
 * followed by an optional insert, inside a change that may be rerun after a lost connection, and
 * an audit entry is appended only when the value really changed. Picture loads are appended to
 * imagelibrary as single inserts. tableOf picks the statements, so both programs share one code
 * path.
 */
#include "devices/DevicePathStore.h"

#include "audit/AuditTrail.h"
#include "audit/SettingChanges.h"
#include "data/Transaction.h"
#include "data/Values.h"

namespace kest {

namespace {

// Holds the SQL for one path table and the label that audit entries use for it.
struct PathTable
{
    QString name; // as the audit entry names it
    QString select;
    QString remove;
    QString insert;
};

const PathTable kScannerPath = {QStringLiteral("scanner path"),
                                QStringLiteral("select path from scanner_path"),
                                QStringLiteral("delete from scanner_path"),
                                QStringLiteral("insert into scanner_path (path) values (?)")};
const PathTable kCameraPath = {QStringLiteral("web cam path"),
                               QStringLiteral("select path from web_cam_path"),
                               QStringLiteral("delete from web_cam_path"),
                               QStringLiteral("insert into web_cam_path (path) values (?)")};
const QString kInsertPicture = QStringLiteral("insert into imagelibrary (path) values (?)");

const PathTable &tableOf(DeviceProgram program)
{
    // Any value other than CardScanner selects the camera table.
    return program == DeviceProgram::CardScanner ? kScannerPath : kCameraPath;
}

} // namespace

DevicePathStore::DevicePathStore(QSqlDatabase db, QString user)
    : m_db(std::move(db))
    , m_user(std::move(user))
{
}

DbResult<std::optional<QString>> DevicePathStore::programPath(DeviceProgram program) const
{
    return queryFirstRow(m_db, tableOf(program).select, {},
                         [](const QSqlQuery &query) { return textFromSql(query.value(0)); });
}

DbStatus DevicePathStore::setProgramPath(DeviceProgram program, const QString &path) const
{
    const PathTable &table = tableOf(program);
    // Running it twice stores the same: it is made again after a lost connection.
    return changeWithReconnect(m_db, Rerun::EvenAfterCommit, [&](QSqlQuery &query) -> DbStatus {
        // The old path is read before the delete so the audit entry can show old -> new. A missing
        // row counts as the empty text.
        const auto before = programPath(program);
        if (!before.ok())
            return before.status();
        // The delete removes every row, so the table ends with at most one row whatever it held
        // before.
        if (const DbStatus removed = runStatement(query, table.remove); !removed.ok())
            return removed;
        // An empty path stops after the delete, which leaves the path removed.
        if (!path.isEmpty()) {
            if (const DbStatus inserted = runStatement(query, table.insert, {path}); !inserted.ok())
                return inserted;
        }
        // Made again after a lost connection, the path is stored already: no second entry.
        const QString changes =
            describeSettingChanges({{table.name, before.value.value_or(QString()), path}});
        // Storing the path already stored, or removing a path when none was stored, gives no
        // change description, and then no audit entry is written.
        if (changes.isEmpty())
            return {};
        // The audit entry is appended through the same query as the delete and insert.
        return AuditTrail(m_db).append(
            query,
            {m_user, AuditAction::SettingsChanged, QStringLiteral("program paths"), changes});
    });
}

DbStatus DevicePathStore::recordPicture(const QString &path) const
{
    // A single insert of the path through sqlText. The count of changed rows is dropped and only
    // the status is returned.
    const DbResult<int> inserted = runChange(m_db, kInsertPicture, {sqlText(path)});
    return inserted.status();
}

} // namespace kest
