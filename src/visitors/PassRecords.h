#pragma once

#include "data/Sql.h"
#include "desk/Session.h"
#include "visitors/GatePassSlip.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

namespace kest {

class Clock;

// How a slip left the desk, as kest_pass_print names it.
namespace SlipMedium {
inline const QString Printer = QStringLiteral("printer");
inline const QString Pdf = QStringLiteral("pdf");
} // namespace SlipMedium

// A voided pass as stored: the visit stays, the pass no longer lets anyone in or out.
struct PassVoid
{
    qint64 gatePassNumber = 0;
    QDate voidedOn;
    QTime voidedAt;
    QString voidedBy;
    QString reason;
};

// The life of a stored pass after its issue: the slips printed or saved for it (the first,
// copy 0, and each reprint marked "COPY n") and its void. Each change is stored with its audit
// entry in one transaction.
class PassRecords
{
    Q_DECLARE_TR_FUNCTIONS(PassRecords)
public:
    // `session`: who does it, named in the stored rows and the audit entries; `desk`: this
    // desk's name in them.
    PassRecords(QSqlDatabase db, const Clock &clock, Session session, QString desk = {});

    // The slip of a stored pass as its first print showed it: the visit, the employee met and
    // the department, the items, the pass's code. The photo and the visitor card number are
    // not stored, so they are not on it. Nothing when no such pass is stored.
    DbResult<std::optional<GatePassSlip>> slipOf(qint64 gatePassNumber) const;

    // The first slip of a pass (copy 0) inside the caller's open transaction.
    static DbStatus appendFirstSlip(QSqlQuery &query, qint64 gatePassNumber, const QString &medium,
                                    const QDateTime &at, const QString &desk, const QString &user);

    // The first slip saved as a PDF file: copy 0 with its audit entry.
    DbStatus recordSavedAsPdf(qint64 gatePassNumber) const;

    enum class ReprintRefusal {
        NotStored,
        Voided,
        NotPrinted, // the printer could not be started: nothing is stored
    };
    // The pass printed again: the next copy number is taken and stored with its audit entry,
    // and `print` is given the slip marked with it while the transaction is open, so a copy
    // is stored exactly when it was printed. Returns the slip as printed.
    DbResult<GatePassSlip, ReprintRefusal> reprint(
        qint64 gatePassNumber, const std::function<bool(const GatePassSlip &)> &print) const;

    enum class VoidRefusal {
        NotStored,
        AlreadyVoid,
        NoReason,
        NotAllowed, // neither the administrator nor the user who issued it, that same day
    };
    // Marks the pass void with the reason, stored with its audit entry; the visit stays.
    DbResult<void, VoidRefusal> voidPass(qint64 gatePassNumber, const QString &reason) const;
    // Whether this session may void the pass: the administrator always, the user who issued
    // it (the trail's "pass issued" entry) on the day of the visit.
    DbResult<bool> mayVoid(qint64 gatePassNumber) const;
    // The void of a pass, if it was voided.
    DbResult<std::optional<PassVoid>> voidOf(qint64 gatePassNumber) const;
    // The user named in the pass's "pass issued" audit entry; empty when the trail has none.
    DbResult<QString> issuedBy(qint64 gatePassNumber) const;

    // "Gate pass N was voided on DATE."
    static QString voidedText(const PassVoid &voided);

private:
    QSqlDatabase m_db;
    const Clock &m_clock;
    Session m_session;
    QString m_desk;
};

} // namespace kest
