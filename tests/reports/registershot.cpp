// Development aid: the pass register of a morning in its report window (a reprint, a void, an
// import renumbered, a number missing), saved as a PNG (the README's picture).
//   QT_QPA_PLATFORM=offscreen build/tests/reports/kest_registershot docs/pass-register.png
#include "desk/Style.h"
#include "reports/PassRegister.h"
#include "reports/ReportWindow.h"
#include "support/TestDesk.h"
#include "visitors/GatePassIssue.h"
#include "visitors/PassRecords.h"

#include <QApplication>

using namespace kest;

// Seeds one department and employee E1, then issues six passes a second apart through
// GatePassIssue, recording each slip as printed. Forty seconds in, it reprints pass 2, voids pass
// 3 and times out pass 1. Pass 5's visit is then deleted and pass 6 is marked as imported from an
// old number. The register for numbers 1 to 7 is built at start plus 120 seconds, shown in a
// ReportWindow and grabbed to the PNG named in argv[1]. The exit code is 64 without a path, 1 if
// any step or the save fails, and 0 otherwise.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    applyDeskStyle(app);
    if (argc < 2) {
        qWarning("usage: kest_registershot OUT.png");
        return 64;
    }
    test::TestDesk desk;
    const Session session{true, QStringLiteral("DESK")};
    desk.database.exec(
        QStringLiteral("insert into dept_mast (dept_code, dept_name) values ('FIN', 'Finance')"));
    desk.database.exec(QStringLiteral(
        "insert into empmast (emp_id, first_name, last_name, dept_code) values ('E1', 'Ravi', "
        "'Nair', 'FIN')"));
    GatePassIssue issue(desk.ctx.db, desk.clock, session);
    // The trail keeps the database's own clock: the desk's clock runs from now, so the times
    // shown agree.
    const QDateTime start = QDateTime::currentDateTime();
    const QStringList visitors = {QStringLiteral("Priya"), QStringLiteral("Anand"),
                                  QStringLiteral("Meena"), QStringLiteral("Arun"),
                                  QStringLiteral("Leela"), QStringLiteral("Kiran")};
    for (int i = 0; i < visitors.size(); ++i) {
        // Each pass gets its own second from start, so the trail's times follow the loop order,
        // Priya first and Kiran last.
        desk.clock.set(start.addSecs(i));
        VisitForm form;
        form.firstName = visitors.at(i);
        form.lastName = QStringLiteral("Menon");
        form.company = QStringLiteral("Sunrise Traders");
        // Telephone and card differ per visitor: for i = 3 they are 04842345673 and 4.
        form.telephone = QStringLiteral("0484234567%1").arg(i);
        form.address = QStringLiteral("12 Lake Road");
        form.cardNumber = QStringLiteral("%1").arg(i + 1);
        form.purpose = QStringLiteral("Official");
        form.employeeFirstName = QStringLiteral("Ravi");
        form.employeeLastName = QStringLiteral("Nair");
        form.email = QStringLiteral("ravi.nair@example.com");
        form.departmentName = QStringLiteral("Finance");
        form.employeeId = QStringLiteral("E1");
        const auto issued = issue.issue(form);
        // Recording the print gives every issued number one printed entry; any failure ends the
        // program with 1.
        if (!issued.ok() || !issue.recordPrinted(issued.value.slip, std::nullopt).ok())
            return 1;
    }
    const PassRecords records(desk.ctx.db, desk.clock, session);
    desk.clock.set(start.addSecs(40));
    // The reprint and the void are stamped at start plus 40 seconds, while pass 1's time out is
    // given as start plus 95 seconds.
    if (!records.reprint(2, [](const GatePassSlip &) { return true; }).ok()
        || !records.voidPass(3, QStringLiteral("visitor turned back at the gate")).ok()
        || !VisitStore(desk.ctx.db).recordTimeOut(1, start.addSecs(95).time(), {}).ok())
        return 1;
    // Removing the visit leaves number 5 without one, and number 7 is past the six issued, so the
    // register has numbers no visit holds.
    desk.database.exec(QStringLiteral("delete from visitor_information where gatepass_num = 5"));
    // Marks pass 6 as imported from the old number 1187, dated the day before start.
    desk.database.exec(QStringLiteral("insert into kest_pass_imported (gatepass_num, "
                                      "legacy_number, imported_on) values (6, '1187', ?)"),
                       {start.date().addDays(-1).toString(Qt::ISODate)});

    const auto entries = PassRegister(desk.ctx.db).entries(1, 7);
    if (!entries.ok())
        return 1;
    ReportWindow window(PassRegister::report(entries.value, 1, 7, start.addSecs(120)),
                        desk.messenger);
    window.resize(1180, 720);
    window.show();
    // Lets the shown window lay out and paint before it is grabbed.
    QApplication::processEvents();
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
