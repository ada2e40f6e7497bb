#pragma once

#include "mail/MailPassword.h"

#include <QHash>
#include <QString>

namespace kest::test {

// A keyring for tests: holds what it is given, or is not running at all.
class FakeKeyring final : public PasswordKeyring
{
public:
    explicit FakeKeyring(bool running, QHash<QString, QString> *store)
        : m_running(running)
        , m_store(store)
    {
    }
    Entry read(const QString &userName) override
    {
        if (!m_running)
            return {Status::Unavailable, {}};
        if (!m_store->contains(userName))
            return {Status::NotFound, {}};
        return {Status::Found, m_store->value(userName)};
    }
    bool write(const QString &userName, const QString &password) override
    {
        if (!m_running)
            return false;
        m_store->insert(userName, password);
        return true;
    }

private:
    bool m_running;
    QHash<QString, QString> *m_store;
};

} // namespace kest::test
