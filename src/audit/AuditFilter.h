#pragma once

#include "audit/AuditTrail.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kest {

// Which entries of the audit trail are shown: each condition left empty lets every entry
// through.
struct AuditFilter
{
    QDate from; // the first day (the desk's local time), inclusive
    QDate to; // the last day, inclusive
    QString user; // the user name, whatever its letter case
    QString action; // an action's name as stored (auditActionName)
    QString passNumber; // the subject of the entries about this gate pass

    bool accepts(const AuditEntry &entry) const;
};

// The entries the filter lets through, in the order given.
QList<AuditEntry> filteredEntries(const QList<AuditEntry> &entries, const AuditFilter &filter);

// The day of an entry's time in the desk's local time; invalid when the time is unreadable.
QDate localDayOf(const AuditEntry &entry);

// What Verify found, in a sentence for the user.
QString describeCheck(const AuditCheck &check);

} // namespace kest
