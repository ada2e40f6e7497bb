/*
 * A per-desk SQLite file that lets the desk issue provisional passes while no server answers, and
 * hand them back for sending once one does. Passes are numbered from a counter kept per desk. Each
 * row holds the visit, with its carried items in a second table, and later the time out. waiting
 * and pass read them back oldest first. removeSent drops a pass only if nothing changed since it
 * was sent. The same file caches the site's last known setting (allowed, the pass code key, the
 * watch list) for cachedSite to read when offline. open must succeed before the other methods use
 * the connection. Each change runs in its own transaction.
 */
#include "visitors/ProvisionalJournal.h"

#include "data/DeskFile.h"
#include "data/Transaction.h"
#include "data/Values.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSysInfo>

namespace kest {

namespace {

// Placed in the application's data folder by defaultPath.
const QString kFileName = QStringLiteral("outage-journal.sqlite");

// The journal's own tables; the desk's database never holds them.
const QString kCreateCounter = QStringLiteral(
    "create table if not exists journal_counter (desk text primary key, last_number integer "
    "not null)");
// seq keeps issue order for reads. itemquantity, timeout and returned_serials stay null until
// recordItems and recordTimeOut fill them.
const QString kCreatePass = QStringLiteral(R"(create table if not exists provisional_pass (
    seq integer primary key autoincrement,
    provisional_num text not null unique,
    issue_token integer not null,
    first_name text, middle_name text, last_name text, address text, vist_company text,
    contact_no text, emp_id text, purpose text, meeting_date text, timein text,
    itemquantity integer, timeout text, returned_serials text,
    expected_visit integer, watch_list_override text))");
// One row per item slot. recordItems deletes and rewrites all of a pass's rows rather than editing
// them.
const QString kCreateItem = QStringLiteral(R"(create table if not exists provisional_item (
    provisional_num text not null, slot integer not null, item1 text, item1SrNo text,
    primary key (provisional_num, slot)))");

// What the desk last read of the site while a server answered: whether provisional passes are
// allowed, and the key of the pass codes (hex), so both are known when none answers.
const QString kCreateSiteCache =
    QStringLiteral("create table if not exists site_cache (name text primary key, value text)");
// Each name has one row, so every cacheSite overwrites the previous values instead of adding rows.
const QString kUpsertSiteCache =
    QStringLiteral("insert into site_cache (name, value) values (?, ?) "
                   "on conflict (name) do update set value = excluded.value");
const QString kSelectSiteCache = QStringLiteral("select name, value from site_cache");
// Presence of this row is what cachedSite takes as "the site was cached at all".
const QString kCacheAllowed = QStringLiteral("provisional_allowed");
const QString kCacheCodeKey = QStringLiteral("code_key");
const QString kCacheTime = QStringLiteral("cached_at");
const QString kCacheWatchList = QStringLiteral("watch_list");

