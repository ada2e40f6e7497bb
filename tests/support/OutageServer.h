/*
 * Drives a test's own PostgreSQL server through an outside script, passing start, stop or resume
 * as the first argument and taking the data directory and port from the environment. Each call
 * waits for the script and keeps its combined output for failure messages.
 */
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kest::test {

// A test's own PostgreSQL server, started, stopped and started again by tests/pg/postgres.sh,
// named by the environment the test's CMake entry sets (KEST_OUTAGE_SCRIPT, _DIR, _PORT).
class OutageServer
{
public:
    // Stopping on destruction keeps the server from outliving the test.
    ~OutageServer() { run({QStringLiteral("stop"), m_dir}); }
    bool start() { return run({QStringLiteral("start"), m_dir, m_port}); }
    bool stop() { return run({QStringLiteral("stop"), m_dir}); }
    bool resume() { return run({QStringLiteral("resume"), m_dir, m_port}); }
    QString url() const
    {
        return QStringLiteral("postgresql://postgres@127.0.0.1:%1/postgres").arg(m_port);
    }
    QByteArray output() const { return m_output; }
    bool configured() const { return !m_script.isEmpty() && !m_dir.isEmpty() && !m_port.isEmpty(); }

private:
    bool run(const QStringList &arguments)
    {
        QProcess script;
        script.start(m_script, arguments);
        // Waits up to two minutes per call.
        const bool finished = script.waitForFinished(120000);
        m_output = script.readAllStandardOutput() + script.readAllStandardError();
        // Success needs the script to finish in time, exit normally and return 0.
        return finished && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    }

    QString m_script = qEnvironmentVariable("KEST_OUTAGE_SCRIPT");
    QString m_dir = qEnvironmentVariable("KEST_OUTAGE_DIR");
    QString m_port = qEnvironmentVariable("KEST_OUTAGE_PORT");
    QByteArray m_output;
};

} // namespace kest::test
