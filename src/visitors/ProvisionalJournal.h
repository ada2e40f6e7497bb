#pragma once

#include "data/ItemStore.h"
#include "data/Sql.h"
#include "privacy/WatchList.h"
#include "visitors/VisitStore.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace kest {

// A pass issued by this desk while no database server answered: the whole entry as "Gate Pass"
// would have stored it, under a provisional number, with what happened to it until the desk
// sent it to the server.
struct ProvisionalPass
{
    QString provisionalNumber; // "P-<desk>-<n>"
    qint64 issueToken = 0; // the token the real pass is stored under: a resend finds it
    VisitEntry visit; // its date and time in are those of the provisional issue
    std::optional<int> itemTotal; // none: no items recorded
    QList<CarriedItem> items; // the slots as typed, empty ones included
    std::optional<QTime> timeOut; // none: the visitor is still inside
    QStringList returnedSerials; // the items that left with the visitor at the time out
    // The watch-list match the desk let through for this visitor, for the audit entry the
    // real pass gets when it is sent.
    std::optional<QString> watchListOverride;
};

// What the desk last read of the site while a server answered.
struct CachedSite
{
    bool allowed = false; // the site allows provisional passes
    QByteArray codeKey; // the key of the pass codes, for the provisional pass's code
    QDateTime cachedAt;
    // The site's watch list as it was read with the setting; none: no copy, and then no
    // provisional pass is offered (a visitor it would stop must not pass unchecked).
    std::optional<QList<WatchListEntry>> watchList;
};

// The desk's own journal of provisional passes: a SQLite file in the user's data folder,
// readable by its owner only, in write-ahead logging with full synchronous commits, so a
// provisional pass the desk printed survives a crash or a power cut until it is sent. The
// provisional numbers count per desk and never repeat, also after the journal was sent.
class ProvisionalJournal
{
    Q_DECLARE_TR_FUNCTIONS(ProvisionalJournal)
public:
    // `desk`: the name in the provisional numbers (the host name, localDeskName()).
    ProvisionalJournal(QString path, QString desk);
    ~ProvisionalJournal();
    ProvisionalJournal(const ProvisionalJournal &) = delete;
    ProvisionalJournal &operator=(const ProvisionalJournal &) = delete;

    // outage-journal.sqlite in the user's data folder.
    static QString defaultPath();
    // The desk's host name, as the audit trail names the desk.
    static QString localDeskName();

    // Opens the file, creating it (owner-only) and its tables when missing. Empty on success,
    // the reason otherwise.
    QString open();
    bool isOpen() const { return m_db.isOpen(); }
    QString path() const { return m_path; }
    QString desk() const { return m_desk; }

    // Stores a provisional pass for `visit` under this desk's next provisional number.
    DbResult<ProvisionalPass> issue(const VisitEntry &visit);
    // The same, under the token the entry already had: an entry whose "Gate Pass" lost its
    // commit may have been stored after all, and sending the journal then finds that pass
    // instead of storing a second one.
    // `watchListOverride`: the watch-list match the desk let through, audited with the real
    // pass. The visit's expected visit, if any, is marked arrived when the pass is sent.
    DbResult<ProvisionalPass> issue(const VisitEntry &visit, qint64 issueToken,
                                    const std::optional<QString> &watchListOverride = {});
    // The items carried on a provisional pass; a second call replaces them.
    DbStatus recordItems(const QString &provisionalNumber, const QList<CarriedItem> &slots,
                         int total);
    // The time out of a provisional pass and the items that left with the visitor.
    DbStatus recordTimeOut(const QString &provisionalNumber, const QTime &timeOut,
                           const QStringList &returnedSerials);

    // The provisional pass of this number, if the journal still holds it.
    DbResult<std::optional<ProvisionalPass>> pass(const QString &provisionalNumber) const;
    // Every provisional pass not yet sent, in the order issued.
    DbResult<QList<ProvisionalPass>> waiting() const;
    // The pass was stored on the server (its commit confirmed): it leaves the journal.
    DbStatus remove(const QString &provisionalNumber);
    // The same for a pass stored on the server as `sent` holds it: it leaves the
    // journal. False (and kept) when a time out was recorded at the gate since `sent` was read:
    // that has to follow it first.
    DbResult<bool> removeSent(const ProvisionalPass &sent);

    // Keeps what the desk read of the site (in this owner-only file), replacing the last copy.
    DbStatus cacheSite(const CachedSite &site);
    // The last copy kept; none when the desk never had one.
    DbResult<std::optional<CachedSite>> cachedSite() const;

    // Whether a text has the shape of a provisional number (its letter case ignored).
    static bool looksLikeProvisionalNumber(const QString &text);

private:
    DbResult<QList<ProvisionalPass>> read(const QString &where, const QVariantList &values) const;

    QString m_path;
    QString m_desk;
    QString m_connectionName;
    QSqlDatabase m_db;
};

} // namespace kest
