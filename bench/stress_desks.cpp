// Several desks issuing gate passes on one database at once, each a process of its own, as a
// site runs them. Prints the rows stored, the distinct numbers, the gaps between them, the
// passes that failed, whether the audit trail's chain verifies with one entry for each pass,
// and the time taken. Exits 0 only when everything adds up.
//
//   kest_stress --database PATH|URL [--desks N] [--passes M] [--failover COMMAND]
//
// With --failover the shell command runs once half of the passes are issued (it stops the
// primary server and promotes its standby); a desk that loses its server tries the same pass
// again, with the same token, as the desk's user would, until a server takes it. The figures
// then say how many acknowledged passes the new primary lost and how many visits it holds twice.
#include "audit/AuditFilter.h"
#include "audit/AuditTrail.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "visitors/VisitStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>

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

// How long a desk that lost its server keeps trying a pass, and how often.
constexpr int kPatienceSeconds = 60;
constexpr int kRetryMs = 100;

// One desk: issues `passes` passes and prints how many failed; the first failure's text goes
// to standard error. A patient desk tries a pass whose server was lost again with its token,
// and prints "pass TOKEN NUMBER" for each pass acknowledged.
int runDesk(const QString &location, int desk, int passes, bool patient)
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
        const VisitEntry visit = visitOf(desk, pass);
        const qint64 token = VisitStore::newIssueToken();
        auto issued = store.issue(visit, token);
        QElapsedTimer waited;
        waited.start();
        while (patient && !issued.ok() && isConnectionLost(issued.error)
               && waited.elapsed() < kPatienceSeconds * 1000) {
            QThread::msleep(kRetryMs);
            issued = store.issue(visit, token);
        }
        if (patient && issued.ok())
            out << "pass " << token << ' ' << issued.value << Qt::endl;
        if (!issued.ok()) {
            if (failures == 0)
                err << "desk " << desk << ": " << issued.error.text() << Qt::endl;
            ++failures;
        }
    }
    out << "failed " << failures << Qt::endl;
    return 0;
}

// What the desks' processes say, read as they run.
struct DeskReports
{
    QList<QPair<qint64, qint64>> acknowledged; // token, number
    int failures = 0;
    QSet<QProcess *> done; // the desks that said how many of their passes failed

