#pragma once

#include "visitors/ProvisionalSync.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>

class QThread;

namespace kest {

class Clock;

// Sends the desk's journal of provisional passes once a server answers again: when asked (after
// a login, after a pass the server stored) and on a timer while the journal holds passes. Each
// try runs on a thread of its own with connections of its own, so a server that does not answer
// (the connection's timeout) never holds up the desk; the outcome comes back on the desk's
// thread. A failure is told once, not at every try, until a try gets through again.
class ProvisionalSender : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kInterval{30};

    // `db`: the desk's connection, cloned for each try; `journalPath`: the desk's journal.
    ProvisionalSender(QSqlDatabase db, const Clock &clock, QString journalPath,
                      QObject *parent = nullptr);
    // Waits for a try in flight.
    ~ProvisionalSender() override;

    void setInterval(std::chrono::milliseconds interval) { m_timer.setInterval(interval); }
    // While `hold` says true (a provisional pass is being issued), no try starts: the next
    // tick tries again.
    void setHold(std::function<bool()> hold) { m_hold = std::move(hold); }
    // Who is named in the audit entries of the passes sent.
    void setUser(const QString &user) { m_user = user; }

    // A try now, unless one runs or the desk holds it (the timer then tries later).
    void sendNow();
    // A provisional pass was issued: the timer tries until the journal is empty.
    void sendLater();
    bool isSending() const { return m_thread != nullptr; }
    bool isWaiting() const { return m_timer.isActive(); }

    // "P-desk-1 -> 61, P-desk-2 -> 62"
    static QString pairsText(const QList<NumberedPass> &passes);

Q_SIGNALS:
    // Passes sent by a try, in order.
    void sent(const QList<NumberedPass> &passes, const QString &message);
    // A try failed, the journal left as it was for the passes not sent: said once.
    void failed(const QString &message);
    // A try has ended, whatever its outcome.
    void tried();

private:
    struct Outcome
    {
        QList<NumberedPass> sent;
        QString error;
        int waiting = 0; // passes still in the journal
    };
    void finish(const Outcome &outcome);

    QSqlDatabase m_db;
    const Clock &m_clock;
    QString m_journalPath;
    QString m_user;
    std::function<bool()> m_hold;
    QTimer m_timer;
    QThread *m_thread = nullptr;
    bool m_failing = false;
};

} // namespace kest
