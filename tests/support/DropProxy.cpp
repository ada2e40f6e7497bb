/*
 * Relays bytes between each desk connection and the PostgreSQL server, using a worker object that
 * runs in the proxy's own thread, and ends connections on request. Each DropProxy call hops to
 * that thread with a blocking queued call, so the worker's fields are touched only there and the
 * caller resumes once the change is in place. answersDropped is the exception: it reads the atomic
 * counter directly. Desk bytes pass through fromDesk, which marks a statement to drop. Server
 * bytes pass through fromServer, which ends the pair instead of relaying once a marked answer
 * arrives.
 */
#include "support/DropProxy.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>

namespace kest::test {

class DropProxyWorker : public QObject
{
public:
    explicit DropProxyWorker(quint16 serverPort)
        : m_serverPort(serverPort)
    {
    }

    // Runs on the worker's thread. Port 0 lets the system choose a free port, and 0 comes back
    // when listening fails.
    quint16 listen()
    {
        m_server = new QTcpServer(this);
        QObject::connect(m_server, &QTcpServer::newConnection, this, &DropProxyWorker::accept);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        return m_server->serverPort();
    }

    void dropAll()
    {
        // Iterates over a copy, because ending a socket can run its disconnected handler, which
        // removes pairs from m_pairs while this loop walks it.
        const auto pairs = m_pairs;
        for (const Pair &pair : pairs)
            endPair(pair);
        m_pairs.clear();
    }

    bool refusing = false;
    QByteArray dropAt; // the statement whose answer never reaches the desk; empty: none
    bool refuseAfterDrop = false;
    // Atomic, because answersDropped reads it from the test's thread without a hop.
    std::atomic<int> dropped{0};

private:
    struct Pair
    {
        // QPointer, so a socket already deleted through deleteLater reads as null here.
        QPointer<QTcpSocket> desk;
        QPointer<QTcpSocket> server;
        bool prepared = false; // the statement was prepared: its execution's answer is dropped
        bool answerDropped = false;
    };

    void endPair(const Pair &pair)
    {
        if (pair.desk)
            pair.desk->abort();
        if (pair.server)
            pair.server->abort();
    }

    // The pointer aims into m_pairs and dangles once the list changes, which is why callers copy
    // the pair before removing it.
    Pair *pairOf(QTcpSocket *socket)
    {
        for (Pair &pair : m_pairs) {
            if (pair.desk == socket || pair.server == socket)
                return &pair;
        }
        return nullptr;
    }

    void accept()
    {
        while (QTcpSocket *desk = m_server->nextPendingConnection()) {
            if (refusing) {
                desk->abort();
                desk->deleteLater();
                continue;
            }
            auto *server = new QTcpSocket(this);
            m_pairs.append(Pair{desk, server, false, false});
            QObject::connect(desk, &QTcpSocket::readyRead, this, [this, desk] { fromDesk(desk); });
            QObject::connect(server, &QTcpSocket::readyRead, this,
                             [this, server] { fromServer(server); });
            // fromDesk leaves the desk's bytes unread until the server side connects. This call
            // flushes whatever arrived in the meantime.
            QObject::connect(server, &QTcpSocket::connected, this,
                             [this, desk] { fromDesk(desk); });
            for (QTcpSocket *socket : {desk, server}) {
                // Either end going away ends the other. The pair is removed before its sockets are
                // aborted, so the other socket's disconnected handler finds no pair and only
                // deletes itself.
                QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    if (Pair *pair = pairOf(socket)) {
                        const Pair ended = *pair;
                        m_pairs.removeIf([socket](const Pair &p) {
                            return p.desk == socket || p.server == socket;
                        });
                        endPair(ended);
                    }
                    socket->deleteLater();
                });
            }
            server->connectToHost(QHostAddress::LocalHost, m_serverPort);
        }
    }

    void fromDesk(QTcpSocket *desk)
    {
        Pair *pair = pairOf(desk);
        if (!pair || !pair->server || pair->server->state() != QAbstractSocket::ConnectedState)
            return; // kept in the desk's socket until the server's side is connected
        const QByteArray data = desk->readAll();
        if (!dropAt.isEmpty()) {
            // Marking looks only at the bytes of this one read. With dropAt "COMMIT", a plain
            // COMMIT marks the answer at once. For a prepared insert, the PREPARE carrying the
            // text only marks the pair, and the later EXECUTE on the same connection marks the
            // answer.
            if (data.contains(dropAt) && data.contains("PREPARE "))
                pair->prepared = true;
            else if (data.contains(dropAt) || (pair->prepared && data.contains("EXECUTE ")))
                pair->answerDropped = true;
        }
        pair->server->write(data);
    }

    void fromServer(QTcpSocket *server)
    {
        Pair *pair = pairOf(server);
        if (!pair || !pair->desk)
            return;
        // The first bytes of a marked answer end the pair unread. Clearing dropAt makes the drop
        // happen only once, and refusing turns away later connections when refuseAfterDrop is set.
        if (pair->answerDropped) {
            // The server has answered: the change is stored. The desk never hears so.
            dropAt.clear();
            refusing = refuseAfterDrop;
            ++dropped;
            const Pair ended = *pair;
            m_pairs.removeIf([server](const Pair &p) { return p.server == server; });
            endPair(ended);
            return;
        }
        pair->desk->write(server->readAll());
    }

    quint16 m_serverPort;
    QTcpServer *m_server = nullptr;
    QList<Pair> m_pairs;
};

// The worker has no parent so that it can move threads, and the thread's end deletes it. Waiting
// on listen means port() is already set when the constructor returns.
DropProxy::DropProxy(quint16 serverPort)
    : m_worker(new DropProxyWorker(serverPort))
{
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_worker, [this] { m_port = m_worker->listen(); }, Qt::BlockingQueuedConnection);
}

DropProxy::~DropProxy()
{
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->dropAll(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void DropProxy::dropAll()
{
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->dropAll(); }, Qt::BlockingQueuedConnection);
}

void DropProxy::setRefusing(bool refusing)
{
    QMetaObject::invokeMethod(
        m_worker,
        [this, refusing] {
            m_worker->refusing = refusing;
            if (refusing)
                m_worker->dropAll();
        },
        Qt::BlockingQueuedConnection);
}

void DropProxy::dropAtNextCommitAnswer(bool thenRefuse)
{
    dropAtNextAnswerTo("COMMIT", thenRefuse);
}

// Both fields change in one hop, so the worker never pairs the new statement with the old
// thenRefuse.
void DropProxy::dropAtNextAnswerTo(const QByteArray &statement, bool thenRefuse)
{
    QMetaObject::invokeMethod(
        m_worker,
        [this, statement, thenRefuse] {
            m_worker->dropAt = statement;
            m_worker->refuseAfterDrop = thenRefuse;
        },
        Qt::BlockingQueuedConnection);
}

int DropProxy::answersDropped() const { return m_worker->dropped; }

} // namespace kest::test