// The watch list's entries as the desk keeps them: what matching and the desk's message need.
QString watchListText(const QList<WatchListEntry> &entries)
{
    // Each entry becomes a JSON object with short keys. The level is written as its text and the
    // date as an ISO date, the form watchListOf expects back.
    QJsonArray array;
    for (const WatchListEntry &entry : entries) {
        array.append(QJsonObject{{QStringLiteral("first"), entry.firstName},
                                 {QStringLiteral("id"), entry.id},
                                 {QStringLiteral("last"), entry.lastName},
                                 {QStringLiteral("company"), entry.company},
                                 {QStringLiteral("note"), entry.note},
                                 {QStringLiteral("level"), watchLevelText(entry.level)},
                                 {QStringLiteral("until"), entry.until.toString(Qt::ISODate)}});
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// None when the text is not a list the desk wrote: no copy is as good as a broken one.
std::optional<QList<WatchListEntry>> watchListOf(const QString &text)
{
    // Empty text, which cacheSite stores when the site had no watch list, is not an array, so it
    // also reads back as none.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<WatchListEntry> entries;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        // A single entry with an unknown level drops the whole list, not just that entry.
        const std::optional<WatchLevel> level =
            watchLevelOf(object.value(QStringLiteral("level")).toString());
        if (!level)
            return std::nullopt;
        WatchListEntry entry;
        // A missing id reads as 0.
        entry.id = object.value(QStringLiteral("id")).toInteger();
        entry.firstName = object.value(QStringLiteral("first")).toString();
        entry.lastName = object.value(QStringLiteral("last")).toString();
        entry.company = object.value(QStringLiteral("company")).toString();
        entry.note = object.value(QStringLiteral("note")).toString();
        entry.level = *level;
        // An empty "until" gives an invalid date, matching what watchListText writes for an entry
        // without one.
        entry.until =
            QDate::fromString(object.value(QStringLiteral("until")).toString(), Qt::ISODate);
        entries << entry;
    }
    return entries;
}

// One counter row per desk name; the number only grows, so removed passes never free their
// numbers.
const QString kSelectLastNumber =
    QStringLiteral("select last_number from journal_counter where desk = ?");
const QString kUpsertLastNumber =
    QStringLiteral("insert into journal_counter (desk, last_number) values (?, ?) "
                   "on conflict (desk) do update set last_number = excluded.last_number");
// Item quantity, time out and returned serials are left out here and start null.
const QString kInsertPass = QStringLiteral(
    "insert into provisional_pass (provisional_num, issue_token, first_name, middle_name, "
    "last_name, address, vist_company, contact_no, emp_id, purpose, meeting_date, timein, "
    "expected_visit, watch_list_override) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// %1 takes a where clause from read, or nothing to select every pass.
const QString kSelectPasses = QStringLiteral(
    "select provisional_num, issue_token, first_name, middle_name, last_name, address, "
    "vist_company, contact_no, emp_id, purpose, meeting_date, timein, itemquantity, timeout, "
    "returned_serials, expected_visit, watch_list_override from provisional_pass %1 order by "
    "seq");
const QString kSelectItems = QStringLiteral(
    "select item1, item1SrNo from provisional_item where provisional_num = ? order by slot");
const QString kDeleteItems =
    QStringLiteral("delete from provisional_item where provisional_num = ?");
const QString kInsertItem = QStringLiteral(
    "insert into provisional_item (provisional_num, slot, item1, item1SrNo) values (?, ?, ?, ?)");
const QString kUpdateQuantity =
    QStringLiteral("update provisional_pass set itemquantity = ? where provisional_num = ?");
const QString kUpdateTimeOut = QStringLiteral(
    "update provisional_pass set timeout = ?, returned_serials = ? where provisional_num = ?");
const QString kDeletePass =
    QStringLiteral("delete from provisional_pass where provisional_num = ?");
// Only as it was sent: a time out recorded since keeps it for the next round.
const QString kDeleteSentPass =
    QStringLiteral("delete from provisional_pass where provisional_num = ? and timeout is ?");

const QRegularExpression &provisionalShape()
{
    // "P-", a desk part of any non-empty text (hyphens allowed, as the number is taken from the
    // end), "-", then 1 to 18 digits with no leading zero, which fits a qint64. Example:
    // "p-front-desk-12" matches with desk "front-desk" and number 12.
    static const QRegularExpression shape(QStringLiteral("^P-(.+)-([1-9][0-9]{0,17})$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return shape;
}

QSqlError notInJournal(const QString &number)
{
    return makeError(
        ProvisionalJournal::tr("The provisional pass %1 is not in this desk's journal.")
            .arg(number));
}

// Turns "no row changed" into a not-in-journal error, so an update or delete of an unknown number
// fails instead of silently doing nothing.
DbStatus changeOnePass(QSqlQuery &query, const QString &sql, const QVariantList &values,
                       const QString &number)
{
    if (const DbStatus changed = runStatement(query, sql, values); !changed.ok())
        return changed;
    if (query.numRowsAffected() < 1)
        return notInJournal(number);
    return {};
}

} // namespace

ProvisionalJournal::ProvisionalJournal(QString path, QString desk)
    : m_path(std::move(path))
    , m_desk(std::move(desk))
{
    // A process-wide atomic counter gives each instance its own connection name. Two journals,
    // even on different threads, then never share or replace one named QSqlDatabase connection.
    static QAtomicInteger<int> journals;
    m_connectionName = QStringLiteral("kest-journal-%1").arg(journals.fetchAndAddRelaxed(1));
}

// Closes this instance's named connection when the journal goes away.
ProvisionalJournal::~ProvisionalJournal() { DeskFile::close(m_db, m_connectionName); }

QString ProvisionalJournal::defaultPath()
{
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Permissions are set only when the folder is newly created; an existing folder keeps its own.
    // If creation fails, the path is still returned and open will report the error.
    if (!QFileInfo::exists(dataDir) && QDir().mkpath(dataDir)) {
        // The folder holds visitors' personal data: its owner's alone.
        QFile::setPermissions(
            dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return QDir(dataDir).filePath(kFileName);
}

// The host name becomes the desk part of every pass number this journal issues.
QString ProvisionalJournal::localDeskName() { return QSysInfo::machineHostName(); }

QString ProvisionalJournal::open()
{
    // Returns an error text, empty on success, and creates any of the four tables not yet present.
    return DeskFile::open(m_db, m_connectionName, m_path,
                          {kCreateCounter, kCreatePass, kCreateItem, kCreateSiteCache});
}

DbResult<ProvisionalPass> ProvisionalJournal::issue(const VisitEntry &visit)
{
    // A fresh issue token from VisitStore. The other overload takes a given one.
    return issue(visit, VisitStore::newIssueToken());
}

DbResult<ProvisionalPass> ProvisionalJournal::issue(const VisitEntry &visit, qint64 issueToken,
                                                    const std::optional<QString> &watchListOverride)
{
    // Reading the counter, storing its next value and inserting the pass share one transaction.
    return inTransaction(m_db, [&](QSqlQuery &query) -> DbResult<ProvisionalPass> {
        const auto last =
            queryFirstRow(m_db, kSelectLastNumber, {m_desk},
                          [](const QSqlQuery &read) { return read.value(0).toLongLong(); });
        if (!last.ok())
            return last.status();
        // No counter row yet gives 0 + 1 = 1. For desk FRONT the first pass is P-FRONT-1, the next
        // P-FRONT-2.
        const qint64 number = last.value.value_or(0) + 1;
        if (const DbStatus counted = runStatement(query, kUpsertLastNumber, {m_desk, number});
            !counted.ok())
            return counted;
        ProvisionalPass pass;
        pass.provisionalNumber = QStringLiteral("P-%1-%2").arg(m_desk).arg(number);
        pass.issueToken = issueToken;
        pass.visit = visit;
        pass.watchListOverride = watchListOverride;
        if (const DbStatus stored = runStatement(
                query, kInsertPass,
                {pass.provisionalNumber, pass.issueToken, sqlText(visit.firstName),
                 sqlText(visit.middleName), sqlText(visit.lastName), sqlText(visit.address),
                 sqlText(visit.company), sqlText(visit.telephone), sqlText(visit.employeeId),
                 sqlText(visit.purpose), sqlDate(visit.meetingDate), sqlTime(visit.timeIn),
                 visit.expectedVisitId > 0 ? QVariant(visit.expectedVisitId)
                                           : QVariant(QMetaType(QMetaType::LongLong)),
                 watchListOverride ? QVariant(*watchListOverride)
                                   : QVariant(QMetaType(QMetaType::QString))});
            !stored.ok())
            return stored;
        return pass;
    });
}

DbStatus ProvisionalJournal::recordItems(const QString &provisionalNumber,
                                         const QList<CarriedItem> &slots, int total)
{
    return inTransaction(m_db, [&](QSqlQuery &query) -> DbStatus {
        // The quantity update comes first, so an unknown pass fails before any item row is
        // touched. The total is stored as given and need not equal the number of slots.
        if (const DbStatus counted = changeOnePass(query, kUpdateQuantity,
                                                   {total, provisionalNumber}, provisionalNumber);
            !counted.ok())
            return counted;
        if (const DbStatus removed = runStatement(query, kDeleteItems, {provisionalNumber});
            !removed.ok())
            return removed;
        for (int slot = 0; slot < slots.size(); ++slot) {
            if (const DbStatus stored =
                    runStatement(query, kInsertItem,
                                 {provisionalNumber, slot, sqlText(slots.at(slot).serial),
                                  sqlText(slots.at(slot).description)});
                !stored.ok())
                return stored;
        }
        return {};
    });
}

DbStatus ProvisionalJournal::recordTimeOut(const QString &provisionalNumber, const QTime &timeOut,
                                           const QStringList &returnedSerials)
{
    return inTransaction(m_db, [&](QSqlQuery &query) -> DbStatus {
        // Returned serials are joined with newlines. An empty list is stored as empty text, which
        // read leaves as no list.
        return changeOnePass(
            query, kUpdateTimeOut,
            {sqlTime(timeOut), returnedSerials.join(QLatin1Char('\n')), provisionalNumber},
            provisionalNumber);
    });
}

DbResult<QList<ProvisionalPass>> ProvisionalJournal::read(const QString &where,
                                                          const QVariantList &values) const
{
    // Reads all matching pass rows first, then one query per pass for its items.
    auto passes = queryRows(m_db, kSelectPasses.arg(where), values, [](const QSqlQuery &query) {
        ProvisionalPass pass;
        pass.provisionalNumber = query.value(0).toString();
        pass.issueToken = query.value(1).toLongLong();
        VisitEntry &visit = pass.visit;
        visit.firstName = textFromSql(query.value(2));
        visit.middleName = textFromSql(query.value(3));
        visit.lastName = textFromSql(query.value(4));
        visit.address = textFromSql(query.value(5));
        visit.company = textFromSql(query.value(6));
        visit.telephone = textFromSql(query.value(7));
        visit.employeeId = textFromSql(query.value(8));
        visit.purpose = textFromSql(query.value(9));
        visit.meetingDate = dateFromSql(query.value(10));
        visit.timeIn = timeFromSql(query.value(11));
        // A null quantity leaves itemTotal unset, telling "never recorded" apart from zero items.
        if (!query.value(12).isNull())
            pass.itemTotal = query.value(12).toInt();
        // Returned serials are read only for a pass whose time out is set.
        if (!query.value(13).isNull()) {
            pass.timeOut = timeFromSql(query.value(13));
            const QString serials = query.value(14).toString();
            if (!serials.isEmpty())
                pass.returnedSerials = serials.split(QLatin1Char('\n'));
        }
        visit.expectedVisitId = query.value(15).toLongLong();
        if (!query.value(16).isNull())
            pass.watchListOverride = query.value(16).toString();
        return pass;
    });
    if (!passes.ok())
        return passes;
    for (ProvisionalPass &pass : passes.value) {
        const auto items =
            queryRows(m_db, kSelectItems, {pass.provisionalNumber}, [](const QSqlQuery &query) {
                return CarriedItem{textFromSql(query.value(0)), textFromSql(query.value(1))};
            });
        if (!items.ok())
            return items.status();
        pass.items = items.value;
    }
    return passes;
}

DbResult<std::optional<ProvisionalPass>> ProvisionalJournal::pass(
    const QString &provisionalNumber) const
{
    // Typed in any letter case: the desk part is compared as the journal holds it.
    const auto found = read(QStringLiteral("where lower(provisional_num) = lower(?)"),
                            {provisionalNumber.trimmed()});
    if (!found.ok())
        return found.status();
    // Nothing found is a successful empty result, not an error.
    if (found.value.isEmpty())
        return std::optional<ProvisionalPass>();
    return std::optional<ProvisionalPass>(found.value.first());
}

// Every pass still in the journal, oldest first.
DbResult<QList<ProvisionalPass>> ProvisionalJournal::waiting() const { return read({}, {}); }

DbStatus ProvisionalJournal::remove(const QString &provisionalNumber)
{
    return inTransaction(m_db, [&](QSqlQuery &query) -> DbStatus {
        // Item rows go first; the pass delete then reports a number not in the journal.
        if (const DbStatus items = runStatement(query, kDeleteItems, {provisionalNumber});
            !items.ok())
            return items;
        return changeOnePass(query, kDeletePass, {provisionalNumber}, provisionalNumber);
    });
}

// Returns true when the pass is removed, false when it is still there with a time out recorded
// since it was sent, and an error when it is gone entirely.
DbResult<bool> ProvisionalJournal::removeSent(const ProvisionalPass &sent)
{
    return inTransaction(m_db, [&](QSqlQuery &query) -> DbResult<bool> {
        // A typed null, so SQLite's "timeout is ?" also matches a pass sent before any time out.
        const QVariant timeOut =
            sent.timeOut ? sqlTime(*sent.timeOut) : QVariant(QMetaType(QMetaType::QString));
        if (const DbStatus removed =
                runStatement(query, kDeleteSentPass, {sent.provisionalNumber, timeOut});
            !removed.ok())
            return removed;
        if (query.numRowsAffected() < 1) {
            // Tells a changed pass, which is kept for the next round, from one no longer in the
            // journal.
            const auto kept = pass(sent.provisionalNumber);
            if (!kept.ok())
                return kept.status();
            if (!kept.value)
                return DbStatus(notInJournal(sent.provisionalNumber));
            return false;
        }
        // Items are deleted only once the pass row itself is known removed.
        if (const DbStatus items = runStatement(query, kDeleteItems, {sent.provisionalNumber});
            !items.ok())
            return items;
        return true;
    });
}

bool ProvisionalJournal::looksLikeProvisionalNumber(const QString &text)
{
    // Surrounding spaces are ignored and any letter case matches.
    return provisionalShape().match(text.trimmed()).hasMatch();
}

DbStatus ProvisionalJournal::cacheSite(const CachedSite &site)
{
    return inTransaction(m_db, [&](QSqlQuery &query) -> DbStatus {
        // All four rows are written on every call. A missing watch list is stored as empty text,
        // which watchListOf reads back as none.
        for (const auto &[name, value] :
             {std::pair(kCacheAllowed, site.allowed ? QStringLiteral("1") : QStringLiteral("0")),
              std::pair(kCacheCodeKey, QString::fromLatin1(site.codeKey.toHex())),
              std::pair(kCacheTime, site.cachedAt.toUTC().toString(Qt::ISODate)),
              std::pair(kCacheWatchList,
                        site.watchList ? watchListText(*site.watchList) : QString())}) {
            if (const DbStatus stored = runStatement(query, kUpsertSiteCache, {name, value});
                !stored.ok())
                return stored;
        }
        return {};
    });
}

DbResult<std::optional<CachedSite>> ProvisionalJournal::cachedSite() const
{
    QSqlQuery query(m_db);
    if (!query.exec(kSelectSiteCache))
        return DbStatus(query.lastError());
    QHash<QString, QString> values;
    while (query.next())
        values.insert(query.value(0).toString(), query.value(1).toString());
    // No allowed row means the site was never cached, which gives none rather than an error.
    if (!values.contains(kCacheAllowed))
        return std::optional<CachedSite>();
    CachedSite site;
    // Any value but "1", including an empty one, reads as not allowed.
    site.allowed = values.value(kCacheAllowed) == QLatin1String("1");
    site.codeKey = QByteArray::fromHex(values.value(kCacheCodeKey).toLatin1());
    site.cachedAt = QDateTime::fromString(values.value(kCacheTime), Qt::ISODate);
    site.watchList = watchListOf(values.value(kCacheWatchList));
    return std::optional<CachedSite>(site);
}

} // namespace kest
