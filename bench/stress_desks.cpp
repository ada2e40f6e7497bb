// Several desks issuing gate passes on one database at once, each a process of its own, as a
// site runs them. Prints the rows stored, the distinct numbers, the gaps between them, the
// passes that failed, whether the audit trail's chain verifies with one entry for each pass,
// and the time taken. Exits 0 only when everything adds up.
//
//   kest_stress --database PATH|URL [--desks N] [--passes M] [--failover COMMAND]
//   kest_stress --database URL [--desks N] [--passes M] --outage STOP --resume START
//
// With --failover the shell command runs once half of the passes are issued (it stops the
// primary server and promotes its standby); a desk that loses its server tries the same pass
// again, with the same token, as the desk's user would, until a server takes it. The figures
// then say how many acknowledged passes the new primary lost and how many visits it holds twice.
//
// With --outage the shell command STOP runs once half of the passes are issued (it stops the
// server), and START once a quarter of them were issued as provisional passes (or every desk is
// through its passes, or after 5 s). A desk that finds no server keeps the pass in its own journal
// of provisional passes and sends the journal, in order, once a server answers again, before its
// next pass; a pass whose commit went unanswered is tried again with its token instead. The
// figures then say how many passes were provisional and synced, and how many of them and of the
// acknowledged ones the server lost.
#include "audit/AuditFilter.h"
#include "audit/AuditTrail.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "desk/Clock.h"
#include "visitors/ProvisionalJournal.h"
#include "visitors/ProvisionalSync.h"
#include "visitors/VisitStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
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

bool commitUnanswered(const QSqlError &error)
{
    return error.nativeErrorCode() == commitUnknownError().nativeErrorCode();
}

// One desk through an outage: each pass is issued on the server while it answers; while none
// does, into the desk's journal as a provisional pass. The journal is sent, in order, before
// the next pass once a server answers, and at the end the desk waits for one to send the rest.
// Prints "pass TOKEN NUMBER" for each pass the server acknowledged, "provisional P-..." for
// each kept in the journal, "synced P-... NUMBER" for each sent, "issued" when through its
// passes, and how many failed (a pass still in the journal at the end among them).
int runOutageDesk(const QString &location, int desk, int passes, const QString &journalPath)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const Database::Opened opened =
        Database::open(DatabaseLocation::parse(location), QStringLiteral("desk"));
    ProvisionalJournal journal(journalPath, QStringLiteral("stress%1").arg(desk));
    const QString journalError = journal.open();
    if (!opened.ok() || !journalError.isEmpty()) {
        err << "desk " << desk << ": " << (opened.ok() ? journalError : opened.error) << Qt::endl;
        out << "failed " << passes << Qt::endl;
        return 1;
    }
    const VisitStore store(opened.db);
    const SystemClock clock;
    ProvisionalSync sync(opened.db, journal, clock, QStringLiteral("stress"));
    int failures = 0;
    QString firstFailure;
    const auto failed = [&](const QString &text) {
        if (failures++ == 0)
            firstFailure = text;
    };
    // True when the journal is empty (sent, or nothing to send).
    const auto sendJournal = [&] {
        const auto waiting = journal.waiting();
        if (!waiting.ok())
            return false;
        if (waiting.value.isEmpty())
            return true;
        const auto sent = sync.sendJournal([&](const NumberedPass &pass) {
            out << "synced " << pass.provisionalNumber << ' ' << pass.gatePassNumber << Qt::endl;
        });
        if (!sent.ok() && !isConnectionLost(sent.error))
            failed(sent.error.text());
        return sent.ok();
    };
    for (int pass = 1; pass <= passes; ++pass) {
        const VisitEntry visit = visitOf(desk, pass);
        if (sendJournal()) {
            const qint64 token = VisitStore::newIssueToken();
            auto issued = store.issue(visit, token);
            // Perhaps stored: only the same token may try it again, until a server answers
            // (a try that finds no server settles nothing), never as a provisional pass.
            const bool unsure = !issued.ok() && commitUnanswered(issued.error);
            QElapsedTimer waited;
            waited.start();
            while (unsure && !issued.ok() && isConnectionLost(issued.error)
                   && waited.elapsed() < kPatienceSeconds * 1000) {
                QThread::msleep(kRetryMs);
                issued = store.issue(visit, token);
            }
            if (issued.ok()) {
                out << "pass " << token << ' ' << issued.value << Qt::endl;
                continue;
            }
            if (unsure || !isConnectionLost(issued.error)) {
                failed(issued.error.text());
                continue;
            }
        }
        const auto provisional = journal.issue(visit);
        if (provisional.ok())
            out << "provisional " << provisional.value.provisionalNumber << Qt::endl;
        else
            failed(provisional.error.text());
    }
    out << "issued" << Qt::endl;
    QElapsedTimer waited;
    waited.start();
    while (!sendJournal() && waited.elapsed() < kPatienceSeconds * 1000)
        QThread::msleep(kRetryMs);
    const auto left = journal.waiting();
    if (!left.ok() || !left.value.isEmpty())
        failed(QStringLiteral("%1 provisional passes were never sent")
                   .arg(left.ok() ? left.value.size() : -1));
    if (failures > 0)
        err << "desk " << desk << ": " << firstFailure << Qt::endl;
    out << "failed " << failures << Qt::endl;
    return 0;
}

