/*
 * Reads and writes the mail password in the system keyring through QtKeychain jobs run to
 * completion in a local event loop, and layers MailPassword over it: a password given this run
 * wins, then the keyring's, then the account default. A write the keyring refuses is kept in
 * memory instead.
 */
#include "mail/MailPassword.h"

#include "mail/MailSettings.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace kest {

namespace {

const QString kService = QStringLiteral("kest-mail");

// Runs a keychain job to its end; the jobs report through the event loop.
void runToEnd(QKeychain::Job &job)
{
    // The flag covers a job that finishes inside start, before the loop runs, which would
    // otherwise wait forever.
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // The job lives on the caller's stack, so it must not delete itself.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

PasswordKeyring::Entry SystemKeyring::read(const QString &userName)
{
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(userName);
    runToEnd(job);
    switch (job.error()) {
    case QKeychain::NoError:
        return {Status::Found, job.textData()};
    case QKeychain::EntryNotFound:
        return {Status::NotFound, {}};
    default:
        return {Status::Unavailable, {}};
    }
}

bool SystemKeyring::write(const QString &userName, const QString &password)
{
    QKeychain::WritePasswordJob job(kService);
    job.setKey(userName);
    job.setTextData(password);
    runToEnd(job);
    return job.error() == QKeychain::NoError;
}

MailPassword::MailPassword(std::unique_ptr<PasswordKeyring> keyring)
    : m_keyring(std::move(keyring))
{
}

std::optional<QString> MailPassword::password(const QString &userName)
{
    if (const auto given = m_thisRun.constFind(userName); given != m_thisRun.cend())
        return *given;
    const PasswordKeyring::Entry entry = m_keyring->read(userName);
    switch (entry.status) {
    case PasswordKeyring::Status::Found:
        return entry.password;
    case PasswordKeyring::Status::NotFound:
        return kDefaultMailPassword;
    case PasswordKeyring::Status::Unavailable:
        break;
    }
    return std::nullopt;
}

bool MailPassword::remember(const QString &userName, const QString &password)
{
    if (m_keyring->write(userName, password)) {
        // Dropping the in-memory copy lets later reads come from the keyring.
        m_thisRun.remove(userName);
        return true;
    }
    m_thisRun.insert(userName, password);
    return false;
}

} // namespace kest
