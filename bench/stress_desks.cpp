// Several desks issuing gate passes on one database at once, each a process of its own, as a
// site runs them. Prints the rows stored, the distinct numbers, the gaps between them, the
// passes that failed, whether the audit trail's chain verifies with one entry for each pass,
// and the time taken. Exits 0 only when everything adds up.
//
//   kest_stress --database PATH|URL [--desks N] [--passes M]
#include "audit/AuditFilter.h"
#include "audit/AuditTrail.h"
#include "data/Database.h"
#include "visitors/VisitStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTextStream>

using namespace kest;

namespace {

VisitEntry visitOf(int desk, int pass)
{
    VisitEntry visit;
    visit.firstName = QStringLiteral("Desk%1").arg(desk);
    visit.lastName = QStringLiteral("Visitor%1").arg(pass);
    visit.address = QStringLiteral("%1 Harbour Road").arg(pass);
    visit.company = QStringLiteral("Stress Test Ltd");
    visit.telephone = QString::number(9800000000LL + pass);
    visit.employeeId = QStringLiteral("E1");
    visit.purpose = QStringLiteral("Official");
    visit.meetingDate = QDate::currentDate();
    visit.timeIn = QTime::currentTime();
    return visit;
}

// One desk: issues `passes` passes and prints how many failed; the first failure's text goes
// to standard error.
int runDesk(const QString &location, int desk, int passes)
{
    const Database::Opened opened =
        Database::open(DatabaseLocation::parse(location), QStringLiteral("desk"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!opened.ok()) {
        err << "desk " << desk << ": " << opened.error << Qt::endl;
        out << passes << Qt::endl;
        return 1;
    }
    const VisitStore store(opened.db);
    int failures = 0;
    for (int pass = 1; pass <= passes; ++pass) {
        const auto issued = store.issue(visitOf(desk, pass));
        if (!issued.ok()) {
            if (failures == 0)
                err << "desk " << desk << ": " << issued.error.text() << Qt::endl;
            ++failures;
        }
    }
    out << failures << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Desks issuing gate passes at once."));
    parser.addHelpOption();
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("SQLite file or postgresql:// URL."),
                                      QStringLiteral("location"));
    const QCommandLineOption desks(QStringLiteral("desks"), QStringLiteral("Desks (processes)."),
                                   QStringLiteral("n"), QStringLiteral("8"));
    const QCommandLineOption passes(QStringLiteral("passes"), QStringLiteral("Passes per desk."),
                                    QStringLiteral("m"), QStringLiteral("1000"));
    const QCommandLineOption desk(QStringLiteral("desk"), QStringLiteral("Run as this desk."),
                                  QStringLiteral("number"));
    parser.addOptions({database, desks, passes, desk});
    parser.process(app);
    const QString location = parser.value(database);
    if (location.isEmpty()) {
        QTextStream(stderr) << "kest_stress: --database is needed" << Qt::endl;
        return 64;
    }
    const int passCount = parser.value(passes).toInt();
    if (parser.isSet(desk))
        return runDesk(location, parser.value(desk).toInt(), passCount);

    const int deskCount = parser.value(desks).toInt();
    QElapsedTimer timer;
    timer.start();
    QList<QProcess *> running;
    for (int n = 1; n <= deskCount; ++n) {
        auto *process = new QProcess(&app);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--database"), location, QStringLiteral("--passes"),
                        QString::number(passCount), QStringLiteral("--desk"), QString::number(n)});
        running << process;
    }
    int failures = 0;
    QTextStream err(stderr);
    for (QProcess *process : std::as_const(running)) {
        process->waitForFinished(-1);
        bool ok = false;
        const int failed = process->readAllStandardOutput().trimmed().toInt(&ok);
        failures += ok ? failed : passCount;
        const QByteArray problems = process->readAllStandardError();
        if (!problems.isEmpty())
            err << problems;
    }
    const double seconds = timer.elapsed() / 1000.0;

    const Database::Opened opened =
        Database::open(DatabaseLocation::parse(location), QStringLiteral("check"));
    if (!opened.ok()) {
        err << opened.error << Qt::endl;
        return 2;
    }
    QSqlQuery query(opened.db);
    if (!query.exec(QStringLiteral(
            "select count(*), count(distinct gatepass_num), min(gatepass_num), "
            "max(gatepass_num) from visitor_information where first_name like 'Desk%'"))
        || !query.next()) {
        err << "the stored passes could not be counted" << Qt::endl;
        return 2;
    }
    const qint64 rows = query.value(0).toLongLong();
    const qint64 distinct = query.value(1).toLongLong();
    const qint64 gaps =
        rows == 0 ? 0 : query.value(3).toLongLong() - query.value(2).toLongLong() + 1 - distinct;
    // Each pass stored has its one entry, and the desks' entries form one unbroken chain.
    if (!query.exec(QStringLiteral("select count(*) from kest_audit a join visitor_information v "
                                   "on a.subject = cast(v.gatepass_num as text) "
                                   "where a.action = 'pass issued' and v.first_name like 'Desk%'"))
        || !query.next()) {
        err << "the audit entries could not be counted" << Qt::endl;
        return 2;
    }
    const qint64 passEntries = query.value(0).toLongLong();
    const auto chain = AuditTrail(opened.db).verify();
    if (!chain.ok()) {
        err << "the audit trail could not be read: " << chain.error.text() << Qt::endl;
        return 2;
    }
    QTextStream out(stdout);
    out << "desks " << deskCount << ", passes per desk " << passCount << Qt::endl
        << "rows " << rows << ", distinct numbers " << distinct << ", duplicates "
        << rows - distinct << ", gaps " << gaps << ", failures " << failures << Qt::endl
        << "audit trail: " << chain.value.entries << " entries read, " << passEntries
        << " for these passes; " << describeCheck(chain.value) << Qt::endl
        << "time " << QString::number(seconds, 'f', 1) << " s, "
        << QString::number(rows / seconds, 'f', 0) << " passes/s" << Qt::endl;
    const bool clean = failures == 0 && rows == qint64(deskCount) * passCount && distinct == rows
        && gaps == 0 && passEntries == rows && chain.value.intact();
    return clean ? 0 : 1;
}