    void read(QProcess *process)
    {
        while (process->canReadLine()) {
            const QList<QByteArray> words = process->readLine().trimmed().split(' ');
            if (words.size() == 3 && words.at(0) == "pass")
                acknowledged.append({words.at(1).toLongLong(), words.at(2).toLongLong()});
            else if (words.size() == 2 && words.at(0) == "failed") {
                failures += words.at(1).toInt();
                done.insert(process);
            }
        }
    }
};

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
    const QCommandLineOption failover(
        QStringLiteral("failover"),
        QStringLiteral("Shell command run once half of the passes are issued (it stops the "
                       "primary and promotes the standby)."),
        QStringLiteral("command"));
    const QCommandLineOption patient(QStringLiteral("patient"),
                                     QStringLiteral("As a desk: try a pass whose server was lost "
                                                    "again, and name each pass acknowledged."));
    parser.addOptions({database, desks, passes, desk, failover, patient});
    parser.process(app);
    const QString location = parser.value(database);
    if (location.isEmpty()) {
        QTextStream(stderr) << "kest_stress: --database is needed" << Qt::endl;
        return 64;
    }
    const int passCount = parser.value(passes).toInt();
    if (parser.isSet(desk))
        return runDesk(location, parser.value(desk).toInt(), passCount, parser.isSet(patient));
    const QString failoverCommand = parser.value(failover);

    const int deskCount = parser.value(desks).toInt();
    QElapsedTimer timer;
    timer.start();
    QList<QProcess *> running;
    for (int n = 1; n <= deskCount; ++n) {
        auto *process = new QProcess(&app);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        QStringList arguments{QStringLiteral("--database"), location,
                              QStringLiteral("--passes"),   QString::number(passCount),
                              QStringLiteral("--desk"),     QString::number(n)};
        if (!failoverCommand.isEmpty())
            arguments << QStringLiteral("--patient");
        process->start(QCoreApplication::applicationFilePath(), arguments);
        running << process;
    }
    DeskReports reports;
    QTextStream err(stderr);
    bool failedOver = failoverCommand.isEmpty();
    qint64 acknowledgedBefore = 0;
    // The desks' lines are read as they come, so the failover falls in the middle of the run.
    const auto anyRunning = [&running] {
        return std::any_of(running.cbegin(), running.cend(), [](const QProcess *process) {
            return process->state() != QProcess::NotRunning;
        });
    };
    while (!failedOver && anyRunning()) {
        for (QProcess *process : std::as_const(running)) {
            if (process->state() != QProcess::NotRunning)
                process->waitForReadyRead(20);
            reports.read(process);
        }
        if (reports.acknowledged.size() * 2 >= qint64(deskCount) * passCount) {
            acknowledgedBefore = reports.acknowledged.size();
            const int status =
                QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), failoverCommand});
            if (status != 0)
                err << "the failover command failed (" << status << ")" << Qt::endl;
            failedOver = true;
        }
    }
    for (QProcess *process : std::as_const(running)) {
        while (process->state() != QProcess::NotRunning) {
            process->waitForReadyRead(200);
            reports.read(process);
        }
    }
    for (QProcess *process : std::as_const(running)) {
        reports.read(process);
        // A desk that could not open the database, or ended early, failed all its passes.
        if (!reports.done.contains(process))
            reports.failures += passCount;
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
    // A pass a desk was told was stored, under its token and number, is there; a visit is
    // stored once.
    qint64 lost = 0;
    for (const auto &[token, number] : std::as_const(reports.acknowledged)) {
        query.prepare(
            QStringLiteral("select gatepass_num from kest_pass_token where issue_token = ?"));
        query.addBindValue(token);
        if (!query.exec()) {
            err << "the passes' tokens could not be read" << Qt::endl;
            return 2;
        }
        if (!query.next() || query.value(0).toLongLong() != number)
            ++lost;
    }
    if (!query.exec(QStringLiteral(
            "select count(*) from (select first_name, last_name from visitor_information "
            "where first_name like 'Desk%' group by first_name, last_name "
            "having count(*) > 1) twice"))
        || !query.next()) {
        err << "the visits stored twice could not be counted" << Qt::endl;
        return 2;
    }
    const qint64 doubled = query.value(0).toLongLong();
    const auto chain = AuditTrail(opened.db).verify();
    if (!chain.ok()) {
        err << "the audit trail could not be read: " << chain.error.text() << Qt::endl;
        return 2;
    }
    QTextStream out(stdout);
    out << "desks " << deskCount << ", passes per desk " << passCount << Qt::endl
        << "rows " << rows << ", distinct numbers " << distinct << ", duplicates "
        << rows - distinct << ", gaps " << gaps << ", failures " << reports.failures << Qt::endl
        << "audit trail: " << chain.value.entries << " entries read, " << passEntries
        << " for these passes; " << describeCheck(chain.value) << Qt::endl
        << "time " << QString::number(seconds, 'f', 1) << " s, "
        << QString::number(rows / seconds, 'f', 0) << " passes/s" << Qt::endl;
    if (!failoverCommand.isEmpty())
        out << "failover after " << acknowledgedBefore << " passes: acknowledged "
            << reports.acknowledged.size() << ", lost " << lost << ", doubled " << doubled
            << Qt::endl;
    const bool clean = reports.failures == 0 && lost == 0 && doubled == 0
        && rows == qint64(deskCount) * passCount && distinct == rows && gaps == 0
        && passEntries == rows && chain.value.intact();
    return clean ? 0 : 1;
}
