/*
 * Makes and checks Argon2id password strings with libsodium, starting the library once, on first
 * use.
 */
#include "session/PasswordHash.h"

#include <QByteArray>
#include <sodium.h>

namespace kest {

namespace {

bool sodiumReady()
{
    // Safe to call more than once; negative only when libsodium cannot start at all.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString PasswordHash::make(const QString &password)
{
    if (!sodiumReady())
        return {};
    QByteArray utf8 = password.toUtf8();
    // The output text holds the algorithm, cost, salt and hash together, so verify needs nothing
    // stored beside it.
    char hash[crypto_pwhash_STRBYTES];
    const int failed = crypto_pwhash_str_alg(
        hash, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
        crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13);
    // The UTF-8 copy of the password is wiped whether hashing worked or not.
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    if (failed != 0)
        return {};
    return QString::fromLatin1(hash);
}

bool PasswordHash::isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"))
        || stored.startsWith(QLatin1String("$argon2i$"));
}

bool PasswordHash::verify(const QString &hash, const QString &password)
{
    // Old scrambled values fail isHash, so they are never handed to libsodium and give false here.
    if (!sodiumReady() || !isHash(hash))
        return false;
    const QByteArray stored = hash.toLatin1();
    QByteArray utf8 = password.toUtf8();
    const bool same =
        crypto_pwhash_str_verify(stored.constData(), utf8.constData(), quint64(utf8.size())) == 0;
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    return same;
}

} // namespace kest
