#pragma once

#include "data/Sql.h"
#include "reports/Report.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <optional>

namespace kest {

// One gate pass number as the register shows it.
struct PassRegisterEntry
{
    qint64 gatePassNumber = 0;
    bool stored = false; // false: no visit holds the number ("missing")
    // The trail's "pass issued" entry, else the visit's date and time in. A missing number the
    // trail names was issued and its visit removed afterwards: the entry says when and where.
    QDateTime issuedAt;
    QString desk; // empty for a pass from before the trail
    QString user;
    QList<QDateTime> printed; // the first slip, each time it was printed or saved
    QList<QDateTime> reprinted; // each copy, in copy order
    std::optional<QDateTime> voidedAt;
    QString voidedBy;
    QString voidReason;
    std::optional<QTime> timedOut;
    std::optional<QDate> closedByDesk;
    bool imported = false; // stored by the import under a new number
    QString importedFrom; // the number the old desk's file gave it; empty: none
    QString provisionalNumber; // issued during an outage under this number; empty: not
};

// Report > Pass Register: every number of a range, whether a visit holds it or not, with how it
// was issued (the audit trail), printed and printed again, voided, timed out, closed by the
// desk, still open, imported under a new number, or issued during an outage under a provisional
// number. A number no visit holds is missing: a
// register with no missing number shows no pass was issued off the books or removed.
class PassRegister
{
    Q_DECLARE_TR_FUNCTIONS(PassRegister)
public:
    explicit PassRegister(QSqlDatabase db);

    // The most numbers one register lists.
    static constexpr qint64 kMaxNumbers = 100000;

    DbResult<QList<PassRegisterEntry>> entries(qint64 from, qint64 to) const;

    // The register as printed: one row per number, the missing ones in red.
    static Report report(const QList<PassRegisterEntry> &entries, qint64 from, qint64 to,
                         const QDateTime &madeAt);
    // The status column of an entry: "missing", "void", "open", "timed out 10:20:30" ...
    static QString statusOf(const PassRegisterEntry &entry);

private:
    QSqlDatabase m_db;
};

} // namespace kest
