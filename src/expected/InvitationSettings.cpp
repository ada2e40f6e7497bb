/*
 * Reads and writes the three invitation settings, kept as name/value rows in kest_site_setting.
 * read turns the rows into InvitationMailSettings. write compares the wanted settings with a fresh
 * read. For each setting that differs, it replaces the row and appends an audit entry through the
 * same query. A setting that is off, or an empty address, is kept as no row at all.
 */
#include "expected/InvitationSettings.h"

#include "audit/AuditTrail.h"
#include "data/Connection.h"
#include "data/Transaction.h"
#include "data/Values.h"

#include <QHash>

namespace kest {

namespace {

const QString kMailVisitorName = QStringLiteral("invitation_mail");
const QString kSiteAddressName = QStringLiteral("site_address");
const QString kArrivalNoticeName = QStringLiteral("arrival_notice");
const QString kOn = QStringLiteral("on");

const QString kSelectSettings =
    QStringLiteral("select name, value from kest_site_setting where name in (?, ?, ?)");
const QString kDeleteSetting = QStringLiteral("delete from kest_site_setting where name = ?");
const QString kInsertSetting =
    QStringLiteral("insert into kest_site_setting (name, value) values (?, ?)");

// Gives the words for the audit entry, so turning mail on records "off -> on".
QString onOff(bool on) { return on ? kOn : QStringLiteral("off"); }

} // namespace

InvitationSettings::InvitationSettings(QSqlDatabase db, QString user)
    : m_db(std::move(db))
    , m_user(std::move(user))
{
}

DbResult<InvitationMailSettings> InvitationSettings::read() const
{
    const auto rows =
        queryRows(m_db, kSelectSettings, {kMailVisitorName, kSiteAddressName, kArrivalNoticeName},
                  [](const QSqlQuery &query) {
                      return std::pair(textFromSql(query.value(0)), textFromSql(query.value(1)));
                  });
    if (!rows.ok())
        return rows.status();
    InvitationMailSettings settings;
    // Rows of other names are ignored, and a missing row leaves the default: off, or an empty
    // address. Only the text "on", after trimming, switches a flag on; any other value reads as
    // off.
    for (const auto &[name, value] : rows.value) {
        if (name == kMailVisitorName)
            settings.mailVisitor = value.trimmed() == kOn;
        else if (name == kSiteAddressName)
            settings.siteAddress = value;
        else if (name == kArrivalNoticeName)
            settings.notifyHostOnArrival = value.trimmed() == kOn;
    }
    return settings;
}

DbStatus InvitationSettings::write(const InvitationMailSettings &settings) const
{
    // The address is trimmed and cut to kLongestAddress characters before it is compared or
    // stored.
    const QString address = settings.siteAddress.trimmed().left(kLongestAddress);
    return changeWithReconnect(m_db, Rerun::BeforeCommit, [&](QSqlQuery &query) -> DbStatus {
        // The stored values are read inside the change, so each change text describes the value
        // actually being replaced.
        const auto before = read();
        if (!before.ok())
            return before.status();
        struct Item
        {
            QString name;
            QString value; // empty: not set
            QString subject;
            QString change; // empty: unchanged
        };
        const InvitationMailSettings &was = before.value;
        // A changed address is logged only as "changed", never with its text. A flag turned off is
        // written as an empty value, which leaves no row.
        const QList<Item> items = {
            {kMailVisitorName, settings.mailVisitor ? kOn : QString(),
             QStringLiteral("invitation mail"),
             was.mailVisitor == settings.mailVisitor
                 ? QString()
                 : QStringLiteral("%1 -> %2")
                       .arg(onOff(was.mailVisitor), onOff(settings.mailVisitor))},
            {kSiteAddressName, address, QStringLiteral("site address"),
             was.siteAddress == address ? QString() : QStringLiteral("changed")},
            {kArrivalNoticeName, settings.notifyHostOnArrival ? kOn : QString(),
             QStringLiteral("arrival notice"),
             was.notifyHostOnArrival == settings.notifyHostOnArrival
                 ? QString()
                 : QStringLiteral("%1 -> %2")
                       .arg(onOff(was.notifyHostOnArrival), onOff(settings.notifyHostOnArrival))},
        };
        for (const Item &item : items) {
            if (item.change.isEmpty())
                continue;
            // Each changed setting is deleted and, when it has a value, inserted again. Any
            // failing statement returns its status and stops the remaining items.
            if (const DbStatus removed = runStatement(query, kDeleteSetting, {item.name});
                !removed.ok())
                return removed;
            if (!item.value.isEmpty()) {
                if (const DbStatus stored =
                        runStatement(query, kInsertSetting, {item.name, item.value});
                    !stored.ok())
                    return stored;
            }
            if (const DbStatus audited = AuditTrail(m_db).append(
                    query, {m_user, AuditAction::SettingsChanged, item.subject, item.change});
                !audited.ok())
                return audited;
        }
        return DbStatus();
    });
}

} // namespace kest
