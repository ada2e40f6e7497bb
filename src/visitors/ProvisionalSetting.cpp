/*
 * Reads and writes the site-wide switch for provisional passes as one row of kest_site_setting,
 * and copies it with the pass-code key and the watch list into the desk's journal. setAllowed
 * replaces the row and audits the old and new value in one change; cacheOnDesk reads the server
 * while it answers, so the desk can decide later without one.
 */
#include "visitors/ProvisionalSetting.h"

#include "audit/AuditTrail.h"
#include "data/Transaction.h"
#include "data/Values.h"
#include "privacy/WatchList.h"
#include "visitors/PassCode.h"
#include "visitors/ProvisionalJournal.h"

namespace kest {

namespace {

const QString kSettingName = QStringLiteral("provisional_passes");
const QString kSelectSetting = QStringLiteral("select value from kest_site_setting where name = ?");
const QString kDeleteSetting = QStringLiteral("delete from kest_site_setting where name = ?");
const QString kInsertSetting =
    QStringLiteral("insert into kest_site_setting (name, value) values (?, ?)");

} // namespace

ProvisionalSetting::ProvisionalSetting(QSqlDatabase db, QString user)
    : m_db(std::move(db))
    , m_user(std::move(user))
{
}

QString ProvisionalSetting::textOf(bool allowed)
{
    return allowed ? QStringLiteral("on") : QStringLiteral("off");
}

DbResult<bool> ProvisionalSetting::allowed() const
{
    // No row or any text other than "on" after trimming gives false: " on " is on, "On" is off.
    const auto stored = queryFirstRow(m_db, kSelectSetting, {kSettingName},
                                      [](const QSqlQuery &query) { return query.value(0); });
    if (!stored.ok())
        return stored.status();
    // Anything but "on" leaves it off.
    return stored.value && textFromSql(*stored.value).trimmed() == textOf(true);
}

DbStatus ProvisionalSetting::setAllowed(bool allowed) const
{
    // Delete then insert, so exactly one row is left whether or not one existed; the old value is
    // read first so the audit entry shows what was replaced.
    return changeWithReconnect(m_db, Rerun::BeforeCommit, [&](QSqlQuery &query) -> DbStatus {
        const auto before = this->allowed();
        if (!before.ok())
            return before.status();
        if (const DbStatus removed = runStatement(query, kDeleteSetting, {kSettingName});
            !removed.ok())
            return removed;
        if (const DbStatus stored =
                runStatement(query, kInsertSetting, {kSettingName, textOf(allowed)});
            !stored.ok())
            return stored;
        return AuditTrail(m_db).append(
            query,
            {m_user, AuditAction::SettingsChanged, QStringLiteral("provisional passes"),
             QStringLiteral("%1 -> %2").arg(textOf(before.value), textOf(allowed))});
    });
}

DbStatus ProvisionalSetting::cacheOnDesk(ProvisionalJournal &journal, const QDateTime &now) const
{
    const auto allowedNow = allowed();
    if (!allowedNow.ok())
        return allowedNow.status();
    // A site where passes are off is cached too, with no key and no watch list, so the desk keeps
    // the off state as well.
    CachedSite site;
    site.allowed = allowedNow.value;
    site.cachedAt = now;
    // The key is only needed (and only kept) where provisional passes are allowed.
    if (site.allowed) {
        const auto code = PassCode::ofDatabase(m_db);
        // Any failed read returns before cacheSite, so the journal keeps its previous copy rather
        // than a partial one.
        if (!code.ok())
            return code.status();
        site.codeKey = code.value.key();
        // The watch list goes with it: a provisional pass is checked against this copy.
        const auto watchList = WatchListStore(m_db).entries();
        if (!watchList.ok())
            return watchList.status();
        site.watchList = watchList.value;
    }
    return journal.cacheSite(site);
}

} // namespace kest
