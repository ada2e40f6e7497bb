/*
 * Runs one piece of mail work on its own QThread and, when the thread finishes, cleans up and
 * calls the completion on the job's thread; cancel instead raises the client's cancel flag, waits
 * for the thread and drops the completion.
 */
#include "mail/MailJob.h"

#include "mail/MailClient.h"

#include <QThread>

namespace kest {

MailJob::MailJob(QObject *parent)
    : QObject(parent)
{
}

MailJob::~MailJob()
{
    // Nothing listens any more once the program closes.
    blockSignals(true);
    // cancel waits for the worker, so the thread never outlives the job.
    cancel();
}

bool MailJob::start(std::shared_ptr<MailClient> client, std::function<void()> work,
                    std::function<void()> done)
{
    if (m_thread)
        return false;
    m_client = std::move(client);
    m_done = std::move(done);
    m_thread = QThread::create(std::move(work));
    // Queued, so finish runs on this object's thread rather than on the worker, where finished is
    // emitted.
    connect(m_thread, &QThread::finished, this, &MailJob::finish, Qt::QueuedConnection);
    m_thread->start();
    Q_EMIT runningChanged(true);
    return true;
}

void MailJob::finish()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_client.reset();
    const std::function<void()> done = std::exchange(m_done, {});
    Q_EMIT runningChanged(false);
    if (done)
        done();
}

void MailJob::cancel()
{
    if (!m_thread)
        return;
    if (m_client)
        m_client->cancel();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_client.reset();
    m_done = {};
    Q_EMIT runningChanged(false);
}

} // namespace kest
