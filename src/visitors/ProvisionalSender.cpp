/*
 * Runs each send of the desk's provisional-pass journal on a thread of its own and brings the
 * outcome back to the desk's thread. sendNow starts a try unless one is in flight, no journal file
 * exists or the hold says true. The try opens the journal and, only when passes wait, a fresh
 * server connection copied from the desk's settings, then hands both to ProvisionalSync. When the
 * thread ends, finish reports the passes sent, tells a failure once until a try succeeds again,
 * and keeps the timer running while passes wait.
 */
#include "visitors/ProvisionalSender.h"

#include "visitors/ProvisionalJournal.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QThread>
#include <memory>

namespace kest {

ProvisionalSender::ProvisionalSender(QSqlDatabase db, const Clock &clock, QString journalPath,
                                     QObject *parent)
    : QObject(parent)
    , m_db(std::move(db))
    , m_clock(clock)
    , m_journalPath(std::move(journalPath))
{
    // The timer only calls sendNow: sendLater starts it, and finish stops it once the journal is
    // empty.
    m_timer.setInterval(kInterval);
    connect(&m_timer, &QTimer::timeout, this, &ProvisionalSender::sendNow);
}

ProvisionalSender::~ProvisionalSender()
{
    // Blocks until a running try has ended before its thread is deleted.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

QString ProvisionalSender::pairsText(const QList<NumberedPass> &passes)
{
    QStringList pairs;
    for (const NumberedPass &pass : passes)
        pairs << QStringLiteral("%1 -> %2").arg(pass.provisionalNumber).arg(pass.gatePassNumber);
    return pairs.join(QStringLiteral(", "));
}

void ProvisionalSender::sendLater()
{
    // QTimer::start restarts a running timer, so checking first keeps the next tick where it was
    // when sendLater is called again and again.
    if (!m_timer.isActive())
        m_timer.start();
}

void ProvisionalSender::sendNow()
{
    if (m_thread)
        return; // its end decides about the timer
    // A desk of a site that never allowed provisional passes keeps no journal.
    if (!QFileInfo::exists(m_journalPath))
        return;
    // A hold puts the try off to the timer rather than dropping it.
    if (m_hold && m_hold()) {
        sendLater();
        return;
    }
    // Filled by the thread and read by the finished handler after the thread ended; shared
    // ownership keeps it alive for both.
    auto outcome = std::make_shared<Outcome>();
    // Static, so every sender and every try gets a connection name no other try uses, as
    // connection names are per process.
    static QAtomicInteger<int> tries;
    const QString name = QStringLiteral("kest-journal-send-%1").arg(tries.fetchAndAddRelaxed(1));
    // The desk's connection is its thread's alone: the try opens one of its own with the same
    // settings.
    struct Settings
    {
        QString driver, database, host, user, password, options;
        int port = -1;
    };
    // Copied here on the desk's thread: the try only sees these values, never m_db itself.
    const Settings source{m_db.driverName(), m_db.databaseName(), m_db.hostName(),
                          m_db.userName(),   m_db.password(),     m_db.connectOptions(),
                          m_db.port()};
    // Copies taken now, so a setUser during the try does not change the audit names of the passes
    // it sends.
    const QString path = m_journalPath;
    const QString user = m_user;
    const Clock &clock = m_clock;
    // The inner block ends the journal and the connection before removeDatabase, which must not
    // find the connection still in use.
    m_thread = QThread::create([outcome, name, source, path, user, &clock] {
        {
            ProvisionalJournal journal(path, ProvisionalJournal::localDeskName());
            if (const QString error = journal.open(); !error.isEmpty()) {
                outcome->error = error;
                return;
            }
            // A journal that cannot be opened or read is reported as the try's error with waiting
            // left at 0, so finish stops the timer.
            const auto waiting = journal.waiting();
            if (!waiting.ok()) {
                outcome->error = waiting.error.text();
                return;
            }
            outcome->waiting = int(waiting.value.size());
            if (waiting.value.isEmpty())
                return; // nothing to send: the server is not asked
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(source.driver, name);
                db.setDatabaseName(source.database);
                db.setHostName(source.host);
                db.setUserName(source.user);
                db.setPassword(source.password);
                db.setConnectOptions(source.options);
                db.setPort(source.port);
                // An unreachable server lands here with waiting still the full count, so the timer
                // keeps trying.
                if (!db.open()) {
                    outcome->error = db.lastError().text().trimmed();
                } else {
                    const auto sent = ProvisionalSync(db, journal, clock, user).sendJournal();
                    outcome->sent = sent.value;
                    if (!sent.ok())
                        outcome->error = sent.error.text();
                    // Counted again after sending, so a partial send reports only the passes left;
                    // if that read fails, the count from before sending stays.
                    const auto left = journal.waiting();
                    outcome->waiting = left.ok() ? int(left.value.size()) : outcome->waiting;
                }
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    });
    // Runs on the desk's thread once the thread ended; m_thread is cleared before finish, so a
    // slot of the signals finish emits may start a new try. deleteLater keeps the thread object
    // alive until its own signal has been handled.
    connect(m_thread, &QThread::finished, this, [this, outcome] {
        m_thread->deleteLater();
        m_thread = nullptr;
        finish(*outcome);
    });
    m_thread->start();
}

void ProvisionalSender::finish(const Outcome &outcome)
{
    if (!outcome.sent.isEmpty()) {
        Q_EMIT sent(
            outcome.sent,
            tr("Provisional passes sent to the database: %1.").arg(pairsText(outcome.sent)));
    }
    // Only the first failing try after a good one is told: m_failing stays set through later
    // failures and is cleared only by a try without error.
    if (!outcome.error.isEmpty() && !m_failing) {
        m_failing = true;
        Q_EMIT failed(tr("Provisional passes not sent yet: %1 on this desk (%2). They are sent "
                         "when the database server answers again.")
                          .arg(outcome.waiting)
                          .arg(outcome.error));
    } else if (outcome.error.isEmpty()) {
        m_failing = false;
    }
    // Example: 3 waiting, 1 sent, then the server fails: waiting is 2, the timer stays on and the
    // next tick tries the other 2.
    if (outcome.waiting > 0)
        sendLater();
    else
        m_timer.stop();
    Q_EMIT tried();
}

} // namespace kest
