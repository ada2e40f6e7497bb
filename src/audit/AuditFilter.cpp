/*
 * Decides which audit entries a filter lets through and turns a verification result into a
 * sentence for the user. accepts tests the date, user, action and pass number conditions in turn
 * and rejects at the first one that fails. filteredEntries keeps the accepted entries in their
 * given order. The local tr translates in the kest::AuditFilter context, so %n plurals work
 * without a QObject.
 */
#include "audit/AuditFilter.h"

#include <QCoreApplication>
#include <QDateTime>

namespace kest {

namespace {

QString tr(const char *text, int n = -1)
{
    // Passing n lets the translation pick the plural form for a %n text; -1 means no plural.
    return QCoreApplication::translate("kest::AuditFilter", text, nullptr, n);
}

// Entries whose subject is an employee id, a department code or a user name, never a pass.
bool namesNoPass(const QString &action)
{
    // "login" as a prefix also covers "login failed", whose subject is a user name.
    return action.startsWith(QLatin1String("employee "))
        || action.startsWith(QLatin1String("department "))
        || action.startsWith(QLatin1String("user ")) || action.startsWith(QLatin1String("login"))
        || action == QLatin1String("logoff");
}

} // namespace

QDate localDayOf(const AuditEntry &entry)
{
    // Stored times carry a trailing Z, so the conversion moves them into local time. An entry late
    // in the UTC day can fall on the next local day in a zone ahead of UTC.
    const QDateTime at = QDateTime::fromString(entry.recordedAt, Qt::ISODateWithMs);
    return at.isValid() ? at.toLocalTime().date() : QDate();
}

bool AuditFilter::accepts(const AuditEntry &entry) const
{
    if (from.isValid() || to.isValid()) {
        const QDate day = localDayOf(entry);
        // Once either bound is set, an entry with an unreadable time is left out rather than let
        // through.
        if (!day.isValid() || (from.isValid() && day < from) || (to.isValid() && day > to))
            return false;
    }
    // Only the filter's text is trimmed; the entry's user is compared as stored, ignoring letter
    // case.
    if (!user.trimmed().isEmpty() && entry.user.compare(user.trimmed(), Qt::CaseInsensitive) != 0)
        return false;
    // The action must match the stored name exactly, letter case included.
    if (!action.isEmpty() && entry.action != action)
        return false;
    if (!passNumber.trimmed().isEmpty()) {
        // Pass actions name the pass by its number.
        if (namesNoPass(entry.action))
            return false;
        bool number = false;
        const qint64 wanted = passNumber.trimmed().toLongLong(&number);
        bool isNumber = false;
        const qint64 subject = entry.subject.toLongLong(&isNumber);
        // Both sides are compared as integers, so a filter of 0042 matches a subject of 42. A
        // filter that is not a number rejects every entry.
        if (!number || !isNumber || subject != wanted)
            return false;
    }
    return true;
}

QList<AuditEntry> filteredEntries(const QList<AuditEntry> &entries, const AuditFilter &filter)
{
    QList<AuditEntry> shown;
    for (const AuditEntry &entry : entries) {
        if (filter.accepts(entry))
            shown.append(entry);
    }
    return shown;
}

QString describeCheck(const AuditCheck &check)
{
    switch (check.fault) {
    case AuditCheck::Fault::None:
        // The entry count is passed as n, so the sentence takes the right plural form.
        return tr("The audit trail is intact: %n entries verified.", int(check.entries));
    case AuditCheck::Fault::Changed:
        return tr("Entry %1 was changed: its content no longer gives its hash.").arg(check.seq);
    case AuditCheck::Fault::Removed:
        return tr("Entry %1 was removed: the trail goes on without it.").arg(check.seq);
    case AuditCheck::Fault::Inserted:
        return tr("Entry %1 was inserted: it does not follow on from the entry before.")
            .arg(check.seq);
    }
    // Reached only for a fault value outside the enum, and then the sentence is empty.
    return {};
}

} // namespace kest
