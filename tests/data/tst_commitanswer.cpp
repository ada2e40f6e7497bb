// A pass committed on the server whose connection drops before the desk hears back its number:
// the desk must not take it for a pass that was never stored. A proxy on 127.0.0.1 between the
// desk and the tests' server passes everything on, and drops the connection (refusing new ones)
// right after the server's answer to a COMMIT.
#include "data/Connection.h"
#include "data/Database.h"
#include "support/TestDatabase.h"
#include "visitors/VisitStore.h"
#include "visitors/VisitorFixtures.h"

#include <QHostAddress>
#include <QPointer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// Passes bytes between the desk and the server; once armed, the first server answer holding a
// COMMIT's completion is passed on, and then the connection is cut and no new one accepted.
class CuttingProxy : public QObject
{
    Q_OBJECT
public:
    explicit CuttingProxy(quint16 upstreamPort)
        : m_upstreamPort(upstreamPort)
    {
    }

public Q_SLOTS:
    quint16 listen()
    {
        if (!m_server) {
            m_server = new QTcpServer(this);
            connect(m_server, &QTcpServer::newConnection, this, &CuttingProxy::accept);
        }
        if (!m_server->listen(QHostAddress::LocalHost, m_port))
            return 0;
        m_port = m_server->serverPort();
        return m_port;
    }
    void arm() { m_armed = true; }
    bool cut() const { return m_cut; }

private:
    void accept()
    {
        while (QTcpSocket *desk = m_server->nextPendingConnection()) {
            auto *server = new QTcpSocket(this);
            server->connectToHost(QHostAddress::LocalHost, m_upstreamPort);
            if (!server->waitForConnected(5000)) {
                desk->abort();
                continue;
            }
            connect(desk, &QTcpSocket::readyRead, this,
                    [desk, server] { server->write(desk->readAll()); });
            connect(server, &QTcpSocket::readyRead, this, [this, desk, server] {
                const QByteArray answer = server->readAll();
                desk->write(answer);
                if (m_armed && answer.contains(QByteArray("COMMIT\0", 7))) {
                    desk->flush();
                    desk->waitForBytesWritten(1000);
                    m_armed = false;
                    m_cut = true;
                    m_server->close();
                    desk->abort();
                    server->abort();
                }
            });
            connect(desk, &QTcpSocket::disconnected, server, &QTcpSocket::abort);
            connect(server, &QTcpSocket::disconnected, desk, &QTcpSocket::abort);
        }
    }

    quint16 m_upstreamPort;
    quint16 m_port = 0;
    QPointer<QTcpServer> m_server;
    bool m_armed = false;
    bool m_cut = false;
};

} // namespace

class CommitAnswerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aPassCommittedWithoutAnAnswerIsNeverTakenForUnstored();
};

void CommitAnswerTest::aPassCommittedWithoutAnAnswerIsNeverTakenForUnstored()
{
    if (!TestDatabase::usingPostgres())
        QSKIP("a server's connection: the run on PostgreSQL");
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QUrl url(database.location());
    QThread thread;
    CuttingProxy proxy(quint16(url.port()));
    proxy.moveToThread(&thread);
    thread.start();
    const auto stopThread = qScopeGuard([&] {
        thread.quit();
        thread.wait();
    });
    const auto onProxy = [&](auto call) {
        using Result = decltype(call());
        Result result{};
        QMetaObject::invokeMethod(
            &proxy, [&] { result = call(); }, Qt::BlockingQueuedConnection);
        return result;
    };
    const quint16 port = onProxy([&] { return proxy.listen(); });
    QVERIFY(port != 0);
    url.setPort(port);
    const QString connection = QStringLiteral("through-proxy");
    {
        const Database::Opened opened =
            Database::open(DatabaseLocation::parse(url.toString()), connection);
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        const VisitStore store(opened.db);
        QCOMPARE(store.issue(sampleVisit(QStringLiteral("Before"))).value, qint64(1));

        onProxy([&] {
            proxy.arm();
            return true;
        });
        const qint64 token = VisitStore::newIssueToken();
        const auto issued = store.issue(sampleVisit(QStringLiteral("Asha")), token);
        QVERIFY(onProxy([&] { return proxy.cut(); }));
        // Stored, and the desk was not told so: it may not issue the visit again (or as a
        // provisional pass) under another token.
        QCOMPARE(database
                     .scalar(QStringLiteral("select count(*) from visitor_information "
                                            "where first_name = 'Asha'"))
                     .toInt(),
                 1);
        QVERIFY(issued.failed());
        QCOMPARE(issued.error.nativeErrorCode(), commitUnknownError().nativeErrorCode());

        // The server answering again, the same token finds the pass and its number.
        QVERIFY(onProxy([&] { return proxy.listen(); }) == port);
        const auto again = store.issue(sampleVisit(QStringLiteral("Asha")), token);
        QVERIFY2(again.ok(), qPrintable(again.error.text()));
        QCOMPARE(again.value, qint64(2));
        QCOMPARE(
            database.scalar(QStringLiteral("select count(*) from visitor_information")).toInt(), 2);
    }
    QSqlDatabase::removeDatabase(connection);
}

QTEST_MAIN(CommitAnswerTest)
#include "tst_commitanswer.moc"
