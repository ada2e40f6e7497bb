#pragma once

#include "data/Sql.h"

#include <QCoreApplication>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

namespace kest {

class Clock;
class ProvisionalJournal;

// A provisional pass as it was stored on the server.
struct NumberedPass
{
    QString provisionalNumber;
    qint64 gatePassNumber = 0;
};

// Sends a desk's journal of provisional passes to the server once it answers again, in the
// order they were issued: each pass gets its real number at that moment (the stored maximum
// plus one, through VisitStore as every pass does), the pair provisional -> real is stored and
// audited, and the items and time out recorded on the provisional pass follow. A pass leaves
// the journal only after all of that was committed; its issue token and the unique provisional
// number make sending it again (after a crash, or a second desk's sync) store nothing twice.
class ProvisionalSync
{
    Q_DECLARE_TR_FUNCTIONS(ProvisionalSync)
public:
    // `user`: who is named in the audit entries of the passes sent.
    ProvisionalSync(QSqlDatabase db, ProvisionalJournal &journal, const Clock &clock,
                    QString user = {});

    // Sends every pass of the journal; stops at the first failure (the passes sent until then
    // are numbered and out of the journal, the rest wait for the next try). The passes sent;
    // `sent` hears of each as soon as it left the journal.
    DbResult<QList<NumberedPass>> sendJournal(
        const std::function<void(const NumberedPass &)> &sent = {});

    // The real pass of a provisional number (its letter case ignored), once it was sent.
    static DbResult<std::optional<qint64>> realNumberOf(const QSqlDatabase &db,
                                                        const QString &provisionalNumber);

private:
    DbStatus recordPair(const QString &provisionalNumber, qint64 gatePassNumber) const;

    QSqlDatabase m_db;
    ProvisionalJournal &m_journal;
    const Clock &m_clock;
    QString m_user;
};

} // namespace kest
