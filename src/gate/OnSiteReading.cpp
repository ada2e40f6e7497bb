#include "gate/OnSiteReading.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/Logging.h"
#include "gate/OnSiteCopy.h"
#include "visitors/ProvisionalJournal.h"

#include <QFileInfo>
#include <QHash>

namespace kest {

namespace {

QString joinedName(const VisitEntry &visit)
{
    QStringList parts;
    for (const QString &part : {visit.firstName, visit.middleName, visit.lastName}) {
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    }
    return parts.join(QLatin1Char(' '));
}

// A provisional pass as the list shows it. The host and department are those of a pass in the
// copy for the same employee: the masters cannot be read while no server answers.
OnSitePass listed(const ProvisionalPass &provisional,
                  const QHash<QString, const OnSitePass *> &byEmployee)
{
    OnSitePass pass;
    pass.provisionalNumber = provisional.provisionalNumber;
    pass.visitorName = joinedName(provisional.visit);
    pass.company = provisional.visit.company;
    pass.employeeId = provisional.visit.employeeId.trimmed();
    if (const OnSitePass *same = byEmployee.value(pass.employeeId.toLower())) {
        pass.host = same->host;
        pass.department = same->department;
    }
    pass.meetingDate = provisional.visit.meetingDate;
    pass.timeIn = provisional.visit.timeIn;
    for (const CarriedItem &item : provisional.items) {
        const QString serial = item.serial.trimmed();
        const QString description = item.description.trimmed();
        if (serial.isEmpty() && description.isEmpty())
            continue;
        pass.items << (serial.isEmpty() ? description
                                        : QStringLiteral("%1 (%2)").arg(description, serial));
    }
    return pass;
}

} // namespace

QString OnSiteList::caption() const
{
    if (!fromCopy())
        return {};
    return tr("as of %1, database server unreachable")
        .arg(copiedAt.time().toString(QStringLiteral("HH:mm")));
}

OnSiteReading::OnSiteReading(QSqlDatabase db, QString copyPath, QString journalPath)
    : m_db(std::move(db))
    , m_copyPath(copyPath.isEmpty() ? OnSiteCopy::defaultPath() : std::move(copyPath))
    , m_journalPath(journalPath.isEmpty() ? ProvisionalJournal::defaultPath()
                                          : std::move(journalPath))
{
}

DbResult<OnSiteList> OnSiteReading::read(const QDateTime &now) const
{
    const auto read = OnSite(m_db).passes();
    // Only a server can be away; a desk on its own database file keeps no copy.
    const bool server = m_db.isValid() && Database::backendOf(m_db) == Backend::PostgreSQL;
    if (!read.ok()) {
        if (server && isConnectionLost(read.error))
            return fromCopy(read.error);
        return read.status();
    }
    if (server) {
        OnSiteCopy copy(m_copyPath);
        QString failure = copy.open();
        if (failure.isEmpty()) {
            if (const DbStatus kept = copy.keep({read.value, now}); !kept.ok())
                failure = kept.error.text();
        }
        if (!failure.isEmpty())
            qCWarning(lcDb).noquote()
                << "the desk's copy of who is on site was not kept:" << failure;
    }
    return OnSiteList{read.value, {}};
}

DbResult<OnSiteList> OnSiteReading::fromCopy(const QSqlError &unreachable) const
{
    // Never read from a server: nothing to show but the failure.
    if (!QFileInfo::exists(m_copyPath))
        return DbStatus(unreachable);
    OnSiteCopy copy(m_copyPath);
    if (const QString failure = copy.open(); !failure.isEmpty()) {
        qCWarning(lcDb).noquote() << "the desk's copy of who is on site cannot be read:" << failure;
        return DbStatus(unreachable);
    }
    const auto last = copy.last();
    if (!last.ok() || !last.value)
        return DbStatus(unreachable);
    OnSiteList list{last.value->passes, last.value->readAt};

    // A desk that never issued a provisional pass keeps no journal: none is made here.
    if (QFileInfo::exists(m_journalPath)) {
        ProvisionalJournal journal(m_journalPath, ProvisionalJournal::localDeskName());
        const QString failure = journal.open();
        const auto waiting = failure.isEmpty()
            ? journal.waiting()
            : DbResult<QList<ProvisionalPass>>(makeError(failure));
        // The copy is still shown: an evacuation list without them is better than none.
        if (!waiting.ok())
            qCWarning(lcDb).noquote()
                << "the desk's provisional passes cannot be read:" << waiting.error.text();
        QHash<QString, const OnSitePass *> byEmployee;
        for (const OnSitePass &pass : std::as_const(list.passes)) {
            if (!pass.employeeId.isEmpty() && !pass.host.isEmpty())
                byEmployee.insert(pass.employeeId.toLower(), &pass);
        }
        QList<OnSitePass> provisional;
        for (const ProvisionalPass &pass : std::as_const(waiting.value)) {
            if (!pass.timeOut)
                provisional << listed(pass, byEmployee);
        }
        list.passes << provisional;
    }
    OnSite::sortForList(list.passes);
    return list;
}

} // namespace kest
