#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QThread;

namespace kest {

class MailClient;

// Runs mail work off the GUI thread, one piece at a time, and hands the result back on the
// GUI thread. Destroying the job (closing the program) cancels the work in flight and waits
// for it, which libcurl's cancelling keeps short.
class MailJob : public QObject
{
    Q_OBJECT
public:
    explicit MailJob(QObject *parent = nullptr);
    ~MailJob() override;

    bool isRunning() const { return m_thread != nullptr; }
    // Runs `work` on a worker thread with `client`, then `done` on this object's thread.
    // Refused (false) while other work runs.
    bool start(std::shared_ptr<MailClient> client, std::function<void()> work,
               std::function<void()> done);
    // Gives up the work in flight: it ends as soon as libcurl notices; `done` is not called.
    void cancel();

Q_SIGNALS:
    void runningChanged(bool running);

private:
    void finish();

    QThread *m_thread = nullptr;
    std::shared_ptr<MailClient> m_client;
    std::function<void()> m_done;
};

} // namespace kest
