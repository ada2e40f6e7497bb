// Development aid: Admin > Audit Trail over a morning's entries, saved as a PNG (the README's
// picture). The entries are recorded through the desk's own stores.
//   QT_QPA_PLATFORM=offscreen build/tests/audit/kest_auditshot docs/audit-trail.png
#include "audit/AuditTrail.h"
#include "desk/Session.h"
#include "desk/Style.h"
#include "devices/DevicePathStore.h"
#include "gate/GateExit.h"
#include "reports/AuditTrailWindow.h"
#include "support/TestDesk.h"
#include "visitors/VisitStore.h"

#include <QApplication>
#include <QTableWidget>

using namespace kest;

// Builds a test desk and records a short run of audit entries through the desk's own stores:
// sign-ins and sign-offs, a failed sign-in, a scanner path change, three issued passes and one
// exit. It then opens the audit trail window over that database and saves a grab of it to the file
// named by the first argument. It returns 64 without an argument, 1 if any recording or the save
// fails, and 0 otherwise; the recordings are chained with && so the first failure skips the rest.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    applyDeskStyle(app);
    if (argc < 2) {
        qWarning("usage: kest_auditshot OUT.png");
        return 64;
    }
    test::TestDesk desk;
    desk.clock.set(QDateTime::currentDateTime()); // the entries' day
    const QString guard = QStringLiteral("ASHA");
    const QString chief = QStringLiteral("CHIEF");
    const AuditTrail trail(desk.ctx.db);
    bool ok = trail.record({chief, AuditAction::Login, chief, {}}).ok()
        && DevicePathStore(desk.ctx.db, chief)
               .setProgramPath(DeviceProgram::CardScanner, QStringLiteral("/opt/scanner/scan"))
               .ok()
        && trail.record({chief, AuditAction::Logoff, chief, {}}).ok()
        && trail
               .record({QStringLiteral("Asha"), AuditAction::LoginFailed, QStringLiteral("Asha"),
                        QStringLiteral("wrong password")})
               .ok()
        && trail.record({guard, AuditAction::Login, guard, {}}).ok();
    VisitEntry visit;
    visit.firstName = QStringLiteral("Ravi");
    visit.lastName = QStringLiteral("Shah");
    visit.company = QStringLiteral("Acme Tools");
    visit.employeeId = QStringLiteral("E1");
    visit.purpose = QStringLiteral("Official");
    visit.meetingDate = desk.clock.today();
    visit.timeIn = QTime(9, 15);
    // The same visit issued three times gives three passes; the loop stops at the first failure.
    for (int i = 0; i < 3 && ok; ++i)
        ok = VisitStore(desk.ctx.db, guard).issue(visit).ok();
    // The clock moves to 11:40 on the same day, so the exit comes after the 09:15 time in.
    desk.clock.set(QDateTime(desk.clock.today(), QTime(11, 40)));
    ok = ok && GateExit(desk.ctx.db, desk.clock, Session{true, guard}).recordExit(2, {}).ok();
    if (!ok) {
        qWarning("the entries could not be recorded");
        return 1;
    }
    AuditTrailWindow *window = openAuditTrail(desk.ctx, nullptr);
    window->resize(1100, 420);
    // A fixed number of event rounds lets queued work such as layout run before the grab.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const bool saved = window->grab().save(QString::fromLocal8Bit(argv[1]));
    delete window;
    return saved ? 0 : 1;
}
