#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace kest {

// The system keyring, as far as the mail password needs it.
class PasswordKeyring
{
public:
    virtual ~PasswordKeyring() = default;
    enum class Status { Found, NotFound, Unavailable };
    struct Entry
    {
        Status status = Status::Unavailable;
        QString password;
    };
    virtual Entry read(const QString &userName) = 0;
    // True when the keyring holds the password now.
    virtual bool write(const QString &userName, const QString &password) = 0;
};

// The keyring through QtKeychain (Secret Service or KWallet). Never falls back to a file.
class SystemKeyring final : public PasswordKeyring
{
public:
    Entry read(const QString &userName) override;
    bool write(const QString &userName, const QString &password) override;
};

// The mail account's password: kept in the keyring; where no keyring runs, asked for once and
// kept in memory for this run only. It is never written to a file, a log or a message.
class MailPassword
{
public:
    explicit MailPassword(std::unique_ptr<PasswordKeyring> keyring);

    // The password of `userName`: the one given in this run, else the keyring's, else (the
    // keyring has none) the account's default. None: no keyring runs and none was given yet,
    // so the desk asks for it.
    std::optional<QString> password(const QString &userName);
    // Keeps a password given by the user: in the keyring, or for this run when there is none.
    // True when it went into the keyring.
    bool remember(const QString &userName, const QString &password);
    // Whether the password of `userName` is one given in this run only.
    bool keptForThisRun(const QString &userName) const { return m_thisRun.contains(userName); }

private:
    std::unique_ptr<PasswordKeyring> m_keyring;
    QHash<QString, QString> m_thisRun;
};

} // namespace kest