// What the desks' processes say, read as they run.
struct DeskReports
{
    QList<QPair<qint64, qint64>> acknowledged; // token, number
    QStringList provisional; // the provisional numbers issued
    QList<QPair<QString, qint64>> synced; // provisional number, the number it was sent as
    int failures = 0;
    QSet<QProcess *> issued; // the desks through their passes
    QSet<QProcess *> done; // the desks that said how many of their passes failed

    void read(QProcess *process)
    {
        while (process->canReadLine()) {
            const QList<QByteArray> words = process->readLine().trimmed().split(' ');
            if (words.size() == 3 && words.at(0) == "pass")
                acknowledged.append({words.at(1).toLongLong(), words.at(2).toLongLong()});
            else if (words.size() == 2 && words.at(0) == "provisional")
                provisional << QString::fromUtf8(words.at(1));
            else if (words.size() == 3 && words.at(0) == "synced")
                synced.append({QString::fromUtf8(words.at(1)), words.at(2).toLongLong()});
            else if (words.size() == 1 && words.at(0) == "issued")
                issued.insert(process);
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
    const QCommandLineOption outage(
        QStringLiteral("outage"),
        QStringLiteral("Shell command run once half of the passes are issued (it stops the "
                       "server); desks then issue provisional passes."),
        QStringLiteral("command"));
    const QCommandLineOption resume(
        QStringLiteral("resume"),
        QStringLiteral("With --outage: shell command run once a quarter of the passes were "
                       "issued as provisional passes (it starts the server again)."),
        QStringLiteral("command"));
    const QCommandLineOption journal(QStringLiteral("journal"),
                                     QStringLiteral("As a desk: its journal of provisional "
                                                    "passes, for an outage."),
                                     QStringLiteral("path"));
    parser.addOptions({database, desks, passes, desk, failover, patient, outage, resume, journal});
    parser.process(app);
    const QString location = parser.value(database);
    if (location.isEmpty()) {
        QTextStream(stderr) << "kest_stress: --database is needed" << Qt::endl;
        return 64;
    }
    const int passCount = parser.value(passes).toInt();
    if (parser.isSet(desk) && parser.isSet(journal))
        return runOutageDesk(location, parser.value(desk).toInt(), passCount,
                             parser.value(journal));
    if (parser.isSet(desk))
        return runDesk(location, parser.value(desk).toInt(), passCount, parser.isSet(patient));
    const QString failoverCommand = parser.value(failover);
    const QString outageCommand = parser.value(outage);
    const QString resumeCommand = parser.value(resume);
    if (outageCommand.isEmpty() != resumeCommand.isEmpty()
        || (!outageCommand.isEmpty() && !failoverCommand.isEmpty())) {
        QTextStream(stderr) << "kest_stress: --outage and --resume go together, without "
                               "--failover"
                            << Qt::endl;
        return 64;
    }
    // Each desk's journal of provisional passes, gone with the run.
    QTemporaryDir journals;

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
        if (!outageCommand.isEmpty())
            arguments << QStringLiteral("--journal")
                      << journals.filePath(QStringLiteral("desk%1.sqlite").arg(n));
        process->start(QCoreApplication::applicationFilePath(), arguments);
        running << process;
    }
    DeskReports reports;
    QTextStream err(stderr);
    bool failedOver = failoverCommand.isEmpty();
    bool stopped = outageCommand.isEmpty();
    bool resumed = outageCommand.isEmpty();
    qint64 acknowledgedBefore = 0;
    qint64 provisionalBefore = 0;
    // A desk waiting to settle a pass whose commit went unanswered issues nothing meanwhile:
    // the server comes back after this long in any case.
    constexpr qint64 kLongestOutageMs = 5000;
    QElapsedTimer outageTimer;
    const qint64 total = qint64(deskCount) * passCount;
    const auto runCommand = [&err](const QString &command) {
        const int status = QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        if (status != 0)
            err << "the command failed (" << status << "): " << command << Qt::endl;
    };
    // The desks' lines are read as they come, so the failover falls in the middle of the run.
    const auto anyRunning = [&running] {
        return std::any_of(running.cbegin(), running.cend(), [](const QProcess *process) {
            return process->state() != QProcess::NotRunning;
        });
    };
    while ((!failedOver || !resumed) && anyRunning()) {
        for (QProcess *process : std::as_const(running)) {
            if (process->state() != QProcess::NotRunning)
                process->waitForReadyRead(20);
            reports.read(process);
        }
        if (!failedOver && reports.acknowledged.size() * 2 >= total) {
            acknowledgedBefore = reports.acknowledged.size();
            runCommand(failoverCommand);
            failedOver = true;
        }
        if (!stopped && reports.acknowledged.size() * 2 >= total) {
            acknowledgedBefore = reports.acknowledged.size();
            runCommand(outageCommand);
            stopped = true;
            outageTimer.start();
        } else if (stopped && !resumed
                   && (reports.provisional.size() * 4 >= total
                       || reports.issued.size() == running.size()
                       || outageTimer.elapsed() > kLongestOutageMs)) {
            provisionalBefore = reports.provisional.size();
            runCommand(resumeCommand);
            resumed = true;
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
    // Each provisional pass is on the server under the number its desk was told, once synced.
    qint64 lostProvisional = 0;
    QHash<QString, qint64> syncedAs;
    for (const auto &[provisionalNumber, number] : std::as_const(reports.synced))
        syncedAs.insert(provisionalNumber, number);
    for (const QString &provisionalNumber : std::as_const(reports.provisional)) {
        query.prepare(QStringLiteral(
            "select p.gatepass_num from kest_provisional_pass p join visitor_information v "
            "on v.gatepass_num = p.gatepass_num where p.provisional_num = ?"));
        query.addBindValue(provisionalNumber);
        if (!query.exec()) {
            err << "the provisional passes could not be read" << Qt::endl;
            return 2;
        }
        if (!query.next() || !syncedAs.contains(provisionalNumber)
            || query.value(0).toLongLong() != syncedAs.value(provisionalNumber))
            ++lostProvisional;
    }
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
    if (!outageCommand.isEmpty())
        out << "outage after " << acknowledgedBefore << " passes, server back after "
            << provisionalBefore << " provisional: acknowledged " << reports.acknowledged.size()
            << ", provisional " << reports.provisional.size() << ", synced "
            << reports.synced.size() << ", lost " << lost + lostProvisional << ", doubled "
            << doubled << Qt::endl;
    const bool clean = reports.failures == 0 && lost == 0 && lostProvisional == 0 && doubled == 0
        && reports.synced.size() == reports.provisional.size()
        && rows == qint64(deskCount) * passCount && distinct == rows && gaps == 0
        && passEntries == rows && chain.value.intact();
    return clean ? 0 : 1;
}
