#pragma once

#include <QObject>
#include <QThread>

namespace kest::test {

class DropProxyWorker;

// A TCP relay on 127.0.0.1 between a desk and the tests' PostgreSQL server, in a thread of its
// own (the desk's driver blocks the test's thread while it waits for the server). It can end
// every connection, turn new ones away as a server that is down does, or end a connection
// right after the server committed (or ran a statement), before the desk hears so.
class DropProxy
{
public:
    explicit DropProxy(quint16 serverPort);
    ~DropProxy();
    DropProxy(const DropProxy &) = delete;
    DropProxy &operator=(const DropProxy &) = delete;

    quint16 port() const { return m_port; }

    // Ends every connection now.
    void dropAll();
    // While refusing, current connections are ended and new ones closed at once.
    void setRefusing(bool refusing);
    // The next COMMIT reaches the server; its answer does not reach the desk: the connection
    // ends first. Returns at once; happens once. With `thenRefuse`, the server stays away
    // from then on (as setRefusing(true)).
    void dropAtNextCommitAnswer(bool thenRefuse = false);
    // The same for the next statement whose text holds `statement` ("insert into imagelibrary"):
    // a statement the driver prepares first is dropped at the answer to its execution.
    void dropAtNextAnswerTo(const QByteArray &statement, bool thenRefuse = false);
    // How many connections ended this way so far.
    int answersDropped() const;

private:
    QThread m_thread;
    DropProxyWorker *m_worker = nullptr;
    quint16 m_port = 0;
};

} // namespace kest::test
